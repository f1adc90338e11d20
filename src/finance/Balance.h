#pragma once

// A student's balance at a date: the invoices of one kind dated after
// 01.01.1900 and not after the date, minus the payments of the same kind in
// the same dates (placed and unplaced parts alike). Positive: the student
// owes. Below half a cent it is exactly 0.
//
// Payments are of the balance's own kind, like the invoices: a student
// payment can only ever settle student invoices and an accounting payment
// only accounting ones, so subtracting both kinds from either balance would
// show a debt as paid by money that can never settle it. The balance
// statement takes its payments through the same conditions, so its opening
// balance and this one agree.

#include "finance/Money.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QString>

namespace kv::finance {

// The documents a balance of `kind` counts, as conditions on the tables
// O_PAVOUT_HD and O_APMAKS_HD (for the statements built on them).
QString BalanceInvoiceCondition(int kind);
QString BalancePaymentCondition(int kind);
// The lower bound: documents dated on or before it never count.
QDate BalanceLowerBound();

Cents StudentBalance(kv::db::Transaction& tr, int student, int kind, const QDate& date);

} // namespace kv::finance
