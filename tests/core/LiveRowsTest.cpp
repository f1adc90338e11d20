/*
 * Checks that the SQL conditions and the C++ test for a deletion mark agree: NULL and 0 mean live,
 * 1 means deleted, in either mark column. The fixture fills one small table, the SQL tests compare
 * the keys a condition selects with the expected set, and the last test feeds the stored marks to
 * IsLiveMark.
 */
#include "core/LiveRows.h"
#include "platform/db/Query.h"
#include "support/TestSupport.h"

#include <QSet>

using kv::core::DeleteMark;
using kv::core::IsLiveMark;
using kv::core::LiveOrderLineSql;
using kv::core::LiveSql;
using kv::db::Query;
using kv::test::DbTest;

namespace {

// Three rows: DZESTS NULL, 0 and 1; DEL_FLAG 1, NULL and 0.
class LiveRows : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The two columns disagree on purpose: row 1 is live by DZESTS and deleted by DEL_FLAG,
        // row 3 the reverse, so a condition reading the wrong column selects a different set.
        exec("CREATE TABLE T_MARKS (ISN INTEGER NOT NULL, DZESTS INTEGER, DEL_FLAG INTEGER)");
        exec("INSERT INTO T_MARKS (ISN, DZESTS, DEL_FLAG) VALUES (1, NULL, 1)");
        exec("INSERT INTO T_MARKS (ISN, DZESTS, DEL_FLAG) VALUES (2, 0, NULL)");
        exec("INSERT INTO T_MARKS (ISN, DZESTS, DEL_FLAG) VALUES (3, 1, 0)");
    }
    static QSet<QString> keys(const QString& sql)
    {
        return committed([&](kv::db::Transaction& tr) {
            QSet<QString> out;
            const kv::db::RowSet rs = Query::select(tr, sql);
            for (const QVariantList& row : rs.rows) {
                QStringList k;
                for (const QVariant& v : row)
                    k << v.toString();
                out.insert(k.join(u'/'));
            }
            return out;
        });
    }
};

} // namespace

TEST_F(LiveRows, NullAndZeroAreLiveOneIsDeleted)
{
    const struct {
        QString from;
        QString condition;
        QSet<QString> live;
    } cases[] = {
        {"T_MARKS", LiveSql(), {"1", "2"}},
        {"T_MARKS", LiveSql("T_MARKS"), {"1", "2"}},
        {"T_MARKS M", LiveSql("M"), {"1", "2"}},
        {"T_MARKS", LiveSql({}, DeleteMark::DelFlag), {"2", "3"}},
        {"T_MARKS A", LiveSql("A", DeleteMark::DelFlag), {"2", "3"}},
        // the marked rows, as a removed order line is found to be revived
        {"T_MARKS", "NOT " + LiveSql(), {"3"}},
        {"T_MARKS A", "NOT " + LiveSql("A", DeleteMark::DelFlag), {"1"}},
    };
    for (const auto& c : cases) {
        // NOT stands directly before the condition, which must therefore bind as one operand: an
        // unbracketed DZESTS IS NULL OR DZESTS = 0 would yield rows 2 and 3 instead of 3.
        const QString sql = "SELECT ISN FROM " + c.from + " WHERE " + c.condition;
        EXPECT_EQ(keys(sql), c.live) << sql.toStdString();
    }
}

// Of the nine pairs, the five containing row 3 on either side must drop out.
TEST_F(LiveRows, AnOrderLineCountsWhenItAndItsHeaderAreLive)
{
    // every header row against every line row: only live pairs remain
    EXPECT_EQ(keys("SELECT H.ISN, L.ISN FROM T_MARKS H CROSS JOIN T_MARKS L WHERE " + LiveOrderLineSql("H", "L")),
              (QSet<QString>{"1/1", "1/2", "2/1", "2/2"}));
}

TEST_F(LiveRows, AMarkReadBackFromTheDatabase)
{
    const kv::db::RowSet rs = committed([](kv::db::Transaction& tr) {
        return Query::select(tr, "SELECT ISN, DZESTS, DEL_FLAG FROM T_MARKS ORDER BY ISN");
    });
    ASSERT_EQ(rs.size(), 3);
    // Indexed by ISN - 1, which holds because the query orders by ISN.
    const bool dzestsLive[] = {true, true, false};
    const bool delFlagLive[] = {false, true, true};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(IsLiveMark(rs.value(i, "DZESTS")), dzestsLive[i]) << i;
        EXPECT_EQ(IsLiveMark(rs.value(i, "DEL_FLAG")), delFlagLive[i]) << i;
    }
    EXPECT_TRUE(IsLiveMark(QVariant())); // no row read at all
}
