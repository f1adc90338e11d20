// Timing of the set-based state-report counts on a generated college against
// the raw select of the students they read.
// Run by hand: kolvara_statereport_bench [--students N]

#include "CollegeGenerator.h"

#include "affairs/OrderKinds.h"
#include "core/Placeholders.h"
#include "core/Schema.h"
#include "core/Session.h"
#include "platform/db/Query.h"
#include "statereports/Koledza2.h"
#include "statereports/ProgrammeTables.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <cstdio>
#include <functional>

namespace {

using kv::db::Query;

} // namespace

// Fills a new college database, completes the columns the reports depend on, then measures the raw
// select, the programme table and the college report in that order. The raw time comes first
// because both report ratios divide by it. A database error ends the program with exit code 1.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser cli;
    cli.addHelpOption();
    cli.addOption({"students", "Students of the generated college.", "n", "12000"});
    cli.process(app);

    kv::bench::BenchFolder dir;
    const QString dbPath = dir.filePath(QStringLiteral("college.fdb"));
    try {
        kv::bench::OpenNewCollegeDatabase(dbPath);
        auto& s = kv::core::MainFormDati();
        kv::bench::CollegeSize size;
        size.students = cli.value("students").toInt();
        const kv::bench::College college = kv::bench::GenerateCollege(size);
        {
            // the report columns the generator leaves empty: financing and study mode
            kv::db::UnitOfWork unit(kv::core::sessionConnection());
            // The remainder is 0 or 1, which splits the students about evenly: ISN 17 gets 1, ISN
            // 18 gets 0. Values already present are kept.
            Query::execute(unit.transaction(), QStringLiteral("UPDATE N_STUDENTS SET STUDIJU_FINANSEJUMS = MOD(ISN, 2) "
                                                              "WHERE STUDIJU_FINANSEJUMS IS NULL"));
            // A programme that has a code keeps it; one without gets 41 followed by its key, so
            // ISN 12 becomes 4112. The condition looks at STUD_LAIKS alone.
            Query::execute(unit.transaction(), QStringLiteral("UPDATE N_STUDPROGR SET STUD_LAIKS = MOD(ISN, 2), "
                                                              "KODS = COALESCE(KODS, '41' || ISN) WHERE STUD_LAIKS IS NULL"));
            // Committed before the first measurement, so the select and the reports read the
            // filled columns.
            unit.commit();
        }
        auto& tr = kv::core::sessionTransaction();
        const int year = QDate::currentDate().year();
        // The three measurements follow one another instead of taking turns, so a change in the
        // machine's load can fall on one of them alone.
        const double raw = kv::bench::BestOf(3, [&] {
            Query::select(tr, QStringLiteral("SELECT S.ISN, S.ISSTUDPROGR, S.KURSS, S.GRUPA, S.IMATRIK_NR, S.EKSMATRIK_NR, "
                                             "S.IMATRIK_DAT, S.EKSMATRIK_DAT, S.ARZEMNIEKS, S.DZIMUMS, S.KOPMITNE, "
                                             "S.STUDIJU_FINANSEJUMS, P.KODS, P.STUD_LAIKS FROM N_STUDENTS S "
                                             "JOIN N_STUDPROGR P ON P.ISN = S.ISSTUDPROGR"));
        });
        kv::statereports::ProgrammeTable t1;
        const double table1 = kv::bench::BestOf(3, [&] {
            // Only the table for mode 0 is kept, so the row count printed later is that mode's,
            // while the time covers both calls.
            t1 = kv::statereports::StudentsByProgramme(tr, 0, year);
            kv::statereports::StudentsByProgramme(tr, 1, year);
        });
        // Runs from the first to the last day of the current calendar year, so the figures may
        // change with the year in which the bench is run.
        const kv::statereports::Koledza2Request rq{QDate(year, 1, 1), QDate(year, 12, 31), 0};
        int groups = 0;
        const double k2 = kv::bench::BestOf(3, [&] {
            groups = static_cast<int>(kv::statereports::Koledza2Groups(tr, rq).size());
            // The result is dropped; the call is here for its share of the time.
            kv::statereports::Koledza2MovementCounts(tr, rq);
        });
        std::printf("college: %d students, %d order lines\n", college.students, college.orderLines);
        std::printf("raw select of the students read           %8.3f s\n", raw);
        // Two table builds are set against one raw select: 0.2 s raw and 0.3 s for both modes
        // print as 1.5.
        std::printf("table 1, both study modes                  %8.3f s   ratio %5.1f  (%d rows)\n", table1, table1 / raw,
                    int(t1.rows.size()));
        std::printf("college report, both sections              %8.3f s   ratio %5.1f  (%d groups)\n", k2, k2 / raw, groups);
        s.STUDENTS_DB.close();
    } catch (const kv::db::DbError& e) {
        std::fprintf(stderr, "database error: %s\n", qUtf8Printable(e.serverText()));
        return 1;
    }
    return 0;
}
