// Timing of the summary balance of every student of a generated college
// with one year of invoices and payments against the raw select of the same
// rows (fetched, not summed), and the same balance with every student
// ticked in the student list (the keys go through the statement's key table)
// against it unticked. They take turns, best of five each, so a change in
// the machine's load falls on all. Then "Summas par studentiem" over the
// year and the debt CSV of its second half, every student, best of
// --report-runs each (0 leaves them out).
// Run by hand: kolvara_summary_bench [--students N] [--status S] [--college PATH] [--report-runs R]
// (--college keeps the generated college, documents included, at PATH and
// later runs start from a copy of it.)

#include "CollegeGenerator.h"

#include "core/MyProcStatus.h"
#include "core/Session.h"
#include "finance/DebtCsv.h"
#include "finance/FinanceSums.h"
#include "finance/SummaryBalance.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>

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
    cli.addOption({"status", "The student list's status: 0 active, 1 exmatriculated, 2 on leave, 3 all.", "s", "3"});
    cli.addOption({"college", "A generated college kept for later runs: copied when it exists, else generated and "
                              "saved there.", "path"});
    cli.addOption({"report-runs", "Runs of the sums and the debt CSV, the best one told (0: none).", "r", "3"});
    cli.process(app);
    const int studentCount = cli.value("students").toInt();
    const int status = cli.value("status").toInt();

    kv::bench::BenchFolder dir;
    const QString dbPath = dir.filePath(QStringLiteral("college.fdb"));
    try {
        auto& s = kv::core::MainFormDati();
        if (!kv::bench::OpenCollegeWithDocuments(cli.value("college"), dbPath, studentCount))
            return 1;
        const int students =
            Query::scalar(kv::core::sessionTransaction(), QStringLiteral("SELECT COUNT(*) FROM N_STUDENTS WHERE ISN <> 1")).toInt();

        const QDate from(2025, 7, 1), to(2025, 12, 31);
        QList<int> everyone;
        for (const QVariantList& r : Query::select(kv::core::sessionTransaction(),
                                                   QStringLiteral("SELECT ISN FROM N_STUDENTS WHERE ISN <> 1")).rows)
            everyone << r[0].toInt();
        int rawRows = 0;
        kv::finance::SummaryBalance sum, tickedSum;
        double raw = 1e100, run = 1e100, ticked = 1e100;
        for (int i = 0; i < 5; ++i) {
            raw = std::min(raw, kv::bench::Seconds([&] {
                const kv::db::RowSet a = kv::db::Query::select(
                    kv::core::sessionTransaction(),
                    QStringLiteral("SELECT ISSTUDENTS, DATUMS, KOPSUMMA, PVNSUMMA, BEZPVNSUMMA FROM O_PAVOUT_HD "
                                   "WHERE DATUMS <= :D"), {{QStringLiteral("D"), to}});
                const kv::db::RowSet b = kv::db::Query::select(
                    kv::core::sessionTransaction(),
                    QStringLiteral("SELECT ISSTUDENTS, DATUMS, SUMMA, PARPALIKUMS, APMAKSVEIDS FROM O_APMAKS_HD "
                                   "WHERE DATUMS <= :D"), {{QStringLiteral("D"), to}});
                rawRows = a.size() + b.size();
            }));
            run = std::min(run, kv::bench::Seconds([&] {
                sum = kv::finance::BuildSummaryBalance(kv::core::sessionTransaction(), from, to, 0, {}, status, false);
            }));
            ticked = std::min(ticked, kv::bench::Seconds([&] {
                tickedSum = kv::finance::BuildSummaryBalance(kv::core::sessionTransaction(), from, to, 0, everyone,
                                                             status, false);
            }));
        }
        if (tickedSum.lines.size() != sum.lines.size() || tickedSum.totals.closing != sum.totals.closing)
            std::fprintf(stderr, "the ticked balance differs from the unticked one\n");
        std::printf("college: %d students; %d invoice and payment rows, %d balance lines (status %d)\n", students,
                    rawRows, int(sum.lines.size()), status);
        std::printf("raw select of the same rows              %9.3f s   (best of 5, taking turns)\n", raw);
        std::printf("summary balance                          %9.3f s   ratio %5.2f\n", run, run / raw);
        std::printf("summary balance, %6d students ticked   %9.3f s   ratio to unticked %5.2f\n", int(everyone.size()),
                    ticked, ticked / run);

        const int reportRuns = cli.value("report-runs").toInt();
        kv::finance::Sums sums;
        QByteArray csv;
        double sumsTime = 1e100, csvTime = 1e100;
        const kv::finance::SumsPeriod year{QDate(2025, 1, 1), QDate(2025, 6, 30), from, to};
        for (int i = 0; i < reportRuns; ++i) {
            sumsTime = std::min(sumsTime, kv::bench::Seconds([&] {
                sums = kv::finance::BuildSums(kv::core::sessionTransaction(), kv::finance::SumsBy::Student, year, 0,
                                              {}, status);
            }));
            csvTime = std::min(csvTime, kv::bench::Seconds([&] {
                csv = kv::finance::DebtReportCsv(kv::core::sessionTransaction(), from, to, 0, {}, status);
            }));
        }
        if (reportRuns > 0) {
            std::printf("\"Summas par studentiem\", a year         %9.3f s   %d lines, invoiced %lld cents\n", sumsTime,
                        int(sums.lines.size()), static_cast<long long>(sums.totals.year));
            std::printf("debt CSV, a half-year                    %9.3f s   %d bytes\n", csvTime, int(csv.size()));
        }
        kv::bench::PrintPeakMemory();
        s.STUDENTS_DB.close();
    } catch (const kv::db::DbError& e) {
        std::fprintf(stderr, "database error: %s\n", qUtf8Printable(e.serverText()));
        return 1;
    }
    return 0;
}
