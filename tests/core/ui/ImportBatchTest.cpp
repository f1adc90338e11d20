// Import lines stored in batches: a refused line leaves nothing, an accepted
// line counts only once its batch is committed, the batch's own rows are seen
// by later lines, and a batch left unfinished leaves nothing behind.
#include "core/Session.h"
#include "core/ui/ImportLines.h"
#include "platform/db/OpenWrites.h"
#include "platform/db/Query.h"
#include "support/TestSupport.h"

using namespace kv::ui;
using kv::db::Query;

namespace {

class ImportBatchTest : public kv::test::DbTest {
protected:
    // What another workstation sees: only committed rows.
    int committedDistricts(const QString& name) const
    {
        kv::db::Connection other;
        other.open(databasePath(), connectionOptions());
        kv::db::Transaction tr(other);
        const int n = Query::scalar(tr, QStringLiteral("SELECT COUNT(*) FROM N_RAJONS WHERE GNOS STARTING WITH :G"),
                                    {{QStringLiteral("G"), name}})
                          .toInt();
        tr.commit();
        return n;
    }
    // One import line: the district, unless the file named it before.
    static int storeLine(ImportBatch& batch, const QString& name, bool refuse)
    {
        kv::db::Savepoint unit(batch.transaction());
        const QVariant known = Query::scalar(batch.transaction(),
            QStringLiteral("SELECT ISN FROM N_RAJONS WHERE GNOS = :G"), {{QStringLiteral("G"), name}});
        if (known.isValid())
            return -known.toInt();
        const int key = Query::insertReturningIsn(batch.transaction(),
            QStringLiteral("INSERT INTO N_RAJONS (GNOS) VALUES (:G) RETURNING ISN"), {{QStringLiteral("G"), name}});
        if (refuse)
            return 0; // leaving without commit() undoes the line
        unit.commit();
        return key;
    }
};

TEST_F(ImportBatchTest, LinesCountOnlyOnceTheirBatchIsCommitted)
{
    ImportReport report;
    QList<int> taken;
    {
        ImportBatch batch(sessionDb(), report, 2);
        const auto line = [&](int no, const QString& name, bool refuse) {
            const int key = storeLine(batch, name, refuse);
            if (key > 0) {
                EXPECT_TRUE(batch.accepted(no, name, [&taken, no] { taken << no; }));
            }
            return key;
        };
        ASSERT_GT(line(1, "Batch-A", false), 0);
        EXPECT_EQ(batch.pending(), 1);
        EXPECT_TRUE(taken.isEmpty());
        EXPECT_EQ(committedDistricts("Batch-"), 0); // nobody else sees the batch yet
        EXPECT_EQ(line(2, "Batch-B", true), 0);  // refused: undone
        EXPECT_LT(line(3, "Batch-A", false), 0);  // the batch's own row is known to later lines
        ASSERT_GT(line(4, "Batch-C", false), 0);  // the second accepted line commits the batch
        EXPECT_EQ(taken, (QList<int>{1, 4}));
        EXPECT_EQ(batch.pending(), 0);
        EXPECT_EQ(committedDistricts("Batch-"), 2);
        ASSERT_GT(line(5, "Batch-D", false), 0);
        EXPECT_TRUE(batch.finish());
    }
    EXPECT_EQ(taken, (QList<int>{1, 4, 5}));
    EXPECT_EQ(committedDistricts("Batch-"), 3);
    EXPECT_EQ(committedDistricts("Batch-B"), 0);
    EXPECT_FALSE(report.stopped);
}

TEST_F(ImportBatchTest, AnUnfinishedBatchLeavesNothing)
{
    ImportReport report;
    bool ran = false;
    {
        ImportBatch batch(sessionDb(), report);
        ASSERT_GT(storeLine(batch, "Batch-X", false), 0);
        batch.accepted(1, "Batch-X", [&ran] { ran = true; });
    }
    EXPECT_FALSE(ran);
    EXPECT_EQ(committedDistricts("Batch-X"), 0);
}

// How a batch ends: its lines count, and stay, only when its commit holds.
// The commit is made to fail as a real one can: a commit trigger that, for
// the import's transaction alone, has to change a row another workstation
// holds.
TEST_F(ImportBatchTest, ALineCountsOnlyWhenItsBatchsCommitHolds)
{
    const int held = insertRow("INSERT INTO N_RAJONS (GNOS) VALUES ('Aizņemts') RETURNING ISN");
    exec("CREATE TRIGGER TEST_BATCH_COMMIT ON TRANSACTION COMMIT AS BEGIN "
         "IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'TEST_COMMIT_FAILS') = '1') THEN "
         "UPDATE N_RAJONS SET KODS = 'Y' WHERE GNOS = 'Aizņemts'; END");
    const struct {
        const char* what;
        bool lockHeld;  // another workstation holds the row the commit must change
        bool byAsking;  // the batch ends by a question half-way, not at its end
    } cases[] = {
        {"the commit at the end holds", false, false},
        {"the commit at the end fails", true, false},
        {"the commit before a question holds", false, true},
        {"the commit before a question fails", true, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString prefix = QStringLiteral("Commit%1-").arg(++n);
        kv::db::Connection other;
        other.open(databasePath(), connectionOptions());
        kv::db::UnitOfWork elsewhere(other);
        if (c.lockHeld)
            Query::execute(elsewhere.transaction(), QStringLiteral("UPDATE N_RAJONS SET KODS = 'X' WHERE ISN = :K"),
                           {{QStringLiteral("K"), held}});
        ImportReport report;
        QList<int> taken;
        bool asked = false;
        bool ended = false;
        {
            ImportBatch batch(sessionDb(), report);
            Query::scalar(batch.transaction(),
                          QStringLiteral("SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'TEST_COMMIT_FAILS', '1') FROM RDB$DATABASE"));
            for (int line = 1; line <= 2; ++line) {
                ASSERT_GT(storeLine(batch, prefix + QString::number(line), false), 0);
                batch.accepted(line, prefix + QString::number(line), [&taken, line] { taken << line; });
            }
            ended = c.byAsking ? batch.ask([&] {
                asked = true;
                // nothing of the import is held while the user answers
                EXPECT_FALSE(kv::db::WriteOpen(sessionDb()));
                EXPECT_EQ(committedDistricts(prefix), 2);
            })
                               : batch.finish();
        }
        elsewhere.rollback();
        EXPECT_EQ(ended, !c.lockHeld);
        EXPECT_EQ(asked, c.byAsking && !c.lockHeld);
        EXPECT_EQ(report.stopped, c.lockHeld);
        EXPECT_EQ(committedDistricts(prefix), c.lockHeld ? 0 : 2);
        if (c.lockHeld) {
            // not stored, so not counted: each line is named with the reason
            EXPECT_TRUE(taken.isEmpty());
            ASSERT_EQ(report.refused.size(), 2);
            EXPECT_EQ(report.refused[0].line, 1);
            EXPECT_EQ(report.refused[1].line, 2);
            EXPECT_TRUE(report.refused[0].text.contains(QStringLiteral("cits lietotājs"))) << report.refused[0].text.toStdString();
        } else {
            EXPECT_EQ(taken, (QList<int>{1, 2}));
            EXPECT_TRUE(report.refused.isEmpty());
        }
    }
}

// After a question the import goes on in the same transaction object: a
// line holding it from before the question writes into the next batch.
TEST_F(ImportBatchTest, AfterAQuestionTheLinesGoOnInTheNextBatch)
{
    ImportReport report;
    QList<int> taken;
    {
        ImportBatch batch(sessionDb(), report);
        kv::db::Transaction& tr = batch.transaction();
        ASSERT_GT(storeLine(batch, "Jautā-A", false), 0);
        batch.accepted(1, "Jautā-A", [&taken] { taken << 1; });
        int seen = -1;
        ASSERT_TRUE(batch.ask([&] { seen = committedDistricts("Jautā-"); }));
        EXPECT_EQ(seen, 1);
        EXPECT_EQ(taken, QList<int>{1});
        kv::db::Savepoint unit(tr);
        Query::execute(tr, QStringLiteral("INSERT INTO N_RAJONS (GNOS) VALUES ('Jautā-B')"));
        unit.commit();
        batch.accepted(2, "Jautā-B", [&taken] { taken << 2; });
        EXPECT_EQ(committedDistricts("Jautā-"), 1);
        EXPECT_TRUE(batch.finish());
    }
    EXPECT_EQ(taken, (QList<int>{1, 2}));
    EXPECT_EQ(committedDistricts("Jautā-"), 2);
}

TEST_F(ImportBatchTest, ALockHeldElsewhereIsToldAsAnotherWorkstation)
{
    const int key = insertRow("INSERT INTO N_RAJONS (GNOS) VALUES ('Aizņemts') RETURNING ISN");
    kv::db::Connection other;
    other.open(databasePath(), connectionOptions());
    kv::db::UnitOfWork elsewhere(other);
    Query::execute(elsewhere.transaction(), QStringLiteral("UPDATE N_RAJONS SET KODS = 'X' WHERE ISN = :K"),
                   {{QStringLiteral("K"), key}});
    ImportReport report;
    ImportBatch batch(sessionDb(), report);
    try {
        Query::execute(batch.transaction(), QStringLiteral("UPDATE N_RAJONS SET KODS = 'Y' WHERE ISN = :K"),
                       {{QStringLiteral("K"), key}});
        FAIL() << "the row was not locked";
    } catch (const kv::db::DbError& e) {
        const QString why = ImportWriteRefusal(e);
        EXPECT_TRUE(why.contains(QStringLiteral("cits lietotājs"))) << qUtf8Printable(why);
        EXPECT_FALSE(why.contains(QStringLiteral("Kaut kas nav kārtībā"))) << qUtf8Printable(why);
    }
    EXPECT_EQ(ImportWriteRefusal(kv::db::DbError(QStringLiteral("violation"))),
              QStringLiteral("Kaut kas nav kārtībā !!! violation"));
}

} // namespace
