/*
 * Turns the lines of a CSV file into student payments and places their money on open invoices.
 * ImportPaymentsFile reads the file and hands its lines to ImportPaymentLines, which parses a
 * line, finds the student, skips a payment already entered, inserts the row and lets the ledger
 * allocate the amount. The batch owns the transaction and groups lines into commits, while a
 * savepoint inside it keeps one line's failure from undoing its neighbours. The report collects
 * what became of the lines.
 */
#include "finance/PaymentImport.h"

#include "core/Amounts.h"
#include "core/Csv.h"
#include "core/DateFormat.h"
#include "core/MyProcLookups.h"
#include "core/OperationLog.h"
#include "core/Session.h"
#include "core/ui/ImportLines.h"
#include "finance/Ledger.h"
#include "finance/Payments.h"
#include "platform/clock/Clock.h"
#include "platform/db/Query.h"

using kv::db::Query;

namespace kv::finance {

kv::ui::ImportWording PaymentImportWording()
{
    kv::ui::ImportWording wording;
    wording.imported = QStringLiteral("Importētas apmaksas");
    wording.skipped = QStringLiteral("Izlaistās rindas");
    return wording;
}

// Checks the fields in file order and stops at the first bad one, so a line gets a single reason.
// The result is built in a local and copied to *out only when every check has passed; on false
// *out is untouched. reason is written without a test and must not be null.
bool ParsePaymentLine(const QString& line, PaymentLine* out, QString* reason)
{
    // a character the database cannot hold (a second byte-order mark before
    // the code) is named, not shown invisible in "no such student"
    QStringList fields;
    // CsvField counts from 1 and the list from 0, so the amount, field 4 in the messages, is
    // fields[3].
    for (int n = 1; n <= 5; ++n)
        fields << kv::core::CsvField(line, n, kv::core::CsvText).toString();
    if (const QString why = kv::ui::UnstorableField(fields); !why.isEmpty()) {
        *reason = why;
        return false;
    }
    PaymentLine p;
    p.personalCode = fields[0].trimmed();
    if (p.personalCode.isEmpty()) {
        *reason = QStringLiteral("Nav norādīts personas kods");
        return false;
    }
    const QString date = fields[1].trimmed();
    p.datums = kv::core::ReadDate(date);
    if (!p.datums.isValid()) {
        *reason = QStringLiteral("Nevar nolasīt datumu \"%1\" (jābūt dd.mm.gggg)").arg(date);
        return false;
    }
    if (p.datums <= QDate(1900, 1, 1)) {
        *reason = QStringLiteral("Datums nevar būt mazāks par 01.01.1900");
        return false;
    }
    p.numurs = fields[2].trimmed();
    if (p.numurs.isEmpty()) {
        *reason = QStringLiteral("Nav norādīts apmaksas dokumenta numurs");
        return false;
    }
    // refused, never cut: a cut number could be taken for another payment's
    if (const QString why = kv::core::TooLongText(QStringLiteral("Apmaksas dokumenta numurs"), p.numurs,
                                                  kPaymentNumberLength);
        !why.isEmpty()) {
        *reason = why;
        return false;
    }
    // a refund is an amount below 0; nothing is no payment
    if (!ReadMoney(fields[3].trimmed(), QStringLiteral("4. lauks (summa)"), true, &p.amount, reason))
        return false;
    if (p.amount == 0) {
        *reason = QStringLiteral("4. lauks (summa): apmaksa nevar būt 0");
        return false;
    }
    const QString type = fields[4].trimmed();
    // Compared as text, so \"01\" or \"+1\" is refused although toInt would read it; after this
    // check toInt cannot fail.
    if (type != QLatin1String("0") && type != QLatin1String("1") && type != QLatin1String("2")) {
        *reason = QStringLiteral("Nevar nolasīt apmaksas veidu \"%1\" (jābūt 0, 1 vai 2)").arg(type);
        return false;
    }
    p.apmaksveids = type.toInt();
    *out = p;
    return true;
}

// Tries the code as written, then its other spelling: 123456-78901 is also sought as 12345678901,
// and 11 characters without a hyphen get one after the sixth. A code of another length without a
// hyphen has no second spelling. Returns 0 when neither is found.
int FindStudentByPersonalCode(kv::ui::ImportBatch& batch, const QString& code)
{
    const QString c = code.trimmed();
    if (c.isEmpty())
        return 0;
    const int isn = kv::ui::ImportStudentKey(batch, c);
    // Tested against 0, not for being positive: a negative result means the batch's commit failed
    // and has to reach the caller instead of starting a second lookup.
    if (isn != 0)
        return isn;
    QString other;
    if (c.contains(u'-'))
        other = QString(c).remove(u'-');
    else if (c.size() == 11)
        other = c.left(6) + QStringLiteral("-") + c.mid(6);
    if (other.isEmpty())
        return 0;
    return kv::ui::ImportStudentKey(batch, other);
}

kv::ui::ImportReport ImportPaymentLines(kv::db::Connection& connection, const QStringList& lines,
                                        kv::ui::Progress& progress)
{
    kv::ui::ImportReport report;
    report.lines = int(lines.size());
    const int user = kv::core::MainFormDati().UserIsn;
    // a savepoint a line, a commit every few hundred lines and the line's
    // statements kept prepared for its batch (kv::ui::ImportBatch)
    kv::ui::ImportBatch batch(connection, report);
    // The lambda's result steers the walk: true goes on to the next line, also after a refused or
    // skipped one, and false stops the import.
    const bool done = kv::ui::ForEachImportLine(lines, progress, [&](int number, const QString& line) {
        if (kv::ui::IsBlankImportLine(line)) {
            ++report.emptyLines;
            return true;
        }
        PaymentLine p;
        QString reason;
        if (!ParsePaymentLine(line, &p, &reason)) {
            report.refuse(number, line, reason);
            return true;
        }
        // Declared outside the try block because the counting callback after it needs the new key.
        int isn = 0;
        try {
            // looked up before the line's unit: a choice among students asked
            // of the user finds nothing of the import held
            const int student = FindStudentByPersonalCode(batch, p.personalCode);
            if (student < 0)
                return false; // the batch's commit failed: its lines are refused, the import stops
            if (student < 1) {
                report.refuse(number, line, QStringLiteral("Nav studenta ar personas kodu %1").arg(p.personalCode));
                return true;
            }
            kv::db::Transaction& tr = batch.transaction();
            // one nested unit per line: a refused line undoes only its own work
            kv::db::Savepoint unit(tr);
            // (read in the batch: a payment twice in one file is seen too)
            const int twins = Query::scalar(tr,
                                            QStringLiteral("SELECT COUNT(*) FROM O_APMAKS_HD WHERE ISSTUDENTS=:S "
                                                           "AND DATUMS=:D AND NUMURS=:N"),
                                            {{QStringLiteral("S"), student},
                                             {QStringLiteral("D"), p.datums},
                                             {QStringLiteral("N"), p.numurs}})
                                  .toInt();
            // Student, date and number alone make a twin: the amount is not compared, so a line
            // differing only in its amount is skipped too. Nothing has been written in this unit
            // yet, so leaving without its commit loses nothing.
            if (twins > 0) {
                report.skip(number, line, QStringLiteral("Apmaksa %1 no %2 jau ir ievadīta")
                                              .arg(p.numurs, p.datums.toString(QStringLiteral("dd.MM.yyyy"))));
                return true;
            }
            // The row starts with SUMMA 0 and the whole amount in PARPALIKUMS, because MovePlaced
            // can only move money that is still unplaced.
            isn = Query::insertReturningIsn(
                tr,
                QStringLiteral("INSERT INTO O_APMAKS_HD (ISSTUDENTS, DATUMS, NUMURS, SUMMA, PARPALIKUMS, "
                               "APMAKSVEIDS, STUD_GRAMATV, ISUSER_NEW, IEVDAT_NEW) VALUES (:S, :D, :N, 0, :A, :V, "
                               "0, :U, :T) RETURNING ISN"),
                {{QStringLiteral("S"), student},
                 {QStringLiteral("D"), p.datums},
                 {QStringLiteral("N"), p.numurs},
                 {QStringLiteral("A"), Money(p.amount)},
                 {QStringLiteral("V"), p.apmaksveids},
                 {QStringLiteral("U"), user > 0 ? QVariant(user) : QVariant()},
                 {QStringLiteral("T"), kv::clock::now()}});
            // Written through tr inside the unit, so a line refused further down loses its log
            // entry together with the payment.
            kv::core::WriteOperationLog(tr, QStringLiteral("J"), QString(), QStringLiteral("O_APMAKS_HD"),
                                        kv::clock::today().startOfDay(), isn, QStringLiteral("No CSV"));
            PaymentStamp stamp;
            stamp.payment = isn;
            stamp.student = student;
            // Has to agree with the STUD_GRAMATV 0 inserted above and the kind given to
            // AllocateFifo, since ApplyToInvoice places nothing on invoices of the other kind.
            stamp.kind = StudentDocs;
            stamp.numurs = p.numurs;
            stamp.apmaksveids = p.apmaksveids;
            stamp.datums = p.datums;
            const Cents placed = AllocateFifo(tr, student, stamp, p.amount, StudentDocs);
            // Allocation comes first because only its result tells how much found an invoice. For
            // a payment of 50.00 with 30.00 open, placed is 3000 cents, and the row ends with
            // SUMMA 30.00 and PARPALIKUMS 20.00. Without this step the links would exist while the
            // row still showed everything as unplaced.
            MovePlaced(tr, isn, placed);
            unit.commit();
        } catch (const kv::db::DbError& e) {
            // By now the unit has gone out of scope uncommitted, so the row, its links and the
            // invoices' paid amounts are undone before the refusal is noted.
            report.refuse(number, line, kv::ui::ImportWriteRefusal(e));
            return true;
        }
        // counted once its batch is committed
        return batch.accepted(number, line, [&report, isn] {
            // Runs after this line's call may have returned, so isn is captured by value; the
            // report outlives the batch's work and is captured by reference.
            ++report.imported;
            report.keys << isn;
        });
    });
    report.cancelled = !done;
    // what was accepted before a cancel is kept, as the report says
    batch.finish();
    return report;
}

kv::ui::ImportReport ImportPaymentsFile(kv::db::Connection& connection, const QString& path,
                                        kv::ui::Progress& progress)
{
    QStringList lines;
    const kv::ui::ImportReport read = kv::ui::ReadImportFile(path, &lines);
    // A file that cannot be read returns the reader's report with its error. Otherwise that report
    // is dropped and ImportPaymentLines starts a new one from the lines.
    if (!read.fileError.isEmpty())
        return read;
    return ImportPaymentLines(connection, lines, progress);
}

} // namespace kv::finance
