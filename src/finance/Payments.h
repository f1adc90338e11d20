#pragma once

// The roads that write payments: saving a new one (as an advance, on all open
// invoices, on selected invoices), an edit, deleting, spending an overpayment,
// paying one invoice and pointing a payment at another invoice. Each takes the
// transaction it works in and never commits: the window's unit of work does,
// so a road that fails leaves nothing behind. The operation-log row is written
// in the same transaction as the change it records.

#include "core/RecordStore.h"
#include "core/ui/RecordEditing.h"
#include "finance/Ledger.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

namespace kv::finance {

// Payment types, as FillPaymentTypeCombo lists them.
enum PaymentType { Bank = 0, Cash = 1, DebtCancelled = 2 };

struct PaymentEntry {
    QDate datums;
    QString numurs;
    int student = 0;
    Cents amount = 0; // the whole payment
    int apmaksveids = Bank;
    int kind = StudentDocs;
    QString maksatRegNr;
};

// The field a refused entry sends the user to.
enum class EntryField { None, Date, Number, Student, Amount, PayerCode };

// The payment document number's column: a longer number is refused, never
// cut (a cut number could be taken for another payment's).
inline constexpr int kPaymentNumberLength = 20;
// Why the number cannot be stored, or empty.
QString PaymentNumberTooLong(const QString& number);

// The checks of a save, in their order; the empty text when they pass.
QString CheckPaymentEntry(const PaymentEntry& entry, EntryField* field = nullptr);
// A payment of 0 is refused on every road. An amount below 0 is a refund:
// the student gets money back.
QString ZeroAmountMessage();

struct SavedPayment {
    int isn = 0;
    Cents placed = 0; // SUMMA
    Cents rest = 0;   // PARPALIKUMS
};

// A new payment kept whole as an advance: nothing placed.
SavedPayment SaveAdvance(kv::db::Transaction& tr, const PaymentEntry& entry);
// A new payment placed on the student's open invoices of its kind, oldest
// first (or in the order given); what does not fit stays unplaced.
SavedPayment SaveOnOpenInvoices(kv::db::Transaction& tr, const PaymentEntry& entry,
                                UnpaidOrder order = UnpaidOrder::Default);

struct ChosenInvoice {
    int invoice = 0;
    int student = 0;
};
// A new payment placed on chosen invoices in the order given: one payment row
// per student among them (the entry's student is not used), the rest of the
// money with the last. Invoices of the other kind get nothing.
QList<SavedPayment> SaveOnChosenInvoices(kv::db::Transaction& tr, const PaymentEntry& entry,
                                         const QList<ChosenInvoice>& invoices);

// A payment as its row holds it.
struct PaymentRow {
    int isn = 0;
    QDate datums;
    QString numurs;
    int student = 0;
    Cents summa = 0;
    Cents parpalikums = 0;
    int apmaksveids = 0;
    int kind = StudentDocs;
    QString maksatRegNr;
};
// The row, or isn 0 when there is none.
PaymentRow ReadPayment(kv::db::Transaction& tr, int payment);

// ---- the payment's editor as an EditorSpec ---------------------------------
// The payments window's panel saves through it; EditPayment runs it inside
// the caller's unit of work.
struct PaymentSpecHooks {
    // A new payment's date (the window's default date of a new payment).
    std::function<QDate()> startDate;
    // How a new payment is placed (as an advance, on all open invoices, on
    // the chosen ones, as the window decided): returns the key of the payment
    // row made last. None: kept whole as an advance.
    std::function<int(kv::db::Transaction&, const PaymentEntry&)> place;
};
// New: the date `startDate` gives, type "Banka", a student payment, nothing
// unplaced. Checks: CheckPaymentEntry's in their order (the amount is SUMMA +
// PARPALIKUMS); in the unit of work an edit may not move a payment with
// links to another student. An edit writes only the columns the user
// changed, only while they still hold what was read; invoices that still
// carry the old stamp of the payment get the new one; log row "L".
kv::ui::EditorSpec PaymentSpec(const PaymentSpecHooks& hooks);
kv::core::Record PaymentRecord(const PaymentRow& payment);
PaymentRow PaymentRowOf(const kv::core::Record& record);
PaymentEntry PaymentEntryOf(const kv::core::Record& record);

// Writes what changed between `before` (as the window read it) and `after`:
// date, number, type, payer code and student, only while they still hold
// what was read (the EditorSpec's save in the caller's unit). Invoices
// that still carry the old stamp of this payment get the new one. Refused
// (the message returned, nothing written) when the student changes while
// the payment has links, or another workstation changed it meanwhile.
QString EditPayment(kv::db::Transaction& tr, const PaymentRow& before, const PaymentRow& after);
QString MovedPaymentMessage();

// Takes back the payment's links and deletes it, with its log row.
void DeletePayment(kv::db::Transaction& tr, int payment);

struct SpendResult {
    Cents before = 0; // unplaced before
    Cents after = 0;  // unplaced after
};
// Places the payment's unplaced part on the open invoices of its own student
// and kind (all of them oldest first, or only `chosen` in their order; chosen
// invoices of other students or the other kind get nothing).
SpendResult SpendOverpayment(kv::db::Transaction& tr, int payment, const QList<int>* chosen,
                             UnpaidOrder order = UnpaidOrder::Default);

// Paying the invoice that the invoices window has current. A negative
// amount takes money back from the invoice (at most what it has paid; the
// rest stays unplaced on the payment).
struct PayOneRequest {
    int invoice = 0;
    Cents amount = 0;
    QDate datums;
    QString document;
    int apmaksveids = Bank;
};
struct PayOneResult {
    QString refusal; // empty when paid
    int payment = 0;
    Cents placed = 0;
    Cents rest = 0;
};
// The open amount the dialog offers (0 when the invoice is gone).
Cents InvoiceOpenAmount(kv::db::Transaction& tr, int invoice);
// One payment of the invoice's own kind and student, placed on the invoice up
// to what is open when it is written; the excess stays unplaced.
PayOneResult PayOneInvoice(kv::db::Transaction& tr, const PayOneRequest& request);

// The invoices a payment's links may be moved to: the payment's student's
// invoices of its kind.
struct RelinkTarget {
    int isn = 0;
    QDate datums;
    QString numurs;
    Cents kopsumma = 0;
    QString text() const; // "12    | 01.09.2020 | R-1 | 100.00"
};
QList<RelinkTarget> RelinkTargets(kv::db::Transaction& tr, int payment);
// Takes back every link of the payment and places the same amount on the
// target invoice, up to what is open there; what does not fit stays unplaced
// on the payment. The empty text when done, else the refusal.
QString RelinkPayment(kv::db::Transaction& tr, int payment, int targetInvoice);

} // namespace kv::finance
