#include "teaching/GradeImport.h"

#include "core/Csv.h"
#include "core/MyProcLookups.h"
#include "core/OperationLog.h"
#include "core/Session.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <QHash>
#include <QRegularExpression>

namespace kv::teaching {

namespace {

using kv::db::Query;

// A study year as the semesters name it: "2024/2025", the second year the
// one after the first; a row with any other would never be listed.
bool isStudyYear(const QString& year)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]{4})/([0-9]{4})$"));
    const QRegularExpressionMatch m = form.match(year);
    return m.hasMatch() && m.captured(2).toInt() == m.captured(1).toInt() + 1;
}

std::optional<int> wholeNumber(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// A key looked up once per file: the same code on many lines is read once.
class Lookups {
public:
    explicit Lookups(kv::ui::ImportBatch& batch)
        : m_batch(batch)
    {
    }
    int byCode(const QString& code, int kind)
    {
        QHash<QString, int>& known = m_byCode[kind];
        const auto at = known.constFind(code);
        if (at != known.cend())
            return *at;
        // a personal code shared by several students is asked about once,
        // with the lines before it stored (nothing waits for the answer)
        const int key = kind == kv::core::CodeStudentPersonal ? kv::ui::ImportStudentKey(m_batch, code)
                                                              : kv::core::FindIsnByCode(m_batch.transaction(), code, kind);
        if (key < 0)
            return key; // the batch's commit failed: not remembered
        known.insert(code, key);
        return key;
    }
    bool semesterExists(int key)
    {
        const auto at = m_semesters.constFind(key);
        if (at != m_semesters.cend())
            return *at;
        const bool there = Query::scalar(m_batch.transaction(), QStringLiteral("SELECT COUNT(*) FROM N_SEMESTRI WHERE ISN = :ISN"),
                                         {{QStringLiteral("ISN"), key}}).toInt() > 0;
        m_semesters.insert(key, there);
        return there;
    }

private:
    kv::ui::ImportBatch& m_batch;
    QHash<int, QHash<QString, int>> m_byCode;
    QHash<int, bool> m_semesters;
};

} // namespace

kv::ui::ImportReport ImportGradeLines(const QStringList& lines, kv::ui::Progress& progress)
{
    kv::ui::ImportReport report;
    report.lines = int(lines.size());
    // A commit every few hundred lines instead of one a line: a line still
    // lands whole or not at all (its savepoint), and a grade counts as
    // imported only once committed.
    kv::ui::ImportBatch batch(kv::core::sessionConnection(), report);
    Lookups lookups(batch);
    const int user = kv::core::MainFormDati().UserIsn;
    const QDateTime now = kv::clock::now();
    const QDateTime today(kv::clock::today(), QTime(0, 0));
    report.cancelled = !kv::ui::ForEachImportLine(lines, progress, [&](int number, const QString& line) {
        if (kv::ui::IsBlankImportLine(line)) {
            ++report.emptyLines;
            return true;
        }
        if (line.count(u';') < 7) {
            report.refuse(number, line, QStringLiteral("rindā nav 8 lauku"));
            return true;
        }
        QStringList f;
        for (int n = 1; n <= 8; ++n)
            f << kv::core::CsvField(line, n, kv::core::CsvText).toString();
        const QString why = kv::ui::UnstorableField(f);
        if (!why.isEmpty()) {
            report.refuse(number, line, why);
            return true;
        }
        int key = 0;
        try {
            // codes are taken as they stand in the file (not trimmed)
            const int student = lookups.byCode(f[0], kv::core::CodeStudentPersonal);
            if (student < 0)
                return false; // the batch's commit failed: its lines are refused, the import stops
            if (student == 0) {
                report.refuse(number, line, QStringLiteral("nav studenta ar personas kodu \"%1\"").arg(f[0]));
                return true;
            }
            const int course = lookups.byCode(f[1], kv::core::CodeCourse);
            if (course <= 0) {
                report.refuse(number, line, QStringLiteral("nav studiju kursa ar kodu \"%1\"").arg(f[1]));
                return true;
            }
            const int teacher = lookups.byCode(f[2], kv::core::CodeTeacherPersonal);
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
            if (!semester || *semester <= 0 || !lookups.semesterExists(*semester)) {
                report.refuse(number, line, QStringLiteral("nav semestra ar atslēgu \"%1\"").arg(f[6]));
                return true;
            }
            const QString year = f[7].trimmed();
            if (!isStudyYear(year)) {
                report.refuse(number, line,
                              QStringLiteral("mācību gads \"%1\" nav formā gggg/gggg (divi secīgi gadi, piemēram, 2024/2025)")
                                  .arg(f[7]));
                return true;
            }
            auto& tr = batch.transaction();
            // the duplicate test sees the lines this file stored before
            if (Query::scalar(tr, QStringLiteral("SELECT COUNT(*) FROM O_ATZIMES WHERE ISSTUDENTS = :S AND ISSTUDKURSS = :K "
                                                 "AND ISSEMESTRIS = :SEM"),
                              {{QStringLiteral("S"), student}, {QStringLiteral("K"), course}, {QStringLiteral("SEM"), *semester}})
                    .toInt() > 0) {
                ++report.skipped;
                report.notes << kv::ui::ImportNote{number, QStringLiteral("izlaista: studentam jau ir vērtējums šajā kursā un semestrī")};
                return true;
            }
            kv::db::Savepoint unit(tr); // each line lands whole or not at all
            key = Query::insertReturningIsn(tr, QStringLiteral(
                "INSERT INTO O_ATZIMES (ISSTUDENTS, ISSTUDKURSS, ISPASNIEDZEJS, DATUMS, ATZIME, VEIDS, ISSEMESTRIS, MAC_GADS, "
                "ISUSER_NEW, IEVDAT_NEW) VALUES (:S, :K, :T, :D, :A, :V, :SEM, :G, :USR, :NOW) RETURNING ISN"),
                {{QStringLiteral("S"), student}, {QStringLiteral("K"), course}, {QStringLiteral("T"), teacher},
                 {QStringLiteral("D"), *date}, {QStringLiteral("A"), *mark}, {QStringLiteral("V"), *kind},
                 {QStringLiteral("SEM"), *semester}, {QStringLiteral("G"), year},
                 {QStringLiteral("USR"), user}, {QStringLiteral("NOW"), now}});
            kv::core::WriteOperationLog(tr, QStringLiteral("J"), {}, QStringLiteral("O_ATZIMES"), today, key,
                                        QStringLiteral("No CSV"));
            unit.commit();
        } catch (const std::exception& e) {
            report.refuse(number, line, kv::ui::ImportWriteRefusal(e));
            return true;
        }
        return batch.acceptedRow(number, line, key);
    });
    // what was accepted before a cancel is kept, as the report says
    batch.finish();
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

kv::ui::ImportWording GradeImportWording()
{
    kv::ui::ImportWording w;
    w.imported = QStringLiteral("Importēti vērtējumi");
    w.skipped = QStringLiteral("Izlaisti jau ievadītie vērtējumi");
    return w;
}

} // namespace kv::teaching
