#include "core/MyProcKeys.h"
#include "core/Session.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "support/TableReads.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QSet>

using namespace kv::core;
using kv::db::Query;
using kv::test::DbTest;

namespace {

constexpr int kRows = 25000; // rows 1 … kRows

// The keys of a case: every `step`th row from `first`, `count` of them, each
// given twice when `twice`, with keys no row has among them.
QList<int> keysOf(int first, int step, int count, bool twice)
{
    QList<int> keys;
    for (int i = 0; i < count; ++i) {
        keys << first + i * step;
        if (twice)
            keys << first + i * step;
    }
    keys << -7 << 0 << kRows + 1000;
    return keys;
}

// What the statement must find, from the keys alone.
QPair<qint64, qint64> expected(const QList<int>& keys)
{
    qint64 count = 0, sum = 0;
    for (const int k : QSet<int>(keys.begin(), keys.end()))
        if (k >= 1 && k <= kRows) {
            ++count;
            sum += k;
        }
    return {count, sum};
}

} // namespace

// A set of keys of any size restricts a statement on the database: embedded
// and on the test server, in a reading transaction and a writing one, also
// as a workstation user who has only the workstation role's rights.
class KeySetTest : public DbTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        onServer = GetParam();
        DbTest::SetUp();
        if (IsSkipped())
            return;
        exec("CREATE TABLE KV_TEST_ROWS (N INTEGER NOT NULL PRIMARY KEY, M INTEGER DEFAULT 0 NOT NULL)");
        exec("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + QString::number(kRows)
             + ") DO BEGIN INSERT INTO KV_TEST_ROWS (N) VALUES (: I); I = I + 1; END END");
        exec("GRANT SELECT ON KV_TEST_ROWS TO ROLE KOLVARA_DARBS");
    }

    static QPair<qint64, qint64> found(kv::db::Transaction& tr, const QString& condition)
    {
        const kv::db::RowSet rs = Query::select(tr, "SELECT COUNT(*), COALESCE(SUM(N), 0) FROM KV_TEST_ROWS WHERE "
                                                        + condition);
        return {rs.rows[0][0].toLongLong(), rs.rows[0][1].toLongLong()};
    }
    static int keyRows(kv::db::Transaction& tr)
    {
        return Query::scalar(tr, "SELECT COUNT(*) FROM KV_ATSLEGAS").toInt();
    }
};

