// Timing of statements over a set of keys on a large table: 200,000
// invoices, of which 1,500, 2,000 or 20,000 are marked (UPDATE) or read
// (SELECT). Three ways take turns, best of five each, so a change in the
// machine's load falls on all:
//   lists of 500  the keys cut into literal IN lists of 500, one statement each
//                 (how the accounting export marked its rows before key sets);
//   condition     KeySet's condition(): past one list's 1,500 keys the rows are
//                 checked against the key table (EXISTS), row by row;
//   by key        KeySet's update() and join(): past 1,500 keys the key table
//                 leads and each row is found along the table's key index.
// Each run is a transaction of its own, rolled back after it is timed, so
// every run starts from the same rows; the time includes writing the keys
// into the key table.
// Run by hand: kolvara_keyset_bench [--rows N] [--rounds R] [--keys 1500,2000,20000]

#include "CollegeGenerator.h"

#include "core/MyProcKeys.h"
#include "core/Session.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>

namespace {

using kv::db::Query;

constexpr int kPerList = 500;

// `rows` invoices of 10,000 students, spread over a year.
void addInvoices(int rows)
{
    kv::db::UnitOfWork unit(kv::core::sessionConnection());
    kv::db::Transaction& tr = unit.transaction();
    Query::execute(tr, QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 10000) DO BEGIN "
                                      "INSERT INTO N_STUDENTS (VARDS, UZVARDS, PERS_KODS) VALUES ('Jānis', 'S' || : I, "
                                      "'K' || : I); I = I + 1; END END"));
    Query::execute(tr,
                   QStringLiteral("EXECUTE BLOCK (N INTEGER = :N, D DATE = :D) AS DECLARE I INTEGER = 1; "
                                  "DECLARE S0 INTEGER; BEGIN SELECT MIN(ISN) FROM N_STUDENTS WHERE PERS_KODS STARTING WITH 'K' "
                                  "INTO : S0; WHILE (I <= N) DO BEGIN "
                                  "INSERT INTO O_PAVOUT_HD (ISSTUDENTS, DATUMS, NUMURS, STUD_GRAMATV, KZQ_EXPORT) "
                                  "VALUES (: S0 + MOD(: I, 10000), DATEADD(MOD(: I, 365) DAY TO : D), 'B-' || : I, 0, 'F'); "
                                  "I = I + 1; END END"),
                   {{QStringLiteral("N"), rows}, {QStringLiteral("D"), QDate(2025, 1, 1)}});
    unit.commit();
}

// `count` of the table's keys picked at random (the same ones every run),
// in the order the table holds them.
QList<int> someKeys(QList<int> all, int count)
{
    QRandomGenerator pick(20261216);
    for (qsizetype i = 0; i < count; ++i)
        std::swap(all[i], all[i + qsizetype(pick.bounded(quint32(all.size() - i)))]);
    all.resize(count);
    std::sort(all.begin(), all.end());
    return all;
}

QString literalList(const QList<int>& run)
{
    QStringList items;
    for (const int k : run)
        items << QString::number(k);
    return QStringLiteral("ISN IN (") + items.join(u',') + u')';
}

enum class Way { Lists, Condition, ByKey };

// Marks the keyed invoices in a transaction of its own, rolled back after;
// the seconds the marking took (the key set's writing included, the
// rollback not), and the rows marked in `rows`.
double mark(Way way, const QList<int>& keys, qint64& rows)
{
    kv::db::UnitOfWork unit(kv::core::sessionConnection());
    kv::db::Transaction& tr = unit.transaction();
    return kv::bench::Seconds([&] {
        if (way == Way::Lists) {
            rows = 0;
            for (const QList<int>& run : kv::core::SplitKeys(keys, kPerList))
                rows += Query::execute(tr, QStringLiteral("UPDATE O_PAVOUT_HD SET KZQ_EXPORT = 'T' WHERE ") + literalList(run));
            return;
        }
        const kv::core::KeySet set(tr, keys);
        rows = Query::execute(tr, way == Way::Condition
                                      ? QStringLiteral("UPDATE O_PAVOUT_HD SET KZQ_EXPORT = 'T' WHERE ")
                                            + set.condition(QStringLiteral("ISN"))
                                      : set.update(QStringLiteral("O_PAVOUT_HD"), QStringLiteral("ISN"),
                                                   QStringLiteral("KZQ_EXPORT = 'T'")));
    });
}

