// Timing of the diploma supplements' data sets for the students of the
// largest group of a generated college, per document: as they were read
// (each document reading its group's marks through the inner join that
// scanned the grades table), each document reading its group's marks
// through the group's students, and a run that reads each group once.
// Every way must give the same shares; the bench says when they differ.
// Run by hand: kolvara_supplement_bench [--students N] [--college PATH] [--before N]
// (--college: a generated college, e.g. kolvara_summary_bench's, copied
// and read; without it one is generated.)

#include "CollegeGenerator.h"

#include "affairs/StudentDocuments.h"
#include "core/Session.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>

namespace {

using kv::db::Query;

// The group's marks as they were read before: the grades table first.
std::array<double, 10> innerJoinShares(kv::db::Transaction& tr, int programmeIsn, int course, const QString& group)
{
    const kv::db::RowSet rs = Query::select(tr, QStringLiteral(
        "SELECT O_ATZIMES.ATZIME, COUNT(*) FROM O_ATZIMES "
        "JOIN N_STUDENTS ON N_STUDENTS.ISN = O_ATZIMES.ISSTUDENTS "
        "JOIN N_STUDKURSS ON N_STUDKURSS.ISN = O_ATZIMES.ISSTUDKURSS "
        "WHERE O_ATZIMES.VEIDS IN (0, 1, 2) AND O_ATZIMES.ATZIME BETWEEN 1 AND 10 "
        "AND N_STUDENTS.ISSTUDPROGR = :ISSTUDPROGR AND N_STUDENTS.KURSS = :KURSS AND N_STUDENTS.GRUPA = :GRUPA "
        "AND (N_STUDKURSS.NAVUZDIPLOMA IS NULL OR N_STUDKURSS.NAVUZDIPLOMA = 'F') "
        "GROUP BY O_ATZIMES.ATZIME"),
        {{QStringLiteral("ISSTUDPROGR"), programmeIsn}, {QStringLiteral("KURSS"), course},
         {QStringLiteral("GRUPA"), group}});
    return kv::affairs::MarkShares(rs);
}

QStringList sharesOf(const kv::db::RowSet& rs)
{
    QStringList out;
    for (int k = 1; k <= 10; ++k)
        out << rs.rows.value(0).value(rs.columns.indexOf(QStringLiteral("Proc_%1").arg(k))).toString();
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser cli;
    cli.addHelpOption();
    cli.addOption({"students", "Students of the generated college.", "n", "20000"});
    cli.addOption({"college", "A generated college to copy and read instead of generating one.", "path"});
    cli.addOption({"before", "Documents timed the former way (slow).", "n", "20"});
    cli.process(app);

    kv::bench::BenchFolder dir;
    const QString dbPath = dir.filePath(QStringLiteral("college.fdb"));
    try {
        const QString kept = cli.value("college");
        if (!kept.isEmpty()) {
            if (!kv::bench::OpenKeptCollegeDatabase(kept, dbPath)) {
                std::fprintf(stderr, "cannot copy %s\n", qUtf8Printable(kept));
                return 1;
            }
        } else {
            kv::bench::OpenNewCollegeDatabase(dbPath);
            kv::bench::CollegeSize size;
            size.students = cli.value("students").toInt();
            kv::bench::GenerateCollege(size);
            kv::bench::CommitBatch();
        }
        kv::db::Transaction& tr = kv::core::sessionTransaction();
        const kv::db::RowSet largest = Query::select(tr, QStringLiteral(
            "SELECT FIRST 1 ISSTUDPROGR, KURSS, GRUPA, COUNT(*) FROM N_STUDENTS WHERE GRUPA IS NOT NULL "
            "GROUP BY 1, 2, 3 ORDER BY 4 DESC"));
        if (largest.isEmpty()) {
            std::fprintf(stderr, "the college has no group\n");
            return 1;
        }
        QList<int> keys;
        for (const QVariantList& r : Query::select(tr, QStringLiteral(
                 "SELECT ISN FROM N_STUDENTS WHERE ISSTUDPROGR = :P AND KURSS = :K AND GRUPA = :G ORDER BY ISN"),
                 {{QStringLiteral("P"), largest.rows[0][0]}, {QStringLiteral("K"), largest.rows[0][1]},
                  {QStringLiteral("G"), largest.rows[0][2]}}).rows)
            keys << r[0].toInt();
        const int grades = Query::scalar(tr, QStringLiteral("SELECT COUNT(*) FROM O_ATZIMES")).toInt();
        const QList<int> beforeKeys = keys.mid(0, std::max(1, cli.value("before").toInt()));

        QList<QStringList> shares;
        int differ = 0;
        // as it was: every document reads its group's marks the former way
        const double before = kv::bench::Seconds([&] {
            for (const int key : beforeKeys) {
                kv::affairs::GroupMarkCache alone(innerJoinShares);
                shares << sharesOf(kv::affairs::SupplementRows(tr, key, kv::affairs::SupplementLanguage::Latvian, &alone));
            }
        }) / beforeKeys.size();
        // each document reading its group's marks along the index
        int i = 0;
        const double eachReads = kv::bench::Seconds([&] {
            for (const int key : keys) {
                const QStringList got = sharesOf(kv::affairs::SupplementRows(tr, key, kv::affairs::SupplementLanguage::Latvian));
                differ += i < shares.size() && got != shares[i];
                ++i;
            }
        }) / keys.size();
        // one run: the group read once
        i = 0;
        kv::affairs::GroupMarkCache groups;
        const double run = kv::bench::Seconds([&] {
            for (const int key : keys) {
                const QStringList got =
                    sharesOf(kv::affairs::SupplementRows(tr, key, kv::affairs::SupplementLanguage::Latvian, &groups));
                differ += i < shares.size() && got != shares[i];
                ++i;
            }
        }) / keys.size();

        std::printf("college: %d grade rows; group %s of %lld students\n", grades,
                    qUtf8Printable(largest.rows[0][2].toString()), qint64(keys.size()));
        std::printf("as it was (grades table read per document)   %9.4f s a document   (%lld documents)\n", before,
                    qint64(beforeKeys.size()));
        std::printf("each document reads its group by index       %9.4f s a document   ratio %6.1f\n", eachReads,
                    before / eachReads);
        std::printf("one run, each group read once                %9.4f s a document   ratio %6.1f\n", run,
                    before / run);
        std::printf("20,000 supplements: as it was %.0f min, now %.1f min\n", before * 20000 / 60, run * 20000 / 60);
        if (differ > 0) {
            std::printf("SHARES DIFFER in %d documents\n", differ);
            return 1;
        }
        kv::core::MainFormDati().STUDENTS_DB.close();
    } catch (const kv::db::DbError& e) {
        std::fprintf(stderr, "database error: %s\n", qUtf8Printable(e.serverText()));
        return 1;
    }
    kv::bench::PrintPeakMemory();
    return 0;
}
