// Timing of the rating workbook of one year on a generated college (every
// programme) against the raw select of the same grade rows in the same run.
// Run by hand: kolvara_rating_bench [--students N]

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
        const QString year = QStringLiteral("2024/2025");

        // raw: the same grade rows, joined and fetched, nothing computed
        int rawRows = 0;
        const double raw = kv::bench::BestOf(3, [&] {
            const kv::db::RowSet rs = Query::select(kv::core::sessionTransaction(),
                QStringLiteral("SELECT s.ISSTUDPROGR, s.KURSS, s.ISN, s.VARDS, s.UZVARDS, s.STUDAPL_NR, s.GRUPA, a.ISSTUDKURSS, "
                               "m.SEMESTRIS, m.DATUMS_LIDZ, a.DATUMS, a.ATZIME, a.KREDITPUNKTI, a.IRTERMINA, k.KREDITPUNKTI "
                               "FROM O_ATZIMES a JOIN N_STUDENTS s ON s.ISN = a.ISSTUDENTS JOIN N_STUDPROGR p ON p.ISN = s.ISSTUDPROGR "
                               "JOIN N_STUDKURSS k ON k.ISN = a.ISSTUDKURSS JOIN N_SEMESTRI m ON m.ISN = a.ISSEMESTRIS WHERE ") +
                    kv::teaching::ActiveStudentSql() +
                    QStringLiteral(" AND COALESCE(s.STUDIJU_VEIDS, 0) = 0 AND COALESCE(s.STUDIJU_FORMA, 0) = 0 "
                                   "AND (a.MAC_GADS = :G OR a.TERM_MAC_GADS = :G) AND COALESCE(a.VEIDS, 0) <> 3"),
                {{QStringLiteral("G"), year}});
            rawRows = rs.size();
        });
        int sheets = 0;
        const double computed = kv::bench::BestOf(3, [&] { sheets = int(kv::teaching::Rating(kv::core::sessionTransaction(), year).sheets.size()); });
        QString error;
        const double written = kv::bench::BestOf(3, [&] {
            error = kv::teaching::WriteRatingWorkbook(kv::teaching::Rating(kv::core::sessionTransaction(), year),
                                                      dir.filePath(QStringLiteral("Reitings.xlsx")));
        });
        if (!error.isEmpty()) {
            std::fprintf(stderr, "workbook not written: %s\n", qUtf8Printable(error));
            return 1;
        }
        std::printf("college: %d students, %d grade rows; %d rating rows on %d sheets\n", college.students, college.grades,
                    rawRows, sheets);
        std::printf("raw select of the rating rows            %9.3f s\n", raw);
        std::printf("rating computed (two statements)         %9.3f s   ratio %5.2f\n", computed, computed / raw);
        std::printf("rating computed and workbook written     %9.3f s   ratio %5.2f\n", written, written / raw);
        s.STUDENTS_DB.close();
    } catch (const kv::db::DbError& e) {
        std::fprintf(stderr, "database error: %s\n", qUtf8Printable(e.serverText()));
        return 1;
    }
    return 0;
}
