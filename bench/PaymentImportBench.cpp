// Timing of the payment CSV import on a generated college against the raw
// statements it runs for its lines, in the same run: per line the personal
// code's look-up, the duplicate test, the payment's INSERT … RETURNING, its
// operation-log row, the student's open invoices, and for each invoice paid
// the paid amount's UPDATE … RETURNING and the link's INSERT, then the
// payment's placed and unplaced parts; each statement prepared once, all in
// one transaction, no savepoints. Every payer has two open invoices (300 and
// 250); each line pays 400, so it places money on both.
//
// The import and the raw statements take turns (each run starts from the
// same database: what a run stored is taken away after it), best of several.
// Run by hand: kolvara_payment_bench [--students N] [--payments N] [--runs N]

#include "CollegeGenerator.h"

#include "core/Session.h"
#include "core/ui/Progress.h"
#include "finance/Ledger.h"
#include "finance/Money.h"
#include "finance/PaymentImport.h"
#include "platform/codepage/Cp1257.h"
#include "platform/db/Query.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>

namespace {

using kv::db::Query;

// A student who pays. The code goes into the CSV line and the raw look-up, while isn serves only
// to create the invoices; rawStatements() finds the student again by code, so that this look-up is
// part of its time.
struct Payer {
    int isn;
    QString code;
};

// What a run stored goes, so the next run starts from the same rows.
void removePayments()
{
    kv::db::UnitOfWork unit(kv::core::sessionConnection());
    auto& tr = unit.transaction();
    // The links name their payment in ISAPMAKSHD, so they go before the payments. Both tables are
    // emptied whole, not just of the last run's rows.
    Query::execute(tr, QStringLiteral("DELETE FROM O_APMAKS_DT"));
    Query::execute(tr, QStringLiteral("DELETE FROM O_APMAKS_HD"));
    Query::execute(tr, QStringLiteral("DELETE FROM O_OPERACIJAS WHERE BAZE = 'O_APMAKS_HD'"));
    // The invoices must be unpaid again: a run pays 400 of each payer's 550, and the next one
    // would find only 150 open on a single invoice, making one link instead of two.
    Query::execute(tr, QStringLiteral("UPDATE O_PAVOUT_HD SET APMAKS_SUM = 0, APMAKS_NR = NULL, APMAKS_DAT = NULL, "
                                      "APMAKSVEIDS = NULL WHERE APMAKS_SUM <> 0"));
    // The counts below run in the session's transaction, so the deletes are committed first.
    unit.commit();
    // the engine collects the deleted versions while they are read
    for (const char* t : {"O_APMAKS_DT", "O_APMAKS_HD", "O_OPERACIJAS", "O_PAVOUT_HD"})
        Query::scalar(kv::core::sessionTransaction(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t)));
}

