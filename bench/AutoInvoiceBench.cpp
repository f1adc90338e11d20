// Timing of one automatic-invoice run for every student of a generated
// college with templates (each student one or two templates) against the raw
// insert of the same invoice headers and lines in one unit of work. The two
// take turns (each followed by removing what it wrote), best of three each,
// so a change in the machine's load falls on both; the run once more with
// the dialog's progress window (offscreen), and once stopped half-way (how
// long the stop takes to give back what the run wrote). Then, with the invoices
// made, the run's question (which students of the templates have invoices of
// the date already) over every template ticked against the same count
// unticked (no key condition).
// Run by hand: kolvara_autoinvoice_bench [--students N] [--rounds R]

#include "CollegeGenerator.h"

#include "affairs/OrderKinds.h"
#include "core/Placeholders.h"
#include "core/Schema.h"
#include "core/Session.h"
#include "core/ui/Progress.h"
#include "finance/Money.h"
#include "finance/AutoInvoiceRun.h"
#include "platform/db/Query.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QApplication>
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
    QApplication app(argc, argv);
    QCommandLineParser cli;
    cli.addHelpOption();
    cli.addOption({"students", "Students of the generated college.", "n", "12000"});
    cli.addOption({"rounds", "Turns of the raw insert and the run.", "r", "3"});
    cli.process(app);
    const int studentCount = cli.value("students").toInt();
    const int rounds = std::max(1, cli.value("rounds").toInt());

    kv::bench::BenchFolder dir;
    const QString dbPath = dir.filePath(QStringLiteral("college.fdb"));
    try {
        kv::bench::OpenNewCollegeDatabase(dbPath);
        auto& s = kv::core::MainFormDati();
        kv::bench::CollegeSize size;
        size.students = studentCount;
        const kv::bench::College college = kv::bench::GenerateCollege(size);

        // the templates: tuition billed in September for everyone, a dormitory for every third student
        {
            kv::db::UnitOfWork unit(kv::core::sessionConnection());
            kv::db::Transaction& t = unit.transaction();
            const int fee = Query::insertReturningIsn(
                t, QStringLiteral("INSERT INTO N_PRECE (GNOS, PARDCENA1, NODOKLIS) VALUES ('Mācību maksa', 121, 21) RETURNING ISN"));
            const int dorm = Query::insertReturningIsn(
                t, QStringLiteral("INSERT INTO N_PRECE (GNOS, PARDCENA1, NODOKLIS) VALUES ('Kopmītne', 60, 0) RETURNING ISN"));
            Query::execute(t, QStringLiteral("INSERT INTO O_AUTOREKINI (ISSTUDENTS, ISPRECE, SUMMA, MENESIS_9, DEL_FLAG) "
                                             "SELECT ISN, :P, 121, 1, 0 FROM N_STUDENTS WHERE ISN >= 10"),
                           {{QStringLiteral("P"), fee}});
            Query::execute(t, QStringLiteral("INSERT INTO O_AUTOREKINI (ISSTUDENTS, ISPRECE, SUMMA, MENESIS_9, DEL_FLAG) "
                                             "SELECT ISN, :P, 60, 1, 0 FROM N_STUDENTS WHERE ISN >= 10 AND MOD(ISN, 3) = 0"),
                           {{QStringLiteral("P"), dorm}});
            unit.commit();
        }
        const QDate date(2025, 9, 1);
        const QList<kv::finance::TemplateRow> rows =
            kv::finance::SelectTemplates(kv::core::sessionTransaction(), date, {9}, 0);

        auto cleanUp = [] {
            kv::db::UnitOfWork unit(kv::core::sessionConnection());
            Query::execute(unit.transaction(), QStringLiteral("DELETE FROM O_PAVOUT_DT"));
            Query::execute(unit.transaction(), QStringLiteral("DELETE FROM O_PAVOUT_HD"));
            Query::execute(unit.transaction(), QStringLiteral("DELETE FROM O_OPERACIJAS"));
            Query::execute(unit.transaction(), QStringLiteral("DELETE FROM O_PAVOUT_SERIJA"));
            unit.commit();
        };
        // raw: the same headers and lines in one unit, prepared statements, numbers counted in memory
        auto rawInsert = [&] {
            kv::db::UnitOfWork unit(kv::core::sessionConnection());
            Query hd(unit.transaction(), QStringLiteral("INSERT INTO O_PAVOUT_HD (ISSTUDENTS, DATUMS, SERIJA, NUMURS, "
                                                        "APMAKS_LIDZ, STUD_GRAMATV, ISUSER_NEW, IEVDAT_NEW) "
                                                        "VALUES (:S, :D, 'A', :N, :L, 0, 1, CURRENT_TIMESTAMP) RETURNING ISN"));
            Query dt(unit.transaction(), QStringLiteral("INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, ISPRECE, CENA, DAUDZUMS, "
                                                        "NODOKLIS, ATLAIDE, ISUSER_NEW, IEVDAT_NEW) "
                                                        "VALUES (:H, :P, :C, 1, :V, 0, 1, CURRENT_TIMESTAMP)"));
            int last = 0;
            int key = 0;
            int n = 0;
            for (const auto& r : rows) {
                if (r.student != last) {
                    last = r.student;
                    hd.bind(QStringLiteral("S"), r.student)
                        .bind(QStringLiteral("D"), date)
                        .bind(QStringLiteral("N"), QStringLiteral("AR-%1").arg(++n))
                        .bind(QStringLiteral("L"), date.addDays(5));
                    hd.exec();
                    hd.next();
                    key = hd.value(0).toInt();
                }
                dt.bind(QStringLiteral("H"), key)
                    .bind(QStringLiteral("P"), r.preceIsn)
                    .bind(QStringLiteral("C"), kv::finance::Exact(r.bezPvn))
                    .bind(QStringLiteral("V"), kv::finance::Exact(r.nodoklis));
                dt.exec();
            }
            unit.commit();
        };
        QList<int> made;
        auto runWith = [&](kv::ui::Progress& progress) {
            kv::db::UnitOfWork unit(kv::core::sessionConnection());
            made = kv::finance::CreateAutoInvoices(unit.transaction(), rows, date, QStringLiteral("A"),
                                                   QStringLiteral("AR-"), 0, 1, progress).made;
            unit.commit();
        };
        kv::ui::NullProgress quiet;
        auto autoRun = [&] { runWith(quiet); };
        double raw = 1e100, run = 1e100;
        for (int i = 0; i < rounds; ++i) {
            raw = std::min(raw, kv::bench::Seconds(rawInsert));
            cleanUp();
            run = std::min(run, kv::bench::Seconds(autoRun));
            cleanUp();
        }
        // the window's own progress (offscreen), shown as the user sees it
        const double shown = kv::bench::Seconds([&] {
            kv::ui::DialogProgress progress(nullptr, QStringLiteral("Rēķinu veidošana"));
            runWith(progress);
        });
        cleanUp();
        // stopped at the middle student: the time from the stop to the run's return
        struct StopHalfWay : kv::ui::Progress {
            int total = 0, done = 0;
            QElapsedTimer stopped;
            void start(int n) override { total = n; }
            bool step(const QString&) override
            {
                if (++done < total / 2)
                    return true;
                stopped.start();
                return false;
            }
        } half;
        int invoicesAfterStop = -1;
        {
            kv::db::UnitOfWork unit(kv::core::sessionConnection());
            kv::finance::CreateAutoInvoices(unit.transaction(), rows, date, QStringLiteral("A"), QStringLiteral("AR-"), 0, 1,
                                            half);
            invoicesAfterStop = Query::scalar(unit.transaction(), QStringLiteral("SELECT COUNT(*) FROM O_PAVOUT_HD")).toInt();
        }
        const double undo = half.stopped.nsecsElapsed() / 1e9;
        autoRun();
        int already = 0, alreadyRaw = 0;
        double check = 1e100, rawCheck = 1e100;
        for (int i = 0; i < std::max(rounds, 5); ++i) {
            rawCheck = std::min(rawCheck, kv::bench::Seconds([&] {
                alreadyRaw = Query::scalar(kv::core::sessionTransaction(),
                    QStringLiteral("SELECT COUNT(DISTINCT H.ISSTUDENTS) FROM O_PAVOUT_HD H "
                                   "JOIN O_PAVOUT_DT D ON D.ISPAVOUTHD = H.ISN "
                                   "JOIN O_AUTOREKINI A ON A.ISSTUDENTS = H.ISSTUDENTS AND A.ISPRECE = D.ISPRECE "
                                   "WHERE H.DATUMS = :D AND (H.STUD_GRAMATV = 0 OR H.STUD_GRAMATV IS NULL)"),
                    {{QStringLiteral("D"), date}}).toInt();
            }));
            check = std::min(check, kv::bench::Seconds([&] {
                already = kv::finance::StudentsAlreadyInvoiced(kv::core::sessionTransaction(), rows, date, 0);
            }));
        }
        std::printf("college: %d students; %d templates, %d invoices\n", college.students, int(rows.size()),
                    int(made.size()));
        std::printf("raw insert of the same rows, one commit   %9.3f s   (best of %d, taking turns)\n", raw, rounds);
        std::printf("automatic-invoice run (one unit)          %9.3f s   ratio %5.2f\n", run, run / raw);
        std::printf("the run with its progress window          %9.3f s   ratio %5.2f\n", shown, shown / raw);
        std::printf("stopped at student %6d: back in        %9.3f s   (%d invoices left in its unit)\n", half.done,
                    undo, invoicesAfterStop);
        std::printf("already invoiced, unticked (%6d)       %9.3f s\n", alreadyRaw, rawCheck);
        std::printf("already invoiced, %6d templates ticked %9.3f s   ratio to unticked %5.2f\n", int(rows.size()),
                    check, check / rawCheck);
        if (already != alreadyRaw)
            std::fprintf(stderr, "the ticked count (%d) differs from the unticked one (%d)\n", already, alreadyRaw);
        kv::bench::PrintPeakMemory();
        s.STUDENTS_DB.close();
    } catch (const kv::db::DbError& e) {
        std::fprintf(stderr, "database error: %s\n", qUtf8Printable(e.serverText()));
        return 1;
    }
    return 0;
}