TEST_P(KeySetTest, AnyNumberOfKeysRestrictsAStatement)
{
    const struct {
        const char* name;
        QList<int> keys;
        bool inTable;
    } cases[] = {
        {"none", {}, false},
        {"a few", keysOf(5, 7, 3, false), false},
        {"as many as one list takes", keysOf(1, 3, MaxKeysPerIn - 3, false), false},
        {"one more than one list takes", keysOf(2, 5, MaxKeysPerIn - 2, false), true}, // with the three strays
        {"a whole college, each twice", keysOf(1, 1, 20000, true), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // the session's long-lived reading transaction
        kv::db::Transaction& reading = MainFormDati().STUDENTS_DB_TRAN;
        {
            const KeySet set(reading, c.keys);
            EXPECT_EQ(set.inTable(), c.inTable);
            const QString condition = set.condition("KV_TEST_ROWS.N");
            EXPECT_LT(condition.size(), 20000) << "the statement's text stays within what the server takes";
            EXPECT_EQ(found(reading, condition), expected(c.keys));
            // and beside a second set in the same statement: the rows of both
            const QList<int> odd = keysOf(1, 2, 12000, false);
            const KeySet other(reading, odd);
            QList<int> both;
            for (const int k : c.keys)
                if (k % 2 != 0)
                    both << k;
            EXPECT_EQ(found(reading, set.condition("KV_TEST_ROWS.N") + " AND " + other.condition("N")), expected(both));
        }
        EXPECT_EQ(keyRows(reading), 0) << "a set leaves no rows behind in a transaction that lives on";

        // a transaction of its own: the rows go with it
        {
            kv::db::UnitOfWork unit(sessionDb());
            const KeySet set(unit.transaction(), c.keys);
            EXPECT_EQ(found(unit.transaction(), set.condition("N")), expected(c.keys));
            unit.commit();
        }
    }
    EXPECT_THROW(KeySet(MainFormDati().STUDENTS_DB_TRAN, {1}).condition("N) OR (1=1"), std::invalid_argument);
}

// The two forms meet exactly past the most keys one literal list takes
// (1,500): up to there the keys go into the statement's text, each once, and
// the key table stays empty; from 1,501 they go into the key table, each once,
// and the statement names the table, not the keys. Given twice, a key counts
// once. Either way the statement finds exactly the keyed rows.
TEST_P(KeySetTest, TheFormSwitchesJustPastFifteenHundredKeys)
{
    const struct {
        int distinct;
        bool twice;
        bool inTable;
    } cases[] = {{1499, false, false}, {1500, false, false}, {1500, true, false}, {1501, false, true},
                 {1501, true, true}, {1502, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distinct << " keys" << (c.twice ? ", each twice" : ""));
        QList<int> keys;
        for (int i = 1; i <= c.distinct; ++i) {
            keys << 3 * i; // rows 3 … 4,506 of 25,000
            if (c.twice)
                keys << 3 * i;
        }
        kv::db::UnitOfWork unit(sessionDb());
        kv::db::Transaction& tr = unit.transaction();
        const KeySet set(tr, keys);
        const QString condition = set.condition("KV_TEST_ROWS.N");
        const QString join = set.join("T.N");
        EXPECT_EQ(keyRows(tr), c.inTable ? c.distinct : 0) << "rows in the key table";
        for (const QString& text : {condition, join}) {
            EXPECT_EQ(text.contains("KV_ATSLEGAS"), c.inTable) << text.left(200).toStdString();
            EXPECT_EQ(text.count(u','), c.inTable ? 0 : c.distinct - 1) << "keys in the statement's text";
        }
        EXPECT_EQ(found(tr, condition), expected(keys));
        EXPECT_EQ(Query::scalar(tr, "SELECT COUNT(*) FROM KV_TEST_ROWS T " + join).toLongLong(), c.distinct);
        EXPECT_EQ(Query::execute(tr, set.update("KV_TEST_ROWS", "N", "M = 1")), c.distinct);
        EXPECT_EQ(found(tr, "M = 1"), expected(keys));
    }
}

// A join, an update and a delete over the keys reach exactly the keyed rows,
// and read them along the column's index: a few thousand keys of a large
// table do not read the whole table.
TEST_P(KeySetTest, JoinUpdateAndDeleteFindTheKeyedRowsByTheIndex)
{
    const struct {
        const char* name;
        QList<int> keys;
    } cases[] = {
        {"none", {}},
        {"a few", keysOf(5, 7, 3, false)},
        {"as many as one list takes", keysOf(1, 3, MaxKeysPerIn - 3, false)},
        {"a few thousand, each twice", keysOf(2, 9, 2000, true)},
    };
    auto inOrder = [] { return kv::test::RowsReadInOrder(sessionDb(), "KV_TEST_ROWS"); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [count, sum] = expected(c.keys);
        kv::db::UnitOfWork unit(sessionDb());
        kv::db::Transaction& tr = unit.transaction();
        const KeySet set(tr, c.keys);
        ASSERT_EQ(set.inTable(), set.size() > MaxKeysPerIn);

        const qint64 before = inOrder();
        const kv::db::RowSet joined = Query::select(
            tr, "SELECT COUNT(*), COALESCE(SUM(T.N), 0) FROM KV_TEST_ROWS T " + set.join("T.N"));
        EXPECT_EQ(joined.rows[0][0].toLongLong(), count);
        EXPECT_EQ(joined.rows[0][1].toLongLong(), sum);
        EXPECT_EQ(Query::execute(tr, set.update("KV_TEST_ROWS", "N", "M = M + :STEP"), {{"STEP", 2}}), count);
        EXPECT_EQ(Query::execute(tr, set.deleteFrom("KV_TEST_ROWS", "N")), count);
        EXPECT_EQ(inOrder(), before) << "the table was read through";

        EXPECT_EQ(found(tr, "M <> 0"), qMakePair(qint64(0), qint64(0))) << "every updated row was deleted";
        EXPECT_EQ(found(tr, "1=1").first, kRows - count);
        EXPECT_EQ(found(tr, "1=1").second, qint64(kRows) * (kRows + 1) / 2 - sum);
    }
    kv::db::Transaction& reading = MainFormDati().STUDENTS_DB_TRAN;
    const KeySet few(reading, {1}), many(reading, keysOf(1, 1, 2000, false));
    for (const KeySet* s : {&few, &many}) {
        EXPECT_THROW(s->join("N) OR (1=1"), std::invalid_argument);
        EXPECT_THROW(s->update("KV_TEST_ROWS T", "N", "M = 1"), std::invalid_argument);
        EXPECT_THROW(s->deleteFrom("KV_TEST_ROWS", "T.N"), std::invalid_argument);
    }
}

TEST_P(KeySetTest, AWorkstationUserWithTheRoleUsesAWholeCollege)
{
    kv::db::ConnectionOptions clerk{"KV_KLAVA", "Slepens-1", "KOLVARA_DARBS"};
    if (onServer) // embedded, the engine takes the name as given
        exec("CREATE OR ALTER USER KV_KLAVA PASSWORD 'Slepens-1' USING PLUGIN Srp");
    exec("GRANT KOLVARA_DARBS TO KV_KLAVA");
    exec("GRANT UPDATE ON KV_TEST_ROWS TO ROLE KOLVARA_DARBS");
    kv::db::Connection c;
    c.open(databasePath(), clerk);
    const QList<int> keys = keysOf(3, 1, 20000, false);
    for (const auto access : {kv::db::Transaction::Access::ReadOnly, kv::db::Transaction::Access::ReadWrite}) {
        kv::db::Transaction tr(c, access);
        const KeySet set(tr, keys);
        ASSERT_TRUE(set.inTable());
        EXPECT_EQ(found(tr, set.condition("N")), expected(keys));
        EXPECT_EQ(Query::scalar(tr, "SELECT COUNT(*) FROM KV_TEST_ROWS T " + set.join("T.N")).toLongLong(),
                  expected(keys).first);
        if (access == kv::db::Transaction::Access::ReadWrite) {
            EXPECT_EQ(Query::execute(tr, set.update("KV_TEST_ROWS", "N", "M = 1")), expected(keys).first);
        }
        tr.commit();
    }
    c.close();
    // the rights are the role's: the same user without it may not
    kv::db::Connection bare;
    bare.open(databasePath(), {clerk.user, clerk.password, {}});
    {
        kv::db::Transaction tr(bare, kv::db::Transaction::Access::ReadOnly);
        EXPECT_THROW(KeySet(tr, keys), kv::db::DbError);
    }
    bare.close();
    if (onServer)
        exec("DROP USER KV_KLAVA USING PLUGIN Srp");
}

INSTANTIATE_TEST_SUITE_P(Embedded, KeySetTest, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(OnServer, KeySetTest, ::testing::Values(true));