// Reads the keyed invoices, as mark() does.
double read(Way way, const QList<int>& keys, qint64& rows)
{
    kv::db::UnitOfWork unit(kv::core::sessionConnection());
    kv::db::Transaction& tr = unit.transaction();
    const QString columns = QStringLiteral("SELECT O_PAVOUT_HD.ISN, O_PAVOUT_HD.DATUMS, O_PAVOUT_HD.NUMURS, "
                                           "O_PAVOUT_HD.KOPSUMMA FROM O_PAVOUT_HD ");
    return kv::bench::Seconds([&] {
        if (way == Way::Lists) {
            rows = 0;
            for (const QList<int>& run : kv::core::SplitKeys(keys, kPerList))
                rows += Query::select(tr, columns + QStringLiteral("WHERE ") + literalList(run)).size();
            return;
        }
        const kv::core::KeySet set(tr, keys);
        rows = Query::select(tr, way == Way::Condition
                                     ? columns + QStringLiteral("WHERE ") + set.condition(QStringLiteral("O_PAVOUT_HD.ISN"))
                                     : columns + set.join(QStringLiteral("O_PAVOUT_HD.ISN")))
                   .size();
    });
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser cli;
    cli.addHelpOption();
    cli.addOption({"rows", "Invoices in the table.", "n", "200000"});
    cli.addOption({"rounds", "Turns of each way; the best counts.", "r", "5"});
    cli.addOption({"keys", "The numbers of keys, in the order timed.", "list", "1500,2000,20000"});
    cli.process(app);
    const int rows = cli.value("rows").toInt();
    const int rounds = std::max(1, cli.value("rounds").toInt());

    kv::bench::BenchFolder dir;
    try {
        kv::bench::OpenNewCollegeDatabase(dir.filePath(QStringLiteral("keys.fdb")));
        addInvoices(rows);
        QList<int> all;
        for (const QVariantList& r :
             Query::select(kv::core::sessionTransaction(), QStringLiteral("SELECT ISN FROM O_PAVOUT_HD ORDER BY ISN")).rows)
            all << r[0].toInt();
        std::printf("table: %d invoices; best of %d, the three ways taking turns\n", int(all.size()), rounds);
        std::printf("%8s  %-7s %14s %14s %14s\n", "keys", "", "lists of 500", "condition", "by key");
        const Way ways[] = {Way::Lists, Way::Condition, Way::ByKey};
        for (const int count : kv::core::ParseKeyList(cli.value("keys")).value_or(QList<int>())) {
            const QList<int> keys = someKeys(all, std::min<int>(count, int(all.size())));
            double marked[3] = {1e100, 1e100, 1e100}, readTime[3] = {1e100, 1e100, 1e100};
            for (int round = 0; round < rounds; ++round)
                for (int w = 0; w < 3; ++w) {
                    qint64 n = 0;
                    marked[w] = std::min(marked[w], mark(ways[w], keys, n));
                    if (n != keys.size())
                        std::fprintf(stderr, "way %d marked %lld rows of %lld\n", w, qlonglong(n), qlonglong(keys.size()));
                    readTime[w] = std::min(readTime[w], read(ways[w], keys, n));
                    if (n != keys.size())
                        std::fprintf(stderr, "way %d read %lld rows of %lld\n", w, qlonglong(n), qlonglong(keys.size()));
                }
            std::printf("%8d  %-7s %12.3f s %12.3f s %12.3f s\n", count, "UPDATE", marked[0], marked[1], marked[2]);
            std::printf("%8s  %-7s %12.3f s %12.3f s %12.3f s\n", "", "SELECT", readTime[0], readTime[1], readTime[2]);
        }
        kv::bench::PrintPeakMemory();
        kv::core::MainFormDati().STUDENTS_DB.close();
    } catch (const kv::db::DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.serverText()));
        return 1;
    }
    return 0;
}
