#pragma once

// A student's balance at a date: the invoices of one kind dated after
// 01.01.1900 and not after the date, minus the payments of both kinds in the
// same dates (placed and unplaced parts alike, refunds below 0). Positive:
// the student owes. Below half a cent it is exactly 0.
//
// Invoices are of the balance's kind, payments of both: a balance of the
// accounting invoices is reduced by the student's own payments too, as the
// accounting statement's title says ("Grāmatvedības rēķini + Studenta
// apmaksas"). The ledger still places a payment only on invoices of its own
// kind. The statement, the summary balance, the sums and the debt report take
// their documents through the same two conditions, so their balances agree.

#include "finance/Money.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QString>

namespace kv::finance {

// The documents a balance of `kind` counts, as conditions on the tables
// O_PAVOUT_HD and O_APMAKS_HD (for the statements built on them): invoices
// of the kind, payments of both kinds.
QString BalanceInvoiceCondition(int kind);
QString BalancePaymentCondition(int kind);
// The lower bound: documents dated on or before it never count.
QDate BalanceLowerBound();
// The date of an invoice or payment (`table`.DATUMS) in a statement that
// reads one student's documents by the student's key: "+ 0" keeps the date
// index out of the engine's choice. With it the engine ANDs the whole
// period's date range into every student's look-up, once per student.
QString StudentDocDate(const QString& table);

Cents StudentBalance(kv::db::Transaction& tr, int student, int kind, const QDate& date);

} // namespace kv::finance
