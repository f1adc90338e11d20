/*
 * Imports invoices from text lines, where one line makes one invoice header with a single invoice
 * line. Each line is first checked without touching the database, then looked up and written
 * inside its own savepoint, so a refused line leaves no rows and the next ones go on. The outcome
 * of a line is recorded in the report as empty, refused, skipped or imported. The caller's
 * transaction is not committed here; that stays with the caller.
 */
#include "finance/InvoiceImport.h"

#include "core/Amounts.h"
#include "core/Csv.h"
#include "core/MyProcLookups.h"
#include "core/OperationLog.h"
#include "finance/InvoiceNumbering.h"
#include "finance/Invoices.h"
#include "platform/clock/Clock.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"


namespace kv::finance {

using kv::db::Query;

namespace {

// Every line is read as this many fields, so indexes up to f[12] can be used without a length
// check.
constexpr int kFields = 13;

// The file's fields of a line's numbers, as the reasons name them.
const LineFieldNames& importFieldNames()
{
    static const LineFieldNames names{QStringLiteral("9. lauks (cena bez PVN)"), QStringLiteral("10. lauks (daudzums)"),
                                      QStringLiteral("12. lauks (piecenojums/atlaide)")};
    return names;
}

} // namespace

// Trims the first field just as the import does, so both name a student by the same text. Each
// code is kept once, in the order of first appearance.
QStringList InvoiceImportCodes(const QStringList& lines)
{
    QStringList codes;
    for (const QString& line : lines)
        codes << kv::core::CsvField(line, 1, kv::core::CsvText).toString().trimmed();
    codes.removeDuplicates();
    return codes;
}

kv::ui::ImportReport ImportInvoiceLines(kv::db::Transaction& tr, const QStringList& lines, kv::ui::Progress& progress,
                                        int user, const kv::ui::StudentChoices& choices)
{
    kv::ui::ImportReport report;
    report.lines = static_cast<int>(lines.size());
    // Each path through the callback returns true, so a bad line does not end the run; a false
    // result of the whole loop is recorded as cancelled.
    report.cancelled = !kv::ui::ForEachImportLine(lines, progress, [&](int number, const QString& line) {
        if (kv::ui::IsBlankImportLine(line)) {
            ++report.emptyLines;
            return true;
        }
        // CsvField counts from 1 but the list from 0: the file's field 9 is f[8].
        QStringList f;
        for (int n = 1; n <= kFields; ++n)
            f << kv::core::CsvField(line, n, kv::core::CsvText).toString();
        // Comes before the fields are interpreted, so a value that cannot be stored is told as
        // such and not as a wrong date or number.
        if (const QString why = kv::ui::UnstorableField(f); !why.isEmpty()) {
            report.refuse(number, line, why);
            return true;
        }
        const QString code = f[0].trimmed();
        // Both dates are read up front and tested below; the null dates put in meanwhile do not
        // reach the database, as a missing date refuses the line.
        const auto date = kv::ui::ReadImportDate(f[1]);
        const auto due = kv::ui::ReadImportDate(f[4]);
        InvoiceHeader h;
        h.datums = date.value_or(QDate());
        h.serija = f[2];
        h.numurs = f[3];
        h.apmaksLidz = due.value_or(QDate());
        h.komentars = f[5];
        h.kind = StudentDocs;
        if (!date) {
            report.refuse(number, line, QStringLiteral("Nepareizs rēķina datums \"%1\"").arg(f[1]));
            return true;
        }
        if (!due) {
            report.refuse(number, line, QStringLiteral("Nepareizs apmaksas termiņš \"%1\"").arg(f[4]));
            return true;
        }
        if (h.numurs.isEmpty()) {
            report.refuse(number, line, QStringLiteral("Nav rēķina numura"));
            return true;
        }
        // a text is refused, never cut: a cut number could be another invoice's
        for (const QString& why : {kv::core::TooLongText(QStringLiteral("Rēķina numurs"), h.numurs, 20),
                                   kv::core::TooLongText(QStringLiteral("Rēķina sērija"), h.serija, 20)})
            if (!why.isEmpty()) {
                report.refuse(number, line, why);
                return true;
            }
        // an empty type is "Banka", as the column's empty value reads
        const QString typeText = f[6].trimmed().isEmpty() ? QStringLiteral("0") : f[6].trimmed();
        // Compared as text, so the conversion below cannot fail: " 1 " is trimmed and accepted,
        // while "3", "01" and "x" are refused.
        if (typeText != QLatin1String("0") && typeText != QLatin1String("1") && typeText != QLatin1String("2")) {
            report.refuse(number, line, QStringLiteral("Nepareizs apmaksas veids \"%1\" (jābūt 0, 1 vai 2)").arg(f[6]));
            return true;
        }
        h.apmaksveids = typeText.toInt();
        // every number through the one reader: an empty price or quantity is
        // refused, not read as 0
        InvoiceLine l;
        // The column is an index into f, one below the field number in the message: index 8 is
        // named as field 9. Keep the two in step when a field moves.
        const struct {
            Decimal* value;
            kv::core::AmountField field;
            int column;
        } numbers[] = {
            {&l.cena, kv::core::PriceField(importFieldNames().price, true), 8},
            {&l.daudzums, kv::core::QuantityField(importFieldNames().quantity, true), 9},
            {&l.nodoklis, kv::core::PercentField(QStringLiteral("11. lauks (PVN likme)")), 10},
            {&l.atlaide, kv::core::PercentField(importFieldNames().discount, true), 11},
        };
        // Stops at the first number that cannot be read, so a line is refused with one reason even
        // if several are wrong.
        for (const auto& n : numbers) {
            const kv::core::AmountReading r = kv::core::ReadAmount(f[n.column], n.field);
            if (!r.ok()) {
                report.refuse(number, line, r.error);
                return true;
            }
            *n.value = *r.value;
        }
        try {
            // Without a commit the savepoint undoes its work when it goes out of scope, so each
            // early return below also takes back rows already inserted. The lookups are inside the
            // try as well, which turns a failed read into a refused line.
            kv::db::Savepoint sp(tr);
            h.student = code.isEmpty() ? 0 : choices.key(tr, code);
            if (h.student < 1) {
                report.refuse(number, line, QStringLiteral("Nav studenta ar personas kodu \"%1\"").arg(code));
                return true;
            }
            const int item = kv::core::FindIsnByCode(tr, f[7], kv::core::CodeFeeItem);
            if (item < 1) {
                report.refuse(number, line, QStringLiteral("Nav preces \"%1\"").arg(f[7]));
                return true;
            }
            // Must come before the test for a taken number. When the same file is imported twice,
            // the second run finds the same student, date and number and skips the line; with the
            // order reversed it would be refused as a duplicate.
            const bool there = Query::scalar(tr,
                                             QStringLiteral("SELECT COUNT(*) FROM O_PAVOUT_HD WHERE ISSTUDENTS=:S "
                                                            "AND DATUMS=:D AND NUMURS=:N"),
                                             {{QStringLiteral("S"), h.student},
                                              {QStringLiteral("D"), h.datums},
                                              {QStringLiteral("N"), h.numurs}})
                                   .toInt()
                > 0;
            if (there) {
                report.skip(number, line, QStringLiteral("Rēķins %1 no %2 šim studentam jau ir ievadīts")
                                              .arg(h.numurs, h.datums.toString(QStringLiteral("dd.MM.yyyy"))));
                return true;
            }
            // Reached only if this student has no such invoice on that date, so a match here means
            // the number belongs to a different invoice.
            if (InvoiceNumberTaken(tr, h.serija, h.numurs)) {
                report.refuse(number, line, DuplicateNumberMessage(h.serija, h.numurs));
                return true;
            }
            // The header goes in first because the line row needs its key. An empty comment is
            // stored as NULL, and so is the user when none is known.
            const int hd = Query::insertReturningIsn(
                tr,
                QStringLiteral("INSERT INTO O_PAVOUT_HD (ISSTUDENTS, DATUMS, SERIJA, NUMURS, APMAKS_LIDZ, KOMENTARS, "
                               "APMAKSVEIDS, ISUSER_NEW, IEVDAT_NEW, APMAKS_SUM) "
                               "VALUES (:S, :D, :SER, :N, :L, :KOM, :V, :U, :T, 0) RETURNING ISN"),
                {{QStringLiteral("S"), h.student},
                 {QStringLiteral("D"), h.datums},
                 {QStringLiteral("SER"), h.serija},
                 {QStringLiteral("N"), h.numurs},
                 {QStringLiteral("L"), h.apmaksLidz},
                 {QStringLiteral("KOM"), h.komentars.isEmpty() ? QVariant() : QVariant(h.komentars)},
                 {QStringLiteral("V"), h.apmaksveids},
                 {QStringLiteral("U"), user > 0 ? QVariant(user) : QVariant()},
                 {QStringLiteral("T"), kv::clock::now()}});
            // Amounts are bound through Exact, from the same values that the total check gets in
            // l.
            Query::execute(tr,
                           QStringLiteral("INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, ISPRECE, CENA, DAUDZUMS, NODOKLIS, ATLAIDE, "
                                          "KOMENTARS) VALUES (:H, :P, :C, :Q, :V, :A, :KOM)"),
                           {{QStringLiteral("H"), hd},
                            {QStringLiteral("P"), item},
                            {QStringLiteral("C"), Exact(l.cena)},
                            {QStringLiteral("Q"), Exact(l.daudzums)},
                            {QStringLiteral("V"), Exact(l.nodoklis)},
                            {QStringLiteral("A"), Exact(l.atlaide)},
                            {QStringLiteral("KOM"), f[12].isEmpty() ? QVariant() : QVariant(f[12])}});
            // an invoice bills something (the savepoint takes the rows back)
            if (const kv::ui::Refusal no = InvoiceTotalRefusal(tr, hd, &l, importFieldNames()); !no.message.isEmpty()) {
                report.refuse(number, line, no.message);
                return true;
            }
            sp.commit();
            // Written after the savepoint's commit, so that a line refused above leaves no log
            // entry.
            kv::core::WriteOperationLog(tr, QStringLiteral("J"), QString(), QStringLiteral("O_PAVOUT_HD"),
                                        QDateTime(kv::clock::today(), QTime(0, 0)), hd, QStringLiteral("No CSV"));
            report.keys << hd;
            ++report.imported;
        } catch (const kv::db::DbError& e) {
            // told in words: the number another workstation has just given an
            // invoice, a rule of the database, a lock
            report.refuse(number, line, !e.isLockConflict() && e.isUniqueViolation()
                                            ? DuplicateNumberMessage(h.serija, h.numurs)
                                            : kv::ui::ImportWriteRefusal(e));
        }
        return true;
    });
    return report;
}

kv::ui::ImportReport ImportInvoiceFile(kv::db::Transaction& tr, const QString& path, kv::ui::Progress& progress, int user)
{
    // A file that cannot be read returns its own report with the error, before anything is
    // written. Otherwise that report is dropped and the line import starts a fresh one.
    QStringList lines;
    kv::ui::ImportReport read = kv::ui::ReadImportFile(path, &lines);
    if (!read.fileError.isEmpty())
        return read;
    return ImportInvoiceLines(tr, lines, progress, user);
}

kv::ui::ImportWording InvoiceImportWording()
{
    // Sets just the two texts that name invoices; the other wording keeps its defaults.
    kv::ui::ImportWording w;
    w.imported = QStringLiteral("Importēti rēķini");
    w.skipped = QStringLiteral("Izlaisti jau esošie rēķini");
    return w;
}

} // namespace kv::finance
