#include "masterdata/TeacherImport.h"

#include "core/ui/ImportLines.h"

#include "core/MyProcLookups.h"
#include "core/MyProcStrings.h"
#include "core/OperationLog.h"
#include "core/Session.h"
#include "masterdata/MasterTables.h"
#include "platform/clock/Clock.h"
#include "platform/codepage/Cp1257.h"
#include "platform/db/Query.h"

#include <QFile>

namespace kv::masterdata {

using kv::core::Record;

namespace {
QString field(const QString& line, int n)
{
    return kv::core::CsvField(line, n, kv::core::CsvText).toString();
}

QDate readDate(const QString& text)
{
    const QString t = text.trimmed();
    QDate d = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("d.M.yyyy"));
    return d;
}

QVariant textOrNull(const QString& s)
{
    return s.isEmpty() ? QVariant() : QVariant(s);
}
} // namespace

Record ParseTeacherLine(const QString& line, QString* reason)
{
    const QString name = field(line, 2), surname = field(line, 3);
    if (name.trimmed().isEmpty() || surname.trimmed().isEmpty()) {
        *reason = QStringLiteral("Nav norādīts vārds vai uzvārds");
        return {};
    }
    const QDate hired = readDate(field(line, 5));
    if (!hired.isValid()) {
        *reason = QStringLiteral("Nav korekts pieņemšanas datums (5. lauks)");
        return {};
    }
    const QString leftText = field(line, 6);
    const QDate left = readDate(leftText);
    if (!leftText.trimmed().isEmpty() && !left.isValid()) {
        *reason = QStringLiteral("Nav korekts atbrīvošanas datums (6. lauks)");
        return {};
    }
    const QString bornText = field(line, 10);
    const QDate born = readDate(bornText);
    if (!bornText.trimmed().isEmpty() && !born.isValid()) {
        *reason = QStringLiteral("Nav korekts dzimšanas datums (10. lauks)");
        return {};
    }
    const int user = kv::core::MainFormDati().UserIsn;
    const QDateTime now = kv::clock::now();
    return Record{
        {QStringLiteral("PERS_KODS"), textOrNull(field(line, 1))},
        {QStringLiteral("VARDS"), name},
        {QStringLiteral("UZVARDS"), surname},
        {QStringLiteral("AKADEM_AMATS"), textOrNull(field(line, 4))},
        {QStringLiteral("SAK_DAT"), hired},
        {QStringLiteral("BEIG_DAT"), left.isValid() ? QVariant(left) : QVariant()},
        {QStringLiteral("BEIG_IEMESLS"), textOrNull(field(line, 7))},
        {QStringLiteral("ZINGRADSGNOS"), textOrNull(field(line, 8))},
        {QStringLiteral("ZINGRADSINOS"), textOrNull(field(line, 9))},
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
    const kv::core::RecordStore store(tables::N_PASNIEDZEJS());
    report.cancelled = !kv::ui::ForEachImportLine(lines, progress, [&](int number, const QString& line) {
        if (line.trimmed().isEmpty())
            return true;
        auto refuse = [&](const QString& reason) { report.refused << ImportRefusal{number, line.left(30), reason}; };
        try {
            if (kv::core::FindIsnByCode(field(line, 1), kv::core::CodeTeacherPersonal) > 0) {
                ++report.known;
                return true;
            }
            QString reason;
            const Record r = ParseTeacherLine(line, &reason);
            if (r.isEmpty()) {
                refuse(reason);
                return true;
            }
            // each line lands whole or not at all
            kv::db::UnitOfWork unit(kv::core::sessionTransaction());
            const int key = store.insert(r);
            kv::core::WriteOperationLog(QStringLiteral("J"), r.value("VARDS").toString() + u' ' + r.value("UZVARDS").toString(),
                                        QStringLiteral("N_PASNIEDZEJS"), QDateTime(kv::clock::today(), QTime(0, 0)), key,
                                        QStringLiteral("No CSV"));
            unit.commit();
            ++report.imported;
        } catch (const kv::db::DbError& e) {
            refuse(e.serverText());
        }
        return true;
    });
    return report;
}

TeacherImportReport ImportTeachersFile(const QString& path, kv::ui::Progress& progress)
{
    QString error;
    const QStringList lines = kv::ui::ReadImportLines(path, &error);
    if (!error.isEmpty()) {
        TeacherImportReport r;
        r.refused << ImportRefusal{0, path, QStringLiteral("Failu neizdevās atvērt: ") + error};
        return r;
    }
    return ImportTeacherLines(lines, progress);
}

QString TeacherImportReport::text() const
{
    QString t = QStringLiteral("Importēti pasniedzēji: %1\nJau reģistrēti (izlaisti): %2").arg(imported).arg(known);
    if (cancelled)
        t += QStringLiteral("\nImports pārtraukts.");
    if (!refused.isEmpty()) {
        t += QStringLiteral("\n\nKaut kas nav kārtībā !!!\nNeimportētās rindas: %1").arg(refused.size());
        for (const ImportRefusal& r : refused)
            t += QStringLiteral("\n%1. rinda: %2\n    %3").arg(r.line).arg(r.start, r.reason);
    }
    return t;
}

} // namespace kv::masterdata