// The statements of the lines, issued directly.
void rawStatements(const QList<Payer>& payers)
{
    kv::db::UnitOfWork unit(kv::core::sessionConnection());
    auto& tr = unit.transaction();
    Query look(tr, QStringLiteral("SELECT ISN FROM N_STUDENTS WHERE PERS_KODS = :KODS"));
    Query twins(tr, QStringLiteral("SELECT COUNT(*) FROM O_APMAKS_HD WHERE ISSTUDENTS=:S AND DATUMS=:D AND NUMURS=:N"));
    // The payment starts with nothing placed: SUMMA is 0 and the whole amount stands in
    // PARPALIKUMS, until the last statement of the line moves the placed part over.
    Query payment(tr, QStringLiteral(
        "INSERT INTO O_APMAKS_HD (ISSTUDENTS, DATUMS, NUMURS, SUMMA, PARPALIKUMS, APMAKSVEIDS, STUD_GRAMATV, "
        "ISUSER_NEW, IEVDAT_NEW) VALUES (:S, :D, :N, 0, :A, 0, 0, 1, :T) RETURNING ISN"));
    Query log(tr, QStringLiteral(
        "INSERT INTO O_OPERACIJAS (TAUSTINS, ISUSER, IEVDAT, IEVLAIKS, DATUMS, NUMURS, BAZE, ISN_BAZE, PIEZIMES) "
        "VALUES ('J', 1, :D, :T, :D, '', 'O_APMAKS_HD', :K, 'No CSV')"));
    // The SQL comes from the finance code itself, so the invoices are met in the order of its
    // default setting. The first column is taken as the invoice's key.
    Query open(tr, kv::finance::UnpaidListSql(0, kv::finance::UnpaidOrder::Default));
    // MINVALUE limits the payment to what the invoice still owes, with NULL sums taken as 0. With
    // 400 offered to an unpaid invoice of 300, APMAKS_SUM becomes 300. RETURNING gives the
    // difference between new and old, which is the amount applied, and the date and number the
    // link row needs.
    Query paid(tr, QStringLiteral(
        "UPDATE O_PAVOUT_HD SET APMAKS_SUM = COALESCE(APMAKS_SUM,0) + MINVALUE(:X, COALESCE(KOPSUMMA,0) - "
        "COALESCE(APMAKS_SUM,0)), APMAKS_NR = :NR, APMAKSVEIDS = 0, APMAKS_DAT = :D WHERE ISN = :ISN "
        "RETURNING NEW.APMAKS_SUM - COALESCE(OLD.APMAKS_SUM,0), DATUMS, NUMURS"));
    Query link(tr, QStringLiteral("INSERT INTO O_APMAKS_DT (DATUMS, ISAPMAKSHD, ISPAVOUTHD, NUMURS, SUMMA) "
                                  "VALUES (:DATUMS, :P, :I, :NUMURS, :X)"));
    // Takes the same :X from one column and adds it to the other, so SUMMA and PARPALIKUMS
    // together stay at the amount paid.
    Query placed(tr, QStringLiteral("UPDATE O_APMAKS_HD SET SUMMA = SUMMA + :X, PARPALIKUMS = PARPALIKUMS - :X "
                                    "WHERE ISN = :ISN"));
    const QDate day(2025, 9, 5);
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < payers.size(); ++i) {
        // The same numbers, B-1 onwards, that main() writes into the CSV lines, so both ways store
        // the same payments.
        const QString number = QStringLiteral("B-%1").arg(i + 1);
        look.bind(QStringLiteral("KODS"), payers[i].code);
        look.exec();
        look.next();
        const int student = look.value(0).toInt();
        // The count is fetched but not looked at: the statement runs for its cost, as the file
        // holds no payment twice and the earlier runs were removed.
        twins.bind(QStringLiteral("S"), student).bind(QStringLiteral("D"), day).bind(QStringLiteral("N"), number);
        twins.exec();
        twins.next();
        payment.bind(QStringLiteral("S"), student)
            .bind(QStringLiteral("D"), day)
            .bind(QStringLiteral("N"), number)
            .bind(QStringLiteral("A"), kv::finance::Money(40000))
            .bind(QStringLiteral("T"), now);
        payment.exec();
        // The new key has to be fetched before value(0) is read; the log row and the links both
        // refer to it.
        payment.next();
        const int isn = payment.value(0).toInt();
        log.bind(QStringLiteral("D"), now.date())
            .bind(QStringLiteral("T"), now.time().toString(QStringLiteral("HH:mm:ss")))
            .bind(QStringLiteral("K"), isn);
        log.exec();
        open.bind(QStringLiteral("ISSTUDENTS"), student);
        open.exec();
        // The keys are read to the end first, because the loop below updates the same invoice
        // table this query selects from.
        QList<int> invoices;
        while (open.next())
            invoices << open.value(0).toInt();
        // In cents, so 40000 is the 400,00 of the CSV line. Taking the invoice of 300 first, the
        // rest falls to 10000, the second invoice of 250 takes that, and the rest is 0.
        kv::finance::Cents rest = 40000;
        for (int invoice : invoices) {
            // Tested before the update, so an invoice that would get nothing has neither its
            // payment number and date changed nor a link added.
            if (rest <= 0)
                break;
            paid.bind(QStringLiteral("X"), kv::finance::Money(rest))
                .bind(QStringLiteral("NR"), number)
                .bind(QStringLiteral("D"), day)
                .bind(QStringLiteral("ISN"), invoice);
            paid.exec();
            paid.next();
            // Reads the applied amount with two decimals as whole cents, so the subtraction from
            // rest is exact. A missing value counts as 0.
            const kv::finance::Cents applied = paid.scaledValue(0, 2).value_or(0);
            link.bind(QStringLiteral("DATUMS"), paid.value(1))
                .bind(QStringLiteral("P"), isn)
                .bind(QStringLiteral("I"), invoice)
                .bind(QStringLiteral("NUMURS"), paid.value(2))
                .bind(QStringLiteral("X"), kv::finance::Money(applied));
            link.exec();
            rest -= applied;
        }
        // Whatever found no invoice stays in PARPALIKUMS. Here rest ends at 0 and the full 40000
        // cents are moved.
        placed.bind(QStringLiteral("X"), kv::finance::Money(40000 - rest)).bind(QStringLiteral("ISN"), isn);
        placed.exec();
    }
    // One commit for all lines, inside the timed call.
    unit.commit();
}

} // namespace

