#include "teaching/GradeImport.h"

#include "core/MyProcLookups.h"
#include "core/OperationLog.h"
#include "core/Session.h"
#include "core/ui/WriteFailure.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "teaching/GradeSheets.h"

#include <QHash>

namespace kv::teaching {

namespace {

using kv::db::Query;

std::optional<int> wholeNumber(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

} // namespace

kv::ui::ImportReport ImportGradeLines(const QStringList& lines, kv::ui::Progress& progress)
{
    kv::ui::ImportReport report;
    report.lines = int(lines.size());
    // a personal code shared by several students is asked about once
    QHash<QString, int> students;
    auto& session = kv::core::sessionTransaction();
    report.cancelled = !kv::ui::ForEachImportLine(lines, progress, [&](int number, const QString& line) {
        if (kv::ui::IsBlankImportLine(line)) {
            ++report.emptyLines;
            return true;
        }
        try {
            const QStringList f = line.split(u';');
            if (f.size() < 8) {
                report.refuse(number, line, QStringLiteral("rindā nav 8 lauku"));
                return true;
            }
            const QString why = kv::ui::UnstorableField(f);
            if (!why.isEmpty()) {
                report.refuse(number, line, why);
                return true;
            }
            if (!students.contains(f[0]))
                students.insert(f[0], kv::core::FindIsnByCode(session, f[0], kv::core::CodeStudentPersonal));
            const int student = students.value(f[0]);
            if (student <= 0) {
                report.refuse(number, line, QStringLiteral("nav studenta ar personas kodu \"%1\"").arg(f[0]));
                return true;
            }
            const int course = kv::core::FindIsnByCode(session, f[1], kv::core::CodeCourse);
            if (course <= 0) {
                report.refuse(number, line, QStringLiteral("nav studiju kursa ar kodu \"%1\"").arg(f[1]));
                return true;
            }
            const int teacher = kv::core::FindIsnByCode(session, f[2], kv::core::CodeTeacherPersonal);
            if (teacher <= 0) {
                report.refuse(number, line, QStringLiteral("nav docētāja ar personas kodu \"%1\"").arg(f[2]));
                return true;
            }
            const std::optional<QDate> date = kv::ui::ReadImportDate(f[3]);
            if (!date) {
                report.refuse(number, line, QStringLiteral("datums \"%1\" nav formā dd.mm.gggg").arg(f[3]));
                return true;
            }
            const std::optional<int> mark = wholeNumber(f[4]);
            if (!mark || *mark < 0 || *mark > 10) {
                report.refuse(number, line, QStringLiteral("atzīme \"%1\" nav vesels skaitlis no 0 līdz 10").arg(f[4]));
                return true;
            }
            const std::optional<int> kind = wholeNumber(f[5]);
            if (!kind || *kind < 0 || *kind > 4) {
                report.refuse(number, line, QStringLiteral("vērtējuma veids \"%1\" nav no 0 līdz 4").arg(f[5]));
                return true;
            }
            const std::optional<int> semester = wholeNumber(f[6]);
            if (!semester || *semester <= 0
                || Query::scalar(session, QStringLiteral("SELECT COUNT(*) FROM N_SEMESTRI WHERE ISN = :ISN"),
                                 {{QStringLiteral("ISN"), *semester}}).toInt() == 0) {
                report.refuse(number, line, QStringLiteral("nav semestra ar atslēgu \"%1\"").arg(f[6]));
                return true;
            }
            const QString year = f[7].trimmed();
            if (year.isEmpty() || year.size() > 9) {
                report.refuse(number, line, QStringLiteral("mācību gads \"%1\" nav formā gggg/gggg").arg(f[7]));
                return true;
            }
            kv::db::UnitOfWork unit(kv::core::sessionConnection());
            auto& tr = unit.transaction();
            if (Query::scalar(tr, QStringLiteral("SELECT COUNT(*) FROM O_ATZIMES WHERE ISSTUDENTS = :S AND ISSTUDKURSS = :K "
                                                 "AND ISSEMESTRIS = :SEM"),
                              {{QStringLiteral("S"), student}, {QStringLiteral("K"), course}, {QStringLiteral("SEM"), *semester}})
                    .toInt() > 0) {
                ++report.skipped;
                report.notes << kv::ui::ImportNote{number, QStringLiteral("izlaista: studentam jau ir vērtējums šajā kursā un semestrī")};
                return true;
            }
            const int key = Query::insertReturningIsn(tr, QStringLiteral(
                "INSERT INTO O_ATZIMES (ISSTUDENTS, ISSTUDKURSS, ISPASNIEDZEJS, DATUMS, ATZIME, VEIDS, ISSEMESTRIS, MAC_GADS, "
                "ISUSER_NEW, IEVDAT_NEW) VALUES (:S, :K, :T, :D, :A, :V, :SEM, :G, :USR, :NOW) RETURNING ISN"),
                {{QStringLiteral("S"), student}, {QStringLiteral("K"), course}, {QStringLiteral("T"), teacher},
                 {QStringLiteral("D"), *date}, {QStringLiteral("A"), *mark}, {QStringLiteral("V"), *kind},
                 {QStringLiteral("SEM"), *semester}, {QStringLiteral("G"), year},
                 {QStringLiteral("USR"), kv::core::MainFormDati().UserIsn}, {QStringLiteral("NOW"), kv::clock::now()}});
            kv::core::WriteOperationLog(tr, QStringLiteral("J"), {}, QStringLiteral("O_ATZIMES"),
                                        QDateTime(kv::clock::today(), QTime(0, 0)), key, QStringLiteral("No CSV"));
            unit.commit();
            ++report.imported;
            report.keys << key;
        } catch (const kv::db::DbError& e) {
            // a lock conflict is another workstation writing, not a fault of the line
            report.refuse(number, line, e.isLockConflict()
                                            ? kv::ui::WriteFailureText(kv::ui::WriteAction::Save, kv::ui::DescribeFailure(e))
                                                  .replace(u'\n', u' ')
                                            : QStringLiteral("Kaut kas nav kārtībā !!! ") + e.serverText());
        }
        return true;
    });
    return report;
}

kv::ui::ImportReport ImportGradeFile(const QString& path, kv::ui::Progress& progress)
{
    QStringList lines;
    kv::ui::ImportReport read = kv::ui::ReadImportFile(path, &lines);
    if (!read.fileError.isEmpty())
        return read;
    return ImportGradeLines(lines, progress);
}

QString GradeImportText(const kv::ui::ImportReport& report)
{
    kv::ui::ImportWording w;
    w.imported = QStringLiteral("Importēti vērtējumi");
    w.skipped = QStringLiteral("Izlaisti jau ievadītie vērtējumi");
    QString text = kv::ui::ImportSummary(report, w);
    const QString details = kv::ui::ImportDetails(report);
    if (!details.isEmpty())
        text += QStringLiteral("\n\n") + details;
    return text;
}

} // namespace kv::teaching
