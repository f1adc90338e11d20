// Timing of three waits over a whole college: every student added to an
// order ("Pievienot studentus"), "Gala atzīmes studiju kursos" with every
// student ticked, and the invoices window opened on a year of invoices
// (twelve a student). Each against the raw statements of the same rows; the
// two take turns, best of --rounds each, so a change in the machine's load
// falls on both. The order's additions are taken back after each turn.
// Run by hand: kolvara_waits_bench [--students N] [--college PATH] [--rounds R] [--only WAIT]
// (--college keeps the generated college, documents included, at PATH and
// later runs start from a copy of it.)

#include "CollegeGenerator.h"

#include "affairs/FinalGradesCsv.h"
#include "affairs/OrderStore.h"
#include "core/Session.h"
#include "core/ui/KeyedGrid.h"
#include "finance/InvoiceList.h"
#include "finance/TIzrakstisana.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCryptographicHash>
#include <algorithm>
#include <cstdio>

namespace {

using kv::db::Query;

// Takes the keys from 10 up, the same bound the raw INSERT of the order uses, so both ways add the
// same students. The keys come in no promised order.
QList<int> everyStudent()
{
    QList<int> keys;
    for (const QVariantList& r :
         Query::select(kv::core::sessionTransaction(), QStringLiteral("SELECT ISN FROM N_STUDENTS WHERE ISN >= 10")).rows)
        keys << r[0].toInt();
    return keys;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser cli;
    cli.addHelpOption();
    cli.addOption({"students", "Students of the generated college.", "n", "20000"});
    cli.addOption({"college", "A generated college kept for later runs: copied when it exists, else generated and "
                              "kept there.", "path"});
    cli.addOption({"rounds", "Turns of each wait and its raw statements.", "r", "3"});
    cli.addOption({"only", "One wait alone: order, grades or invoices.", "wait"});
    cli.process(app);
    // At least one round, so that a best time is never left at its 1e100 start.
    const int rounds = std::max(1, cli.value("rounds").toInt());
    const QString only = cli.value("only");
    // Without --only every wait is timed. A word that matches none of the three times nothing, and
    // only the college's size, the closing line and the peak memory are printed.
    const auto timed = [&only](const char* wait) { return only.isEmpty() || only == QLatin1String(wait); };

    kv::bench::BenchFolder dir;
    const QString dbPath = dir.filePath(QStringLiteral("college.fdb"));
    auto& s = kv::core::MainFormDati();
    try {
        // On failure the program ends with code 1 before anything is measured.
        if (!kv::bench::OpenCollegeWithDocuments(cli.value("college"), dbPath, cli.value("students").toInt()))
            return 1;
        const QList<int> students = everyStudent();

        // an unsigned order of its own, no student on it
        const int order = [] {
            // Stored in a unit of its own and committed, because every turn below opens a new unit
            // that has to find this order and rolls back only its own work.
            kv::db::UnitOfWork unit(kv::core::sessionConnection());
            const int hd = Query::insertReturningIsn(unit.transaction(),
                QStringLiteral("INSERT INTO O_PAVELE_HD (DATUMS, NUMURS, ISPAVELE, DZESTS) "
                               "VALUES ('2025-09-01', '9-e/2025', 2, 0) RETURNING ISN"));
            unit.commit();
            return hd;
        }();
        int added = 0;
        // The count is kept in added while the rows are rolled back, so each turn starts from an
        // order with no students. The rollback is part of the measured time, here and in addRaw
        // alike.
        const auto addAll = [&] {
            kv::db::UnitOfWork unit(kv::core::sessionConnection());
            kv::ui::NullProgress quiet;
            added = kv::affairs::AddStudentsToOrder(unit.transaction(), order, students, quiet).added;
            unit.rollback();
        };
        const auto addRaw = [&] {
            kv::db::UnitOfWork unit(kv::core::sessionConnection());
            // One INSERT … SELECT for all students: the rows never leave the server, which makes
            // this the floor the program's way is measured against.
            Query::execute(unit.transaction(),
                QStringLiteral("INSERT INTO O_PAVELE_DT (ISPAVELE_HD, ISSTUDENTS, ISSTUDPROGR, KURSS, GRUPA, DZESTS) "
                               "SELECT :HD, ISN, ISSTUDPROGR, KURSS, GRUPA, 0 FROM N_STUDENTS WHERE ISN >= 10 "
                               "ORDER BY UZVARDS, VARDS, ISN"),
                {{QStringLiteral("HD"), order}});
            unit.rollback();
        };

        int fileBytes = 0;
        QByteArray fileSum; // the same file before and after a change
        // Reads through the session's transaction and stores nothing, so there is nothing to take
        // back. The hashing of the file is measured with it.
        const auto finalGrades = [&] {
            const QByteArray file = kv::affairs::FinalGradesCsv(kv::core::sessionTransaction(), students, u'.');
            fileBytes = int(file.size());
            // Two builds that print the same sum for the same college wrote the same bytes; the
            // size alone would not show a changed mark.
            fileSum = QCryptographicHash::hash(file, QCryptographicHash::Md5).toHex();
        };
        int gradeRows = 0;
        const auto gradesRaw = [&] {
            // The rows are fetched in full and then only counted, so the time covers their
            // transfer as well as the search.
            gradeRows = int(Query::select(kv::core::sessionTransaction(),
                QStringLiteral("SELECT O_ATZIMES.ISSTUDENTS, N_STUDENTS.UZVARDS, N_STUDENTS.VARDS, N_STUDENTS.PERS_KODS, "
                               "N_STUDKURSS.KODS, O_ATZIMES.ISN, O_ATZIMES.ATZIME, O_ATZIMES.VEIDS, "
                               "O_ATZIMES.KREDITPUNKTI, O_ATZIMES.ATZ_UZ_DIPLOMA, O_ATZIMES.DATUMS FROM O_ATZIMES "
                               "JOIN N_STUDENTS ON N_STUDENTS.ISN = O_ATZIMES.ISSTUDENTS "
                               "JOIN N_STUDKURSS ON N_STUDKURSS.ISN = O_ATZIMES.ISSTUDKURSS")).size());
        };

        int listed = 0;
        // A new window each turn, so its construction, the reading of the list, the drawing and
        // its destruction are all measured, and no turn gains from rows an earlier window had
        // loaded.
        const auto openInvoices = [&] {
            kv::finance::TIzrakstisana window;
            window.show(); // reads its list
            QApplication::processEvents(); // and draws it
            listed = window.invoiceGrid()->count();
        };
        int invoiceRows = 0;
        const auto invoicesRaw = [&] {
            QVariantMap params;
            // The statement is built by the window's own module, with an empty filter and the
            // default order. This call comes before the select because it is handed params, which
            // the select then binds.
            const QString sql = kv::finance::InvoiceListSql({}, kv::finance::InvoiceOrder::Default, params);
            invoiceRows = int(Query::select(kv::core::sessionTransaction(), sql, params).size());
        };

        // Starts above any real time, so the first round's result always replaces it.
        double add = 1e100, addR = 1e100, grades = 1e100, gradesR = 1e100, open = 1e100, openR = 1e100;
        for (int i = 0; i < rounds; ++i) {
            // Within a round the raw statements go first and the program's way right after, in all
            // three waits.
            if (timed("order")) {
                addR = std::min(addR, kv::bench::Seconds(addRaw));
                add = std::min(add, kv::bench::Seconds(addAll));
            }
            if (timed("grades")) {
                gradesR = std::min(gradesR, kv::bench::Seconds(gradesRaw));
                grades = std::min(grades, kv::bench::Seconds(finalGrades));
            }
            if (timed("invoices")) {
                openR = std::min(openR, kv::bench::Seconds(invoicesRaw));
                open = std::min(open, kv::bench::Seconds(openInvoices));
            }
        }
        std::printf("college: %d students\n", int(students.size()));
        // The same test as in the loop: a wait that was not timed still holds 1e100 and must not
        // be printed.
        if (timed("order"))
            std::printf("students added to an order     %6d   %9.3f s   raw insert %9.3f s   ratio %6.2f\n", added, add,
                        addR, add / addR);
        if (timed("grades"))
            std::printf("final grades file (%8d bytes)   %9.3f s   raw select %9.3f s   ratio %6.2f   (%d grade rows, md5 %s)\n",
                        fileBytes, grades, gradesR, grades / gradesR, gradeRows, fileSum.constData());
        if (timed("invoices"))
            std::printf("invoices window opened %7d rows  %9.3f s   raw select %9.3f s   ratio %6.2f   (%d rows)\n",
                        listed, open, openR, open / openR, invoiceRows);
        std::printf("best of %d, taking turns\n", rounds);
        // Printed while the database is still open, after all rounds, so the peak covers every
        // wait that was timed.
        kv::bench::PrintPeakMemory();
        s.STUDENTS_DB.close();
    } catch (const kv::db::DbError& e) {
        std::fprintf(stderr, "database error: %s\n", qUtf8Printable(e.serverText()));
        return 1;
    }
    return 0;
}