// Prepares payers, invoices and the CSV file once, then times both ways in each run. Because
// rawStatements() returns no count, the number of link rows serves as the test that it did the
// same work as the import.
int main(int argc, char** argv)
{
    // The plugin is chosen while QGuiApplication is constructed, so setting this later would have
    // no effect.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser cli;
    cli.addHelpOption();
    cli.addOption({"students", "Students of the generated college.", "n", "12000"});
    cli.addOption({"payments", "Lines of the payment file.", "n", "10000"});
    cli.addOption({"runs", "Runs of the import and of the raw statements, taking turns.", "n", "3"});
    cli.process(app);
    const int studentCount = cli.value("students").toInt();
    // Each line has a payer of its own, so there can't be more lines than students: 10,000
    // payments asked for with 500 students become 500.
    const int paymentCount = std::min(cli.value("payments").toInt(), studentCount);
    const int runs = std::max(1, cli.value("runs").toInt());

    kv::bench::BenchFolder dir;
    const QString dbPath = dir.filePath(QStringLiteral("college.fdb"));
    try {
        kv::bench::OpenNewCollegeDatabase(dbPath);
        auto& s = kv::core::MainFormDati();
        kv::bench::CollegeSize size;
        size.students = studentCount;
        const kv::bench::College college = kv::bench::GenerateCollege(size);

        // the payers and their invoices
        QList<Payer> payers;
        for (const QVariantList& p :
             Query::select(kv::core::sessionTransaction(),
                           QStringLiteral("SELECT FIRST %1 ISN, PERS_KODS FROM N_STUDENTS WHERE ISN >= 10 ORDER BY ISN")
                               .arg(paymentCount))
                 .rows)
            payers << Payer{p[0].toInt(), p[1].toString()};
        {
            // All invoices are stored in one transaction, committed before the timing starts, so
            // their cost falls on neither way.
            kv::db::UnitOfWork unit(kv::core::sessionConnection());
            Query hd(unit.transaction(), QStringLiteral("INSERT INTO O_PAVOUT_HD (ISSTUDENTS, DATUMS, NUMURS, STUD_GRAMATV) "
                                                        "VALUES (:S, :D, :N, 0) RETURNING ISN"));
            Query dt(unit.transaction(), QStringLiteral("INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, CENA, DAUDZUMS, NODOKLIS, ATLAIDE) "
                                                        "VALUES (:H, :C, 1, 0, 0)"));
            // Counts on across the payers, so no invoice number comes twice: the first payer has
            // R-1 and R-2, the second R-3 and R-4.
            int n = 0;
            for (const Payer& p : payers)
                for (const int price : {300, 250}) {
                    // The invoice of 300 is dated 1 August and that of 250 1 September, both
                    // before the payment day, 5 September.
                    hd.bind(QStringLiteral("S"), p.isn)
                        .bind(QStringLiteral("D"), QDate(2025, price == 300 ? 8 : 9, 1))
                        .bind(QStringLiteral("N"), QStringLiteral("R-%1").arg(++n));
                    hd.exec();
                    hd.next();
                    // The header's key must have been fetched by next() before it is bound here.
                    // The price is passed as an integer with its scale, so 300 goes in as
                    // 300,000,000 and no floating-point value is involved.
                    dt.bind(QStringLiteral("H"), hd.value(0).toInt())
                        .bind(QStringLiteral("C"), kv::finance::Exact({price * 1000000LL, kv::finance::kPriceScale}));
                    dt.exec();
                }
            unit.commit();
        }
        QStringList lines;
        // Day, number and amount repeat what rawStatements() binds. The amount has a decimal
        // comma, and the first payer's line ends in B-1;400,00;0.
        for (int i = 0; i < payers.size(); ++i)
            lines << QStringLiteral("%1;05.09.2025;B-%2;400,00;0").arg(payers[i].code).arg(i + 1);
        const QString file = dir.filePath(QStringLiteral("apmaksas.csv"));
        {
            // Leaving the block closes the file, so the import reads it complete.
            QFile f(file);
            f.open(QIODevice::WriteOnly);
            f.write(kv::cp1257::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
        }
        std::printf("college: %d students; %d payment lines, each placed on two invoices\n", college.students,
                    int(payers.size()));
        // Shows the line at once even when the output is piped, before the long timed part.
        std::fflush(stdout);

        double path = 1e100, raw = 1e100;
        for (int run = 1; run <= runs; ++run) {
            kv::ui::NullProgress progress;
            kv::ui::ImportReport report;
            // as the payments window runs it: a savepoint a line, a commit every few hundred
            const double p = kv::bench::Seconds(
                [&] { report = kv::finance::ImportPaymentsFile(kv::core::sessionConnection(), file, progress); });
            // Counted after the clock has stopped. 400 is more than either invoice and less than
            // both together, so a correct import makes exactly two links a payment, whichever
            // invoice comes first.
            const int links = Query::scalar(kv::core::sessionTransaction(), QStringLiteral("SELECT COUNT(*) FROM O_APMAKS_DT")).toInt();
            if (report.imported != paymentCount || !report.refused.isEmpty() || links != 2 * paymentCount) {
                std::fprintf(stderr, "import took %d of %d lines (%d links):\n%s\n", report.imported, paymentCount, links,
                             qUtf8Printable(kv::ui::ImportReportText(report, kv::finance::PaymentImportWording()).left(2000)));
                return 1;
            }
            // Run before the raw statements, which would otherwise find the invoices partly paid
            // and make fewer links.
            removePayments();
            const double r = kv::bench::Seconds([&] { rawStatements(payers); });
            const int rawLinks = Query::scalar(kv::core::sessionTransaction(), QStringLiteral("SELECT COUNT(*) FROM O_APMAKS_DT")).toInt();
            if (rawLinks != links) {
                std::fprintf(stderr, "the raw statements made %d links, the import %d\n", rawLinks, links);
                return 1;
            }
            removePayments();
            // A ratio above 1 means the import took longer than its bare statements.
            std::printf("run %d: payment CSV import %8.3f s (%6.0f lines/s)   raw statements %8.3f s   ratio %5.2f\n",
                        run, p, paymentCount / p, r, p / r);
            std::fflush(stdout);
            // Each way keeps its own best, so one slow run caused by other load on the machine
            // doesn't decide the result.
            path = std::min(path, p);
            raw = std::min(raw, r);
        }
        std::printf("%-44s %7d rows  %9.3f s   %s %8.3f s   ratio %6.2f   (best of %d)\n",
                    "payment CSV import (savepoint a line)", paymentCount, path, "raw statements", raw, path / raw, runs);
        s.STUDENTS_DB.close();
    } catch (const kv::db::DbError& e) {
        std::fprintf(stderr, "database error: %s\n", qUtf8Printable(e.serverText()));
        return 1;
    }
    kv::bench::PrintPeakMemory();
    return 0;
}
