// Timing of a generated list on a generated college against running the
// same SQL raw: all students with their programme and district (two joins),
// sorted by programme and surname, the courses summed per programme and
// district. Then the reading of hand-edited definitions of a megabyte (a
// value as long, a megabyte of parentheses, thousands of conditions), each
// refused within its bounds. Run by hand: kolvara_listgen_bench [--students N]

#include "CollegeGenerator.h"

#include "affairs/OrderKinds.h"
#include "core/Placeholders.h"
#include "core/Schema.h"
#include "core/Session.h"
#include "listgen/BrvFile.h"
#include "listgen/DictionaryDatabase.h"
#include "listgen/FieldDictionary.h"
#include "listgen/ListPrintout.h"
#include "listgen/ListRun.h"
#include "listgen/SqlGeneration.h"
#include "platform/db/Query.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <cstdio>

using namespace kv::listgen;

namespace {

// Finds the dictionary node by its TABLE.FIELD name and passes the node's record to toggleField().
// main() makes these calls before check(), which can only mark entries already present in a list.
void tick(ListChoices& c, const FieldDictionary& d, const char* name)
{
    c.toggleField(d.recOf(d.findNode(QString::fromLatin1(name))));
}

// Goes through the whole list and marks the entries with this name. A name that isn't in the list
// changes nothing and gives no message, so a misspelt one would only show in the generated SQL.
void check(std::vector<Candidate>& list, const char* name)
{
    for (Candidate& e : list)
        if (e.rec.FIELD_NAME == QString::fromLatin1(name))
            e.checked = true;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to precede the application object, which reads the variable when it loads its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser cli;
    cli.addHelpOption();
    cli.addOption({"students", "Students of the generated college.", "n", "20000"});
    cli.process(app);

    kv::bench::BenchFolder dir;
    const QString dbPath = dir.filePath(QStringLiteral("college.fdb"));
    try {
        kv::bench::OpenNewCollegeDatabase(dbPath);
        auto& s = kv::core::MainFormDati();
        kv::bench::CollegeSize size;
        size.students = cli.value("students").toInt();
        kv::bench::GenerateCollege(size);

        kv::db::Connection dict;
        OpenDictionaryDatabase(dict, dir.filePath(QStringLiteral("KALTEP.FDB")), {});
        FieldDictionary d;
        // The start table D_STUDENTS is named again in the definitions parsed further down, which
        // are read against this same dictionary. Messages from loading go to stderr and don't stop
        // the run by themselves.
        d.load(QStringLiteral("D_STUDENTS"), DatabaseReader(dict.defaultTransaction()), [](const QString& m) {
            std::fprintf(stderr, "%s\n", qPrintable(m));
        });

        ListChoices c;
        tick(c, d, "N_STUDPROGR.GNOS");
        tick(c, d, "N_RAJONS.GNOS");
        tick(c, d, "N_STUDENTS.UZVARDS");
        tick(c, d, "N_STUDENTS.VARDS");
        tick(c, d, "N_STUDENTS.KURSS");
        check(c.sort, "N_STUDPROGR.GNOS");
        check(c.sort, "N_STUDENTS.UZVARDS");
        check(c.sum, "N_STUDENTS.KURSS");
        check(c.group, "N_STUDPROGR.GNOS");
        check(c.group, "N_RAJONS.GNOS");
        ListSettings set;
        set.subtotals = true;
        // The empty FilterGrid sets no conditions, so the statement reads all students. Its text
        // and bound values in g serve the raw reading and the list alike.
        const GeneratedList g = GenerateSql(c, set, FilterGrid{}, d.fieldList);
        // A failed generation is thrown as a DbError, so the one handler at the end reports it and
        // returns 1.
        if (!g.ok())
            throw kv::db::DbError(g.error);

        // A second connection to the same file carries the timed reads, each in a read-only
        // transaction of its own; the session's connection stays open meanwhile.
        kv::db::Connection main;
        main.open(dbPath);
        const int rounds = 3;
        // Sums over all rounds, divided by their number when printed: an average, not a best time.
        // Three rounds adding up to 600,000,000 ns print as 200.0 ms.
        qint64 raw = 0, listed = 0;
        int rows = 0;
        for (int r = 0; r < rounds; ++r) {
            QElapsedTimer t;
            // Started outside the block and read after it, so the time includes starting and
            // ending the transaction.
            t.start();
            {
                // the same statement, read raw
                kv::db::Transaction tr(main, kv::db::Transaction::Access::ReadOnly);
                kv::db::Query q(tr, g.sql);
                q.bind(g.params);
                q.exec();
                // Reset each round, so the printed count is that of one reading and not of three
                // added up.
                rows = 0;
                // Rows are only stepped through and no column is taken out with value(), which
                // makes this the lower bound the list is held against.
                while (q.next())
                    ++rows;
            }
            raw += t.nsecsElapsed();
            t.restart();
            {
                // the list: read whole, laid out with subtotals and totals
                kv::db::Transaction tr(main, kv::db::Transaction::Access::ReadOnly);
                kv::db::RowSet rs;
                FetchList(tr, g.sql, g.params, rs);
                PrintInput in{QStringLiteral("Studenti"), {}, {}, {}, g.filterText, c, true, 0};
                ListPrintout p(in, rs);
                (void)p.layout();
            }
            listed += t.nsecsElapsed();
        }
        std::printf("%d rows; raw SQL %.1f ms, list (fetch + page layout) %.1f ms, fetch-only ratio see below\n", rows,
                    raw / 1e6 / rounds, listed / 1e6 / rounds);
        // Fetching again without the page layout separates the cost of reading from that of laying
        // out. Here the clock is read while the transaction and the rows still exist, so their
        // release isn't counted.
        qint64 fetched = 0;
        for (int r = 0; r < rounds; ++r) {
            QElapsedTimer t;
            t.start();
            kv::db::Transaction tr(main, kv::db::Transaction::Access::ReadOnly);
            kv::db::RowSet rs;
            FetchList(tr, g.sql, g.params, rs);
            fetched += t.nsecsElapsed();
        }
        // Both sums cover the same number of rounds, so they can be divided without averaging
        // first.
        std::printf("list run (generated SQL, bound values, rows read for the grid): %.1f ms = %.2f x raw\n",
                    fetched / 1e6 / rounds, double(fetched) / double(raw));
        main.close();

        // definitions of a megabyte, as a hand or a tool may leave them
        const auto repeated = [](const QString& text, int count, const QString& between) {
            // The separator goes between the pieces only: 450,000 parentheses joined by spaces
            // make 899,999 characters, and 35,000 conditions of 23 characters joined by " AND "
            // make 979,995.
            QStringList parts;
            for (int i = 0; i < count; ++i)
                parts << text;
            return parts.join(between);
        };
        const struct {
            const char* what;
            QString where;
        } huge[] = {
            {"a value of a megabyte", "N_STUDENTS.UZVARDS = '" + QString(900000, u'x') + "' x"},
            {"a megabyte of parentheses", repeated(QStringLiteral("("), 450000, QStringLiteral(" "))},
            {"35,000 conditions on a field not offered",
             repeated(QStringLiteral("N_STUDENTS.ISRAJONS = 1"), 35000, QStringLiteral(" AND "))},
        };
        for (const auto& h : huge) {
            // Only the WHERE line differs between the three definitions. The bytes are built
            // before the clock starts, so the time is that of ParseDefinition() alone.
            const QByteArray bytes = DefinitionBytes({QStringLiteral("/* SAKUMS=D_STUDENTS */"),
                                                      QStringLiteral("SELECT N_STUDENTS.UZVARDS"),
                                                      QStringLiteral("  FROM N_STUDENTS"), QStringLiteral("  WHERE ") + h.where,
                                                      QStringLiteral("/* SUM_AR_STARPSUM= */")});
            QElapsedTimer t;
            t.start();
            const LoadResult r = ParseDefinition(bytes, QStringLiteral("D_STUDENTS"), d, {});
            // The outcome is printed, not tested: a definition that was taken would show as
            // "taken" and the run would go on. The message appears by its length, which shows
            // whether it grows with the input.
            std::printf("definition of %lld bytes, %s: read in %.1f ms, %s (message of %lld characters)\n",
                        static_cast<long long>(bytes.size()), h.what, t.nsecsElapsed() / 1e6,
                        r.ok ? "taken" : "refused", static_cast<long long>(r.message.size()));
        }
        dict.close();
        s.STUDENTS_DB.close();
    } catch (const kv::db::DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.serverText()));
        return 1;
    }
    return 0;
}
