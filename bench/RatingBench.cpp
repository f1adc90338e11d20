// Timing of the rating workbook of one year on a generated college (every
// programme) against the raw select of the same grade rows in the same run:
// the raw select, the computed rating and the rating written as a workbook
// take turns, best of several.
// Run by hand: kolvara_rating_bench [--students N] [--runs N]

#include "CollegeGenerator.h"

#include "affairs/OrderKinds.h"
#include "core/Placeholders.h"
#include "core/Schema.h"
#include "core/Session.h"
#include "platform/db/Query.h"
#include "teaching/GradeSheets.h"
#include "teaching/GradeWorkbooks.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

using kv::db::Query;

} // namespace

// Builds a throwaway college database, then lets each run time the three contestants once and
// keeps the least time of each. The raw select sets the scale: every printed ratio divides by it,
// so results can be compared between machines of different speed. A workbook error or a database
// error ends the program with exit code 1.
int main(int argc, char** argv)
{
    // Has to be set before the application object is constructed, because Qt picks its platform
    // plugin there; with offscreen the bench runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser cli;
    cli.addHelpOption();
    cli.addOption({"students", "Students of the generated college.", "n", "12000"});
    cli.addOption({"runs", "Runs of the raw select, the computation and the workbook, taking turns.", "n", "5"});
    cli.process(app);
    // Text that is no number converts to 0, so the lower bound turns it, like 0 or a negative
    // count, into one run. Without any run the best times would stay at their starting value.
    const int runs = std::max(1, cli.value("runs").toInt());

    kv::bench::BenchFolder dir;
    const QString dbPath = dir.filePath(QStringLiteral("college.fdb"));
    try {
        kv::bench::OpenNewCollegeDatabase(dbPath);
        auto& s = kv::core::MainFormDati();
        kv::bench::CollegeSize size;
        size.students = cli.value("students").toInt();
        const kv::bench::College college = kv::bench::GenerateCollege(size);
        const QString year = QStringLiteral("2024/2025");

        // raw: the same grade rows, joined and fetched, nothing computed
        auto rawSelect = [&] {
            // COALESCE keeps rows whose column is NULL: a grade with no VEIDS counts as 0 and
            // passes the test against 3, where a bare comparison would drop it. Either year column
            // may match, and both read the one bound value G.
            const kv::db::RowSet rs = Query::select(kv::core::sessionTransaction(),
                QStringLiteral("SELECT s.ISSTUDPROGR, s.KURSS, s.ISN, s.VARDS, s.UZVARDS, s.STUDAPL_NR, s.GRUPA, a.ISSTUDKURSS, "
                               "m.SEMESTRIS, m.DATUMS_LIDZ, a.DATUMS, a.ATZIME, a.KREDITPUNKTI, a.IRTERMINA, k.KREDITPUNKTI "
                               "FROM O_ATZIMES a JOIN N_STUDENTS s ON s.ISN = a.ISSTUDENTS JOIN N_STUDPROGR p ON p.ISN = s.ISSTUDPROGR "
                               "JOIN N_STUDKURSS k ON k.ISN = a.ISSTUDKURSS JOIN N_SEMESTRI m ON m.ISN = a.ISSEMESTRIS WHERE ") +
                    kv::teaching::ActiveStudentSql() +
                    QStringLiteral(" AND COALESCE(s.STUDIJU_VEIDS, 0) = 0 AND COALESCE(s.STUDIJU_FORMA, 0) = 0 "
                                   "AND (a.MAC_GADS = :G OR a.TERM_MAC_GADS = :G) AND COALESCE(a.VEIDS, 0) <> 3"),
                {{QStringLiteral("G"), year}});
            return rs.size();
        };
        int rawRows = 0, sheets = 0, students = 0;
        QString error;
        // Larger than any real timing, so the first run always replaces it.
        double raw = 1e100, computed = 1e100, written = 1e100;
        // the three take turns, so a busy moment of the machine falls on each alike
        for (int run = 1; run <= runs; ++run) {
            const double r = kv::bench::Seconds([&] { rawRows = rawSelect(); });
            const double c = kv::bench::Seconds([&] {
                const kv::teaching::RatingBook book = kv::teaching::Rating(kv::core::sessionTransaction(), year);
                sheets = int(book.sheets.size());
                // The lambda runs once per run, so the count starts over; otherwise five runs over
                // 900 students would report 4500.
                students = 0;
                for (const kv::teaching::RatingSheet& sh : book.sheets)
                    students += int(sh.students.size());
            });
            const double w = kv::bench::Seconds([&] {
                // The rating is computed again inside this timing, so the written figure covers
                // computing plus writing. With 0.5 s raw, 1.0 s computed and 1.5 s written, the
                // ratios are 2.00 and 3.00, and writing alone took about 0.5 s.
                error = kv::teaching::WriteRatingWorkbook(kv::teaching::Rating(kv::core::sessionTransaction(), year),
                                                          dir.filePath(QStringLiteral("Reitings.xlsx")));
            });
            // An empty string means the workbook was written; the test stands outside the timed
            // lambda.
            if (!error.isEmpty()) {
                std::fprintf(stderr, "workbook not written: %s\n", qUtf8Printable(error));
                return 1;
            }
            std::printf("run %d: raw select %7.3f s   computed %7.3f s (ratio %5.2f)   written %7.3f s (ratio %5.2f)\n", run, r, c,
                        c / r, w, w / r);
            // Shows each run's line at once even when the output goes to a pipe or a file.
            std::fflush(stdout);
            raw = std::min(raw, r);
            computed = std::min(computed, c);
            written = std::min(written, w);
        }
        std::printf("college: %d students, %d grade rows; %d rating rows, %d students on %d sheets\n", college.students,
                    college.grades, rawRows, students, sheets);
        std::printf("raw select of the rating rows            %9.3f s\n", raw);
        // Divides best by best, which may come from different runs, so this ratio need not equal
        // one printed above.
        std::printf("rating computed                          %9.3f s   ratio %5.2f   (best of %d)\n", computed, computed / raw, runs);
        std::printf("rating computed and workbook written     %9.3f s   ratio %5.2f   (best of %d)\n", written, written / raw, runs);
        s.STUDENTS_DB.close();
    } catch (const kv::db::DbError& e) {
        std::fprintf(stderr, "database error: %s\n", qUtf8Printable(e.serverText()));
        return 1;
    }
    kv::bench::PrintPeakMemory();
    return 0;
}
