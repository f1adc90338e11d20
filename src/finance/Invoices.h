#pragma once

// Tuition invoices (O_PAVOUT_HD with its lines O_PAVOUT_DT): the header and
// line checks, saving, deleting and copying. Every function works in the transaction it is given and never
// commits; the caller's unit of work does. The operation-log row of a change
// is written in the same transaction, after the change succeeded.
//
// Numbers are taken and checked in InvoiceNumbering.h, the list's statement
// is in InvoiceList.h.
//
// What the ledger owns (the totals, the paid amount and the last payment's
// number, type and date) is never written here. An invoice that has money
// placed on it keeps its lines, student and kind until its payments are
// taken back in the payments window.

#include "core/RecordStore.h"
#include "core/ui/RecordEditing.h"
#include "finance/Ledger.h"
#include "finance/Money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace kv::finance {

// ---- headers ---------------------------------------------------------------

struct InvoiceHeader {
    int isn = 0;
    int student = 0;
    QDate datums;
    QString serija;
    QString numurs;
    QDate apmaksLidz;
    int kind = StudentDocs;
    int apmaksveids = 0;
    QString komentars;
    // the ledger's, read only
    Cents kopsumma = 0;
    Cents bezPvn = 0;
    Cents pvn = 0;
    Cents apmaksSum = 0;
    QString apmaksNr;
    QDate apmaksDat;
};

// The header; isn 0 when it does not exist.
InvoiceHeader ReadInvoice(kv::db::Transaction& tr, int isn);

enum class HeaderField { None, Date, Number, Student };
// The header checks in their order; the empty text when they pass.
QString CheckInvoiceHeader(const InvoiceHeader& header, HeaderField* field = nullptr);

// Five days after the invoice date.
QDate DueDateFor(const QDate& date);
// The due date after the date field was left: recomputed for a new invoice
// and when the date really changed, else the one there.
QDate DueDateAfterDateEdit(bool isNew, const QDate& savedDate, const QDate& typedDate, const QDate& due);

// Whether money is placed on the invoice (a paid amount or a payment link).
bool InvoiceHasPayments(kv::db::Transaction& tr, int isn);
// Why the invoice's lines may not be changed or deleted (it has payments),
// or empty when they may.
QString LinesLockedRefusal(kv::db::Transaction& tr, int invoice);

struct SaveOutcome {
    int isn = 0;            // the invoice written (0 when refused)
    QString refusal;        // why nothing was written
    HeaderField field = HeaderField::None;
    bool ok() const { return refusal.isEmpty(); }
};

// ---- the header's editor: its rules as an EditorSpec -----------------------
// The invoices window's header panel saves through it (kv::ui::RecordEditing:
// only the columns the user changed, only while they still hold what the
// window read); InsertInvoice and UpdateInvoice run the same EditorSpec
// inside the caller's unit of work.

// A new invoice's number and series, as "Jauns" took them.
struct InvoiceStart {
    QString number;
    QString series;
};
// New: today, due in five days, a student invoice, nothing paid, the number
// and series `start` gives. Checks: the header checks in their order; then,
// in the unit of work: a number no longer than 20 characters and not used
// under its series by another invoice; student and kind unchanged while
// money is placed on it. After the write the series' counter moves past the
// number; log row "J" or "L" with the number and the invoice's date.
kv::ui::EditorSpec InvoiceHeaderSpec(std::function<InvoiceStart()> start = {});
// The checks of the EditorSpec that need the database.
kv::ui::Refusal VerifyInvoiceHeader(kv::db::Transaction& tr, const kv::core::Record& record,
                                    const kv::core::Record& read);
kv::core::Record InvoiceRecord(const InvoiceHeader& header);
InvoiceHeader InvoiceHeaderOf(const kv::core::Record& record);

// A new header (the EditorSpec's save in the caller's unit).
SaveOutcome InsertInvoice(kv::db::Transaction& tr, const InvoiceHeader& header, int user);
// A changed header: the columns the user can edit that differ from `before`
// (as the window read it), only while they still hold it; the ledger's
// columns are never written back.
SaveOutcome UpdateInvoice(kv::db::Transaction& tr, const InvoiceHeader& before, const InvoiceHeader& after);
// Deletes a header without payments and without lines; log row "D" after
// the delete. The empty text when it was deleted.
QString DeleteInvoice(kv::db::Transaction& tr, int isn);

// The copy of an invoice: same date, due date, student, series, payment type,
// comment and kind, number "<number>-KOPIJA" (a further copy "-KOPIJA2" …,
// within 20 characters), nothing paid; the lines copied. Log rows "J".
// The new key (0 when the source does not exist); refused, leaving nothing,
// when the copy would bill nothing (InvoiceTotalRefusal).
SaveOutcome CopyInvoice(kv::db::Transaction& tr, int source, int user);

