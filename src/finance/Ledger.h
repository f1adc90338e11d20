#pragma once

// The payment ledger: the open invoices of a student and the four operations
// every payment road rests on. Nothing here starts, commits or rolls back a
// transaction; the caller's unit of work does.
//
// The kind rule: a student payment (STUD_GRAMATV 0 or empty) settles only
// student invoices, an accounting payment (1) only accounting invoices.
// ApplyToInvoice holds it for every road.
//
// Two workstations on one invoice: the paid amount changes only by a relative
// update in one statement, and only while the invoice still has that much
// open; when another workstation paid in between, the open amount is read
// again and only what is still open is placed.

#include "finance/Money.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kv::finance {

// Document kinds of invoices, payments and templates.
enum DocKind { StudentDocs = 0, AccountingDocs = 1 };
// 0 for 0 or empty, 1 for anything else (as the Parts read the column).
inline int NormalKind(int kind) { return kind == 0 ? StudentDocs : AccountingDocs; }
// The condition on `table`.STUD_GRAMATV that keeps documents of one kind.
QString KindCondition(const QString& table, int kind);

// The orders of the unpaid list: a fixed list, stored by key, never as SQL.
enum class UnpaidOrder { Default, ByNumber, ByDate };
QString UnpaidOrderKey(UnpaidOrder order);         // "", "NUMURS", "DATUMS"
UnpaidOrder UnpaidOrderFromKey(const QString& key); // anything else: Default

struct OpenInvoice {
    int isn = 0;
    int student = 0;
    QDate datums;
    QString numurs;
    QDate apmaksLidz;
    Cents kopsumma = 0;
    Cents apmaksSum = 0;
    Cents open() const { return kopsumma - apmaksSum; }
};

// The student's unpaid invoices of the kind (open at least 0.005, or nothing
// paid yet), in the order chosen; ties by key so the order is always the same.
QList<OpenInvoice> AtlasitParadus(kv::db::Transaction& tr, int student, int kind,
                                  UnpaidOrder order = UnpaidOrder::Default);
// The same statement, for a grid.
QString UnpaidListSql(int kind, UnpaidOrder order);

// What a payment stamps on the invoices it pays.
struct PaymentStamp {
    int payment = 0;
    int student = 0;
    int kind = StudentDocs;
    QString numurs;
    int apmaksveids = 0;
    QDate datums;
};
// The payment's stamp; a payment that does not exist gives payment 0.
PaymentStamp ReadPaymentStamp(kv::db::Transaction& tr, int payment);

// Places at most `amount` of the payment on one invoice of the payment's kind
// and returns what was placed: a link row, the invoice's paid amount raised
// and stamped. 0 when the amount is 0, the invoice does not exist, is of the
// other kind, or has less than 0.01 open. A refund (an amount below 0) is a
// negative link that lowers the paid amount by at most what the invoice has
// paid, so no invoice's paid amount goes below 0. The payment row's own
// SUMMA and PARPALIKUMS are the caller's (MovePlaced).
Cents ApplyToInvoice(kv::db::Transaction& tr, int invoice, const PaymentStamp& stamp, Cents amount);
Cents ApplyToInvoice(kv::db::Transaction& tr, int invoice, int payment, Cents amount);

// Whether a walk placing `amount` is over once `placed` of it is placed:
// all of it, or for a refund whatever its first invoice took.
bool PlacingDone(Cents amount, Cents placed);

// Places `amount` of the payment on the invoices one after the other, in the
// order given, each taking what it has open, until the amount is placed; a
// refund goes to the first invoice that takes any of it, and the walk stops
// there. Returns the amount placed.
Cents ApplyInTurn(kv::db::Transaction& tr, const QList<int>& invoices, const PaymentStamp& stamp, Cents amount);

// Places `amount` of the payment on the student's open invoices of the kind,
// one after the other in the order given, each with at least 0.01 open. A
// refund (below 0) is placed as one negative link on the first such invoice
// that has something paid, at most what it has paid; the rest stays with
// the caller. Returns the amount placed (0 for an amount of 0).
Cents AllocateFifo(kv::db::Transaction& tr, int student, const PaymentStamp& stamp, Cents amount, int kind,
                   UnpaidOrder order = UnpaidOrder::Default);
Cents AllocateFifo(kv::db::Transaction& tr, int student, int payment, Cents amount, int kind,
                   UnpaidOrder order = UnpaidOrder::Default);

// Undoes and deletes every link of the payment: each invoice's paid amount
// falls by exactly the link (a refund's negative link gives its money back),
// so it stays the sum of the invoice's links. What that takes over the
// invoice's total (a refund gone) is given back by the payments placed on it
// last, and what it takes below 0 (a payment gone under a refund) by the
// refunds placed on it last: their links shrink or go and the money stays
// with them unplaced. An invoice that lost its latest link takes the stamp
// of the payment whose link is now the latest on it; with none left it has
// no number and no date.
// Returns the sum of the links taken back. The payment row is not changed.
Cents ReverseAllocations(kv::db::Transaction& tr, int payment);

// Moves `placed` from the payment's unplaced part to its placed part (a
// negative value moves it back, or places a refund), by a relative update in
// one statement that fails when the unplaced part would change sign (spent
// meanwhile by another workstation).
void MovePlaced(kv::db::Transaction& tr, int payment, Cents placed);

} // namespace kv::finance
