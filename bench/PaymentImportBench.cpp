// Timing of the payment CSV import on a generated college against the raw
// insert of the same payment rows in the same run. Every payer has two open
// invoices (300 and 250); each line pays 400, so it places money on both.
// Run by hand: kolvara_payment_bench [--students N] [--payments N]

#include "CollegeGenerator.h"

#include "affairs/OrderKinds.h"
#include "core/Placeholders.h"
#include "core/Schema.h"
#include "core/Session.h"
#include "core/ui/Progress.h"
#include "finance/Money.h"
#include "finance/PaymentImport.h"
#include "platform/codepage/Cp1257.h"
#include "platform/db/Query.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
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
    cli.addOption({"payments", "Lines of the payment file.", "n", "10000"});
    cli.process(app);
    const int studentCount = cli.value("students").toInt();
    const int paymentCount = std::min(cli.value("payments").toInt(), studentCount);

    kv::bench::BenchFolder dir;
    const QString dbPath = dir.filePath(QStringLiteral("college.fdb"));
    try {
        kv::bench::OpenNewCollegeDatabase(dbPath);
        auto& s = kv::core::MainFormDati();
        kv::bench::CollegeSize size;
        size.students = studentCount;
        const kv::bench::College college = kv::bench::GenerateCollege(size);

        // the payers and their invoices
        const kv::db::RowSet payers = Query::select(
            kv::core::sessionTransaction(), QStringLiteral("SELECT FIRST %1 ISN, PERS_KODS FROM N_STUDENTS WHERE ISN >= 10 ORDER BY ISN").arg(paymentCount));
        {
            kv::db::UnitOfWork unit(kv::core::sessionConnection());
            Query hd(unit.transaction(), QStringLiteral("INSERT INTO O_PAVOUT_HD (ISSTUDENTS, DATUMS, NUMURS, STUD_GRAMATV) "
                                          "VALUES (:S, :D, :N, 0) RETURNING ISN"));
            Query dt(unit.transaction(), QStringLiteral("INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, CENA, DAUDZUMS, NODOKLIS, ATLAIDE) "
                                          "VALUES (:H, :C, 1, 0, 0)"));
            int n = 0;
            for (const QVariantList& p : payers.rows)
                for (const int price : {300, 250}) {
                    hd.bind(QStringLiteral("S"), p[0].toInt())
                        .bind(QStringLiteral("D"), QDate(2025, price == 300 ? 8 : 9, 1))
                        .bind(QStringLiteral("N"), QStringLiteral("R-%1").arg(++n));
                    hd.exec();
                    hd.next();
                    dt.bind(QStringLiteral("H"), hd.value(0).toInt()).bind(QStringLiteral("C"), double(price));
                    dt.exec();
                }
            unit.commit();
        }
        QStringList lines;
        for (int i = 0; i < payers.size(); ++i)
            lines << QStringLiteral("%1;05.09.2025;B-%2;400,00;0").arg(payers.rows[i][1].toString()).arg(i + 1);
        const QString file = dir.filePath(QStringLiteral("apmaksas.csv"));
        {
            QFile f(file);
            f.open(QIODevice::WriteOnly);
            f.write(kv::cp1257::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
        }

        // raw: the same payment rows, each committed by itself, and all under one commit
        const QString rawSql = QStringLiteral(
            "INSERT INTO O_APMAKS_HD (ISSTUDENTS, DATUMS, NUMURS, SUMMA, PARPALIKUMS, APMAKSVEIDS, STUD_GRAMATV, "
            "ISUSER_NEW, IEVDAT_NEW) VALUES (:S, :D, :N, 0, :A, 0, 0, 1, CURRENT_TIMESTAMP)");
        auto raw = [&](bool commitEach) {
            const double t = kv::bench::Seconds([&] {
                // a writing transaction of its own, as a unit of work holds, with one prepared statement
                kv::db::Transaction unit(kv::core::sessionConnection());
                Query q(unit, rawSql);
                for (int i = 0; i < payers.size(); ++i) {
                    q.bind(QStringLiteral("S"), payers.rows[i][0].toInt())
                        .bind(QStringLiteral("D"), QDate(2025, 9, 5))
                        .bind(QStringLiteral("N"), QStringLiteral("B-%1").arg(i + 1))
                        .bind(QStringLiteral("A"), kv::finance::Money(40000));
                    q.exec();
                    if (commitEach)
                        unit.commit();
                }
                if (unit.isActive())
                    unit.commit();
            });
            kv::db::UnitOfWork cleanUp(kv::core::sessionConnection());
            Query::execute(cleanUp.transaction(), QStringLiteral("DELETE FROM O_APMAKS_HD"));
            cleanUp.commit();
            return t;
        };
        const double rawEach = raw(true);
        const double rawOnce = raw(false);
        std::printf("raw insert of %d payment rows: a commit a row %.3f s, one commit %.3f s\n", int(payers.size()),
                    rawEach, rawOnce);
        std::fflush(stdout);

        kv::ui::NullProgress progress;
        kv::ui::ImportReport report;
        // as the payments window runs it: one unit for the file, a nested unit a line
        const double imported = kv::bench::Seconds([&] {
            kv::db::UnitOfWork unit(kv::core::sessionConnection());
            report = kv::finance::ImportPaymentsFile(unit.transaction(), file, progress);
            unit.commit();
        });
        if (report.imported != paymentCount || !report.refused.isEmpty()) {
            std::fprintf(stderr, "import took %d of %d lines:\n%s\n", report.imported, paymentCount,
                         qUtf8Printable(kv::finance::PaymentImportText(report).left(2000)));
            return 1;
        }
        const int links = Query::scalar(kv::core::sessionTransaction(), QStringLiteral("SELECT COUNT(*) FROM O_APMAKS_DT")).toInt();
        std::printf("college: %d students; %d payments imported, %d links\n", college.students, paymentCount, links);
        std::printf("payment CSV import (a savepoint a line)    %9.3f s\n", imported);
        std::printf("raw insert, a commit a row                 %9.3f s   ratio %5.1f\n", rawEach, imported / rawEach);
        std::printf("raw insert, one commit                     %9.3f s   ratio %5.1f\n", rawOnce, imported / rawOnce);
        s.STUDENTS_DB.close();
    } catch (const kv::db::DbError& e) {
        std::fprintf(stderr, "database error: %s\n", qUtf8Printable(e.serverText()));
        return 1;
    }
    return 0;
}