// ---- lines -----------------------------------------------------------------

struct InvoiceLine {
    int isn = 0;
    int invoice = 0;
    int prece = 0;
    Decimal cena{0, kPriceScale};         // without VAT
    Decimal daudzums{10000, kQuantityScale}; // 1 on a new line
    Decimal atlaide{0, kPercentScale};    // surcharge (+) or discount (-), percent
    Decimal nodoklis{0, kPercentScale};   // VAT rate, percent: follows the fee item only when it is chosen
    QString komentars;
};

InvoiceLine ReadInvoiceLine(kv::db::Transaction& tr, int isn);

// A fee item's defaults for a line: its name, the VAT rate and the price
// without VAT (the selling price divided by 1 + VAT/100, NetPrice).
struct FeeItem {
    int isn = 0;
    QString name;
    Decimal netPrice{0, kPriceScale};
    Decimal vat{0, kPercentScale};
    Decimal grossPrice{0, kPriceScale};
};
FeeItem ReadFeeItem(kv::db::Transaction& tr, int isn);

// The fee item chosen for a line: the item, its VAT rate and its price
// without VAT. The only road by which a line's VAT rate changes: a line
// whose quantity, price or discount is edited keeps the rate it was made
// with, whatever the fee item says today.
void ChooseFeeItem(InvoiceLine& line, const FeeItem& item);

// The line's editor as an EditorSpec: a new line of
// `invoice()` with quantity 1 and no surcharge; a fee item needed; in the
// unit of work the invoice must exist and have no payments, and a new line,
// or one whose amounts changed, must leave it billing something
// (InvoiceTotalRefusal, with the editor's field named); log row "J" (key 0)
// or "L" with the invoice's number and date.
kv::ui::EditorSpec InvoiceLineSpec(std::function<int()> invoice = {});
// Why a line of `invoice` with `feeItem` cannot be saved; empty when it can.
QString InvoiceLineRefusal(kv::db::Transaction& tr, int invoice, int feeItem);
kv::core::Record InvoiceLineRecord(const InvoiceLine& line);
// What choosing a fee item sets on a line (ChooseFeeItem) as record values.
kv::core::Record FeeItemValues(const FeeItem& item);

// Saves a new line (before.isn 0) or writes the columns of a changed line
// that differ from `before` (as the editor read it), and only while they
// still hold what was read (the line EditorSpec's save in the caller's
// unit); an invoice with payments keeps its lines.
SaveOutcome SaveInvoiceLine(kv::db::Transaction& tr, const InvoiceLine& before, const InvoiceLine& after, int user);
// A new line, or a line written whole over what is stored now.
SaveOutcome SaveInvoiceLine(kv::db::Transaction& tr, const InvoiceLine& line, int user);
// Deletes the lines of an invoice without payments; log rows "D". Refused,
// deleting none, when the lines left would bill nothing (InvoiceTotalRefusal).
QString DeleteInvoiceLines(kv::db::Transaction& tr, int invoice, const QList<int>& lines);

// ---- the invoice's total ---------------------------------------------------
// An invoice with lines bills something: its total, as the database sums its
// lines, is above 0.00. Every road that writes lines on an invoice others can
// see (the line editor, the CSV import, a copy, deleting lines) writes them
// and then asks here, in the same transaction, so the total is the one the
// lines stored now give, another workstation's included; a refusal takes the
// writing back. The automatic invoices are new and their lines no one else's:
// they know each total before writing (WholeLinesGross) and ask TotalRefusal.

// How a road names a line's fields: the line editor by its captions, the
// import by the file's fields.
struct LineFieldNames {
    QString price;
    QString quantity;
    QString discount;
};
const LineFieldNames& LineEditorFieldNames();

// Why the invoice cannot stay as its lines now stand, or an empty message
// when it has no lines or bills more than 0.00. With the line just written:
// "<field>: <what is wrong with it>; rēķina summa būtu <total>, bet tai jābūt
// lielākai par 0", the field being the one of the line that makes the total
// so (its price, quantity or discount; the column CENA, DAUDZUMS or ATLAIDE
// as the refusal's field); without one, the sentence about the total alone.
kv::ui::Refusal InvoiceTotalRefusal(kv::db::Transaction& tr, int invoice, const InvoiceLine* line = nullptr,
                                    const LineFieldNames& names = {});
// The rule itself for a total already known: "Rēķina summa būtu <total>, bet
// tai jābūt lielākai par 0" for an invoice with lines that bills `total`, or
// the empty text when it bills more than 0.00.
QString TotalRefusal(Cents total);

} // namespace kv::finance
