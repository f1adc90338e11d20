// Timing of the summary balance of every student of a generated college
// with one year of invoices and payments against the raw select of the same
// rows (fetched, not summed).
// Run by hand: kolvara_summary_bench [--students N]

#include "CollegeGenerator.h"

#include "affairs/OrderKinds.h"
#include "core/Placeholders.h"
#include "core/Schema.h"
#include "core/Session.h"
#include "finance/Money.h"
#include "finance/SummaryBalance.h"
#include "core/MyProcStatus.h"
#include "platform/db/Query.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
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
    const int studentCount = cli.value("students").toInt();

    kv::bench::BenchFolder dir;
    const QString dbPath = dir.filePath(QStringLiteral("college.fdb"));
    try {
        kv::bench::OpenNewCollegeDatabase(dbPath);
        auto& s = kv::core::MainFormDati();
        kv::bench::CollegeSize size;
        size.students = studentCount;
        const kv::bench::College college = kv::bench::GenerateCollege(size);

        // a year: an invoice of 121 (21 % VAT) every month for everyone, paid
        // by bank in the same month by two students of three
        {
            kv::db::UnitOfWork unit(kv::core::sessionConnection());
            kv::db::Transaction& t = unit.transaction();
            for (int m = 1; m <= 12; ++m) {
                const QVariantMap p{{QStringLiteral("D"), QDate(2025, m, 5)}, {QStringLiteral("M"), m}};
                Query::execute(t, QStringLiteral("INSERT INTO O_PAVOUT_HD (ISSTUDENTS, DATUMS, NUMURS, STUD_GRAMATV) "
                                                 "SELECT ISN, :D, 'B' || :M || '-' || ISN, 0 FROM N_STUDENTS WHERE ISN >= 10"),
                               p);
                Query::execute(t, QStringLiteral("INSERT INTO O_APMAKS_HD (ISSTUDENTS, DATUMS, NUMURS, APMAKSVEIDS, SUMMA, "
                                                 "PARPALIKUMS, STUD_GRAMATV) SELECT ISN, :D, 'M' || :M, 0, 0, 121, 0 "
                                                 "FROM N_STUDENTS WHERE ISN >= 10 AND MOD(ISN, 3) > 0"),
                               p);
            }
            Query::execute(t, QStringLiteral("INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, CENA, DAUDZUMS, NODOKLIS, ATLAIDE) "
                                             "SELECT ISN, 100, 1, 21, 0 FROM O_PAVOUT_HD"));
            unit.commit();
        }
        const QDate from(2025, 7, 1), to(2025, 12, 31);
        int rawRows = 0;
        const double raw = kv::bench::Seconds([&] {
            const kv::db::RowSet a = kv::db::Query::select(
                kv::core::sessionTransaction(),
                QStringLiteral("SELECT ISSTUDENTS, DATUMS, KOPSUMMA, PVNSUMMA, BEZPVNSUMMA FROM O_PAVOUT_HD "
                               "WHERE DATUMS <= :D"), {{QStringLiteral("D"), to}});
            const kv::db::RowSet b = kv::db::Query::select(
                kv::core::sessionTransaction(),
                QStringLiteral("SELECT ISSTUDENTS, DATUMS, SUMMA, PARPALIKUMS, APMAKSVEIDS FROM O_APMAKS_HD "
                               "WHERE DATUMS <= :D"), {{QStringLiteral("D"), to}});
            rawRows = a.size() + b.size();
        });
        kv::finance::SummaryBalance sum;
        const double run = kv::bench::Seconds([&] {
            sum = kv::finance::BuildSummaryBalance(kv::core::sessionTransaction(), from, to, 0, {},
                                                   kv::core::StatusAll, false);
        });
        std::printf("college: %d students; %d invoice and payment rows, %d balance lines\n", college.students, rawRows,
                    int(sum.lines.size()));
        std::printf("raw select of the same rows              %9.3f s\n", raw);
        std::printf("summary balance (one grouped statement)  %9.3f s   ratio %5.1f\n", run, run / raw);
        s.STUDENTS_DB.close();
    } catch (const kv::db::DbError& e) {
        std::fprintf(stderr, "database error: %s\n", qUtf8Printable(e.serverText()));
        return 1;
    }
    return 0;
}
