#pragma once

// Payments from a CSV file prepared by the bank or the cash desk: no header
// line, ";" between fields, code page 1257 unless a byte-order mark says
// otherwise:
//   1 the student's personal code (found with or without its dash),
//   2 payment date "dd.MM.yyyy", 3 payment document number,
//   4 amount ("," or "." as the decimal point), 5 payment type 0, 1 or 2.
// Each line becomes a student payment placed at once on the student's open
// student invoices, oldest first, in a savepoint of its own: the payment,
// its links and its log row land together or not at all. A line that cannot
// be taken is refused with its reason, a payment already entered (same
// student, date and number) is skipped, and the rest goes on; the report at
// the end names every such line. Blank lines are passed over.

#include "core/ui/ImportLines.h"
#include "core/ui/Progress.h"
#include "finance/Money.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace kv::finance {

// The report of a payment import is the one every CSV import gives
// (kv::ui::ImportReport): the payments created are its keys in file order, a
// payment already entered counts as skipped and is named among the notes.
// The words of the report's counts (shown with kv::ui::ShowImportResult).
kv::ui::ImportWording PaymentImportWording();

// One line read, or the reason it cannot be.
struct PaymentLine {
    QString personalCode;
    QDate datums;
    QString numurs;
    Cents amount = 0;
    int apmaksveids = 0;
};
bool ParsePaymentLine(const QString& line, PaymentLine* out, QString* reason);

// The student with the personal code as written, else with the dash put in
// or taken out (123456-12345 / 12345612345), read in the batch; 0 when none.
// Several students with the code are chosen among as kv::ui::ImportStudentKey
// does (the batch's lines committed first); -1 when that commit failed.
int FindStudentByPersonalCode(kv::ui::ImportBatch& batch, const QString& code);

// Each line in a savepoint of its own: a refused line undoes only its own
// work. The lines are committed a few hundred at a time (kv::ui::ImportBatch):
// a line counts as imported once its batch is committed, and a crash loses at
// most the batch not yet committed, which importing the file again adds
// (payments already entered are skipped).
kv::ui::ImportReport ImportPaymentLines(kv::db::Connection& connection, const QStringList& lines,
                                        kv::ui::Progress& progress);
kv::ui::ImportReport ImportPaymentsFile(kv::db::Connection& connection, const QString& path,
                                        kv::ui::Progress& progress);

} // namespace kv::finance
