/*
 * Imports teachers from CSV lines, one record and one log entry for each accepted line. A line is
 * tested for storable text, parsed, and looked up among the registered teachers, and is then
 * written inside its own savepoint. Each line ends as blank, refused, skipped or accepted, and the
 * shared report collects the outcome. The batch holds a reference to that report and must be
 * finished before the report is returned.
 */
#include "masterdata/TeacherImport.h"

#include "core/ui/ImportLines.h"

#include "core/Csv.h"
#include "core/MyProcLookups.h"
#include "core/OperationLog.h"
#include "core/Session.h"
#include "masterdata/MasterTables.h"
#include "platform/clock/Clock.h"
#include "platform/codepage/Cp1257.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QFile>

namespace kv::masterdata {

using kv::core::Record;

namespace {
// Unreadable text gives an invalid date and not an error. An empty field looks the same, so
// callers with an optional date also test the text itself.
QDate readDate(const QString& text)
{
    return kv::ui::ReadImportDate(text).value_or(QDate());
}

// The columns of the ten fields, in file order (for the width check).
const char* const kFieldColumns[] = {"PERS_KODS", "VARDS", "UZVARDS", "AKADEM_AMATS", "SAK_DAT",
                                     "BEIG_DAT", "BEIG_IEMESLS", "ZINGRADSGNOS", "ZINGRADSINOS", "DZIMS_DAT"};

QStringList fieldsOf(const QString& line)
{
    // split once; fields beyond the tenth are ignored
    QStringList fields = kv::core::CsvFields(line);
    // Short lines are padded with empty fields, so the fixed indices 0 to 9 can be used without a
    // test. A line with three fields gets seven empty ones and is later refused for its missing
    // hiring date.
    fields.resize(10);
    return fields;
}

// Why the line's texts cannot be stored as they are; empty when they can.
QString unstorable(const QStringList& fields)
{
    const QString why = kv::ui::UnstorableField(fields);
    if (!why.isEmpty())
        return why;
    for (int i = 0; i < fields.size(); ++i) {
        // The field index selects the column, so kFieldColumns must have an entry for each of the
        // ten fields, in the same order.
        const int width = tables::N_PASNIEDZEJS().width(QLatin1String(kFieldColumns[i]));
        // A width of 0 or less means no length test. The message counts fields from 1: a surname
        // that is too long has index 2 and is reported as field 3.
        if (width > 0 && fields[i].size() > width)
            return QStringLiteral("%1. lauks garāks par %2 zīmēm").arg(i + 1).arg(width);
    }
    return {};
}

// A teacher without a personal code registered already under the line's
// first name, surname and date of birth (a line without a code).
int knownTeacherWithoutCode(kv::db::Transaction& tr, const Record& r)
{
    // IS NOT DISTINCT FROM treats two NULLs as equal, so a line without a date of birth matches a
    // teacher who has none; a plain = would never match there. With no such teacher the result is
    // 0, because real keys are compared as greater than 0.
    return kv::db::Query::scalar(tr,
        QStringLiteral("SELECT FIRST 1 ISN FROM N_PASNIEDZEJS WHERE ISN <> 1 "
                       "AND (PERS_KODS IS NULL OR TRIM(PERS_KODS) = '') "
                       "AND VARDS = :VARDS AND UZVARDS = :UZVARDS AND DZIMS_DAT IS NOT DISTINCT FROM :DZIMS_DAT "
                       "ORDER BY ISN"),
        {{QStringLiteral("VARDS"), r.value(QStringLiteral("VARDS"))},
         {QStringLiteral("UZVARDS"), r.value(QStringLiteral("UZVARDS"))},
         {QStringLiteral("DZIMS_DAT"), r.value(QStringLiteral("DZIMS_DAT"))}})
        .toInt();
}

// Only a truly empty text becomes NULL; a field of blanks is kept as it is. That is why the query
// above also trims PERS_KODS before it compares.
QVariant textOrNull(const QString& s)
{
    return s.isEmpty() ? QVariant() : QVariant(s);
}
} // namespace

// Turns a line into a complete record. An empty record means refusal, and only then is the reason
// set; a successful record always has fields, so isEmpty() is enough to tell them apart.
Record ParseTeacherLine(const QString& line, QString* reason)
{
    const QStringList f = fieldsOf(line);
    const QString name = f[1], surname = f[2];
    if (name.trimmed().isEmpty() || surname.trimmed().isEmpty()) {
        *reason = QStringLiteral("Nav norādīts vārds vai uzvārds");
        return {};
    }
    // The hiring date is required, so an empty field is refused just like an unreadable one. For
    // the two dates below, an empty field is accepted and stored as NULL.
    const QDate hired = readDate(f[4]);
    if (!hired.isValid()) {
        *reason = QStringLiteral("Nav korekts pieņemšanas datums (5. lauks)");
        return {};
    }
    const QString leftText = f[5];
    const QDate left = readDate(leftText);
    if (!leftText.trimmed().isEmpty() && !left.isValid()) {
        *reason = QStringLiteral("Nav korekts atbrīvošanas datums (6. lauks)");
        return {};
    }
    const QString bornText = f[9];
    const QDate born = readDate(bornText);
    if (!bornText.trimmed().isEmpty() && !born.isValid()) {
        *reason = QStringLiteral("Nav korekts dzimšanas datums (10. lauks)");
        return {};
    }
    const int user = kv::core::MainFormDati().UserIsn;
    // The time is read once, so the created and changed stamps of a new teacher are identical.
    const QDateTime now = kv::clock::now();
    return Record{
        {QStringLiteral("PERS_KODS"), textOrNull(f[0])},
        {QStringLiteral("VARDS"), name},
        {QStringLiteral("UZVARDS"), surname},
        {QStringLiteral("AKADEM_AMATS"), textOrNull(f[3])},
        {QStringLiteral("SAK_DAT"), hired},
        {QStringLiteral("BEIG_DAT"), left.isValid() ? QVariant(left) : QVariant()},
        {QStringLiteral("BEIG_IEMESLS"), textOrNull(f[6])},
        {QStringLiteral("ZINGRADSGNOS"), textOrNull(f[7])},
        {QStringLiteral("ZINGRADSINOS"), textOrNull(f[8])},
        {QStringLiteral("DZIMS_DAT"), born.isValid() ? QVariant(born) : QVariant()},
        {QStringLiteral("ISUSER_NEW"), user},
        {QStringLiteral("ISUSER_EDIT"), user},
        {QStringLiteral("IEVDAT_NEW"), now},
        {QStringLiteral("IEVDAT_EDIT"), now},
    };
}

TeacherImportReport ImportTeachers(const QString& text, kv::ui::Progress& progress)
{
    return ImportTeacherLines(kv::ui::SplitImportLines(text), progress);
}

TeacherImportReport ImportTeacherLines(const QStringList& lines, kv::ui::Progress& progress)
{
    TeacherImportReport report;
    report.lines = int(lines.size());
    const kv::core::RecordStore store(tables::N_PASNIEDZEJS());
    // A commit every few hundred lines instead of one a line: a line still
    // lands whole or not at all (its savepoint), and a teacher counts as
    // imported only once committed.
    kv::ui::ImportBatch batch(kv::core::sessionConnection(), report);
    // The callback returns true after blank, refused and skipped lines, so one bad line does not
    // end the import.
    report.cancelled = !kv::ui::ForEachImportLine(lines, progress, [&](int number, const QString& line) {
        if (kv::ui::IsBlankImportLine(line)) {
            ++report.emptyLines;
            return true;
        }
        const QStringList fields = fieldsOf(line);
        QString reason = unstorable(fields);
        if (!reason.isEmpty()) {
            report.refuse(number, line, reason);
            return true;
        }
        // The reason is not acted on yet. The look-up by code comes first, so a line whose teacher
        // is already registered counts as skipped even if, say, its hiring date is unreadable.
        const Record r = ParseTeacherLine(line, &reason);
        int key = 0;
        try {
            // the look-ups see the teachers this file added before
            auto& tr = batch.transaction();
            // A code made of blanks counts as no code, which sends the line to the look-up by name
            // and date of birth.
            const bool withCode = !fields[0].trimmed().isEmpty();
            if (withCode && kv::core::FindIsnByCode(tr, fields[0], kv::core::CodeTeacherPersonal) > 0) {
                ++report.skipped;
                return true;
            }
            if (r.isEmpty()) {
                report.refuse(number, line, reason);
                return true;
            }
            if (!withCode && knownTeacherWithoutCode(tr, r) > 0) {
                ++report.skipped;
                return true;
            }
            kv::db::Savepoint unit(tr); // each line lands whole or not at all
            key = store.insert(tr, r);
            // The log entry is written under the same savepoint as the teacher, so if logging
            // throws, the inserted row is not kept either.
            kv::core::WriteOperationLog(tr, QStringLiteral("J"), r.value("VARDS").toString() + u' ' + r.value("UZVARDS").toString(),
                                        QStringLiteral("N_PASNIEDZEJS"), QDateTime(kv::clock::today(), QTime(0, 0)), key,
                                        QStringLiteral("No CSV"));
            unit.commit();
        } catch (const std::exception& e) {
            // An exception from the look-ups or the writing becomes a refusal of this line alone,
            // and the loop goes on.
            report.refuse(number, line, kv::ui::ImportWriteRefusal(e));
            return true;
        }
        // The line and its new key are handed to the batch, which does the counting, and its
        // answer decides whether the loop continues.
        return batch.acceptedRow(number, line, key);
    });
    // what was accepted before a cancel is kept, as the report says
    batch.finish();
    return report;
}

TeacherImportReport ImportTeachersFile(const QString& path, kv::ui::Progress& progress)
{
    QStringList lines;
    const TeacherImportReport read = kv::ui::ReadImportFile(path, &lines);
    // On a file error the report from reading is returned with its error text and no line is
    // imported. Otherwise that report is dropped and the import builds its own.
    if (!read.fileError.isEmpty())
        return read;
    return ImportTeacherLines(lines, progress);
}

kv::ui::ImportWording TeacherImportWording()
{
    kv::ui::ImportWording wording;
    wording.imported = QStringLiteral("Importēti pasniedzēji");
    wording.skipped = QStringLiteral("Jau reģistrēti (izlaisti)");
    wording.skippedAlways = true;
    return wording;
}

} // namespace kv::masterdata
