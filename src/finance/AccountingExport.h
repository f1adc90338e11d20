#pragma once

// The export of a period's invoices and payment allocations to the
// accounting program Kontiro as bookkeeping entries in "KzqExp.xls": a net
// entry for each, and a VAT entry where there is VAT. What went out is marked
// so the next run skips it; a period's marks can be cleared to send it again.

#include "finance/Money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace kv::db {
class Transaction;
}

namespace kv::finance {

// "Serviss-Datu eksports uz Kontiro": view opens the window, edit clears
// marks and changes the accounts.
inline constexpr char kAccountingExportRight[] = "42";

// The accounts and posting texts of the settings row, in the order of KzqColumns().
struct KzqSettings {
    QStringList values = QStringList(11, QString());
    QString& operator[](int i) { return values[i]; }
    const QString& operator[](int i) const { return values[i]; }
    bool operator==(const KzqSettings&) const = default;
};
enum KzqSetting {
    InvoiceDebit, InvoiceCredit, InvoiceVatDebit, InvoiceVatCredit,
    PaymentDebit, PaymentCredit, PaymentVatDebit, PaymentVatCredit,
    Operation, Grounds, PostingType
};
const QStringList& KzqColumns(); // the N_ISI columns
KzqSettings ReadKzqSettings(kv::db::Transaction& tr);
// Writes the columns that differ from `before` (only those: another
// workstation may have changed the rest); returns how many.
int SaveKzqSettings(kv::db::Transaction& tr, const KzqSettings& before, const KzqSettings& after);

// The checks before an export, in order; the message and the field to put
// the focus on (Operation, Grounds, PostingType, or -1 for the file).
struct KzqCheck {
    QString message;
    int field = -1;
};
KzqCheck CheckKzqExport(const KzqSettings& s, const QString& chosenFile);

// The workbook goes into the folder of the chosen file, always as "KzqExp.xls".
QString KzqWorkbookPath(const QString& chosenFile);

// One row of the workbook.
struct KzqEntry {
    QDate date;
    QString number;
    QString client;
    Cents amount = 0;
    QString debit, credit;
    QString bankAccount, personalCode, address;
    QString invoiceNumber; // payments: the invoice the money went to
};
// The header row and the 26 cells of an entry, as the workbook gets them.
QStringList KzqHeader();
QList<QVariant> KzqCells(const KzqEntry& e, const KzqSettings& s);

// A net amount and its VAT share: VAT rounded to cents, the net what is left,
// so the two always add up to the amount; nothing of a total of 0.
struct NetAndVat {
    Cents net = 0;
    Cents vat = 0;
};
NetAndVat SplitVat(Cents amount, Cents invoiceVat, Cents invoiceTotal);

struct KzqExportResult {
    int entries = 0;       // rows written below the header
    int invoices = 0;      // invoices marked
    int allocations = 0;   // payment allocations marked
    bool written = false;  // the workbook was written (nothing to send writes none)
    QString error;         // empty: done
};
// Collects the period's unmarked invoices and/or allocations, writes the
// workbook and closes it, and only then marks exactly what it wrote. A
// failure anywhere marks nothing (the caller rolls its unit back) and
// leaves no half-written workbook; with nothing to send, an earlier
// workbook is left as it is.
KzqExportResult ExportToKontiro(kv::db::Transaction& tr, const QDate& from, const QDate& to, bool invoices,
                                bool payments, const KzqSettings& settings, const QString& workbookPath);

// Clears the marks of the period's invoices and/or payment allocations
// (they become 'F', sent again by the next export). Returns how many rows.
int ResetKzqMarks(kv::db::Transaction& tr, const QDate& from, const QDate& to, bool invoices, bool payments);

} // namespace kv::finance
