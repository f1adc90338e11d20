/*
 * Sets up a restricted user in the shared session data, stores grants for that user and compares
 * the key text the access rule returns for tests and for materials. Grant periods are given as day
 * offsets from the server's date, so the expected text holds on whatever day the tests run. The
 * text is "-1" for a user without restriction and otherwise a list led by 0. The last tests cover
 * the key-list functions: parsing such text, splitting long lists and building the SQL condition.
 */
#include "core/MyProcAccess.h"
#include "core/MyProcKeys.h"
#include "core/Session.h"
#include "platform/clock/Clock.h"
#include "platform/db/Query.h"
#include "support/TestSupport.h"

using namespace kv::core;
using kv::test::DbTest;

class AccessTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        today = scalar("SELECT CURRENT_DATE FROM RDB$DATABASE").toDate();
        // The grant tests need a restricted user: an unrestricted one would get "-1" whatever is
        // stored.
        MainFormDati().UserName = "ANNA";
        MainFormDati().UserIsn = 5;
        MainFormDati().UserLecturerIsn = 0;
    }
    // Offsets count days from today: -1 and 1 run from yesterday to tomorrow, 0 and 0 cover today
    // alone.
    void grant(int user, const QVariant& test, const QVariant& material, int fromDays, int toDays,
               const QVariant& minutes = 60, const QVariant& used = {})
    {
        ensureRow("N_USER", user);
        // a grant names a real test or material, or nothing (NULL)
        const QVariant t = item("O_TEST_HD", test);
        const QVariant m = item("O_MATERIALS", material);
        exec("INSERT INTO O_ACCESS_TESTMAT (ISUSER, ISTESTS, ISMATERIALS, DAT_NO, DAT_LIDZ, PERIODS, IZMANTOTS) "
             "VALUES (:U, :T, :M, :F, :L, :P, :I)",
             {{"U", user}, {"T", t}, {"M", m}, {"F", today.addDays(fromDays)},
              {"L", today.addDays(toDays)}, {"P", minutes}, {"I", used}});
    }
    QVariant item(const char* table, const QVariant& key)
    {
        // An unset key and key 0 both become NULL in the grant.
        if (!key.isValid() || key.toInt() == 0)
            return {};
        ensureRow("N_STUDKURSS", 1);
        ensureRow("N_TEMA", 1);
        // The same key may be granted twice, so the row is added only when it is absent.
        if (scalar(QString("SELECT COUNT(*) FROM %1 WHERE ISN = :K").arg(table), {{"K", key}}).toInt() == 0)
            exec(QString("INSERT INTO %1 (ISN, ISTEMA, DATUMS, GNOS) VALUES (:K, 1, CURRENT_DATE, 'X')").arg(table),
                 {{"K", key}});
        return key;
    }
    QDate today;
};

TEST_F(AccessTest, WhoIsRestricted)
{
    // Lecturer values 0 and 1 restrict ANNA, 2 and 3 do not. ADMIN is free either way, but the
    // name is compared with case, so "admin" is restricted.
    struct Case {
        const char* name;
        int lecturer;
        bool restricted;
    } cases[] = {
        {"ADMIN", 0, false}, {"ADMIN", 1, false}, {"ANNA", 2, false}, {"ANNA", 3, false},
        {"ANNA", 1, true},   {"ANNA", 0, true},   {"admin", 0, true},
    };
    for (const Case& c : cases) {
        MainFormDati().UserName = c.name;
        MainFormDati().UserLecturerIsn = c.lecturer;
        for (const int kind : {AccessTests, AccessMaterials})
            EXPECT_EQ(AccessibleTestsOrMaterials(kind), c.restricted ? "0" : "-1") << c.name << " " << c.lecturer;
    }
}

TEST_F(AccessTest, CurrentUnusedTestGrants)
{
    grant(5, 17, {}, -1, 1);
    grant(5, 17, {}, 0, 0);           // the same test twice: listed once
    grant(5, 23, {}, -3, 0, 60, 0);   // unused
    grant(5, 30, {}, -10, -1);        // ended yesterday
    grant(5, 31, {}, 1, 5);           // starts tomorrow
    grant(5, 32, {}, -1, 1, 60, 1);   // one minute used: the attempt is spent
    grant(5, 0, 40, -1, 1);           // a material grant
    grant(6, 41, {}, -1, 1);          // someone else's
    EXPECT_EQ(AccessibleTestsOrMaterials(AccessTests), "0,17,23");
}

TEST_F(AccessTest, MaterialGrantsStayOpenUntilTheMinutesAreUsed)
{
    // Unlike a test, a material stays open at 59 of 60 minutes and closes at 60 of 60. Without a
    // minute limit it stays open too.
    grant(5, {}, 50, -1, 1, 60, 59);
    grant(5, {}, 51, -1, 1, 60, 60);
    grant(5, {}, 52, -1, 1, QVariant(), QVariant());
    grant(5, {}, 53, -5, -1, 60, 0);   // period over
    grant(5, 60, 0, -1, 1);            // a test grant
    grant(5, {}, 50, 0, 2, 10, 0);     // a second grant for 50
    EXPECT_EQ(AccessibleTestsOrMaterials(AccessMaterials), "0,50,52");
    EXPECT_EQ(AccessibleTestsOrMaterials(7), "0,50,52"); // any kind but 1 means materials
}

TEST_F(AccessTest, TodayIsTheServersDate)
{
    grant(5, 17, 70, 0, 0);
    // If the rule read this clock, the one-day grant would lie three years ahead and both lists
    // would be just "0".
    kv::clock::setFixed(QDateTime(today.addYears(-3), QTime(12, 0))); // a workstation clock far off
    EXPECT_EQ(AccessibleTestsOrMaterials(AccessTests), "0,17");
    EXPECT_EQ(AccessibleTestsOrMaterials(AccessMaterials), "0,70");
    kv::clock::reset();
}

TEST(KeyLists, ParseAndSplit)
{
    EXPECT_EQ(ParseKeyList(""), QList<int>());
    EXPECT_EQ(ParseKeyList(" 1, 2 ,3"), QList<int>({1, 2, 3}));
    EXPECT_EQ(ParseKeyList("0,17,23"), QList<int>({0, 17, 23}));
    EXPECT_EQ(ParseKeyList("-1"), QList<int>({-1}));
    // Empty text is a valid empty list, but an empty item between commas fails the whole text.
    EXPECT_FALSE(ParseKeyList("1,,2"));
    EXPECT_FALSE(ParseKeyList("1;2"));
    EXPECT_FALSE(ParseKeyList("1) OR (1=1"));
    EXPECT_FALSE(ParseKeyList("1.5"));

    QList<int> keys;
    // 3001 keys are the fewest that need a third run: 1500, 1500 and 1.
    for (int i = 1; i <= 3001; ++i)
        keys << i;
    const auto runs = SplitKeys(keys);
    ASSERT_EQ(runs.size(), 3);
    EXPECT_EQ(runs[0].size(), 1500);
    EXPECT_EQ(runs[2], QList<int>({3001}));
    // An empty list must match no row, and "IN ()" would not be valid SQL.
    EXPECT_EQ(KeyInCondition("O_TEST_HD.ISN", {}), "(1=0)");
    EXPECT_EQ(KeyInCondition("ISN", {4, 5}), "(ISN IN (4,5))");
    EXPECT_EQ(KeyInCondition("ISN", keys).count(" IN ("), 3);
    EXPECT_THROW(KeyInCondition("ISN) OR (1=1", {1}), std::invalid_argument);
}

TEST_F(AccessTest, SplitConditionRunsOnTheDatabase)
{
    QList<int> keys;
    // With the two real users this makes 4002 keys, in runs of 1500, 1500 and 1002.
    for (int i = 0; i < 4000; ++i)
        keys << 100000 + i;
    const int first = addUser("PĒTERIS", "");
    const int second = addUser("ILZE", "");
    addUser("JURIS", "");
    keys.insert(0, first);
    keys << second; // in the third run
    const auto rs = kv::db::Query::select(MainFormDati().STUDENTS_DB_TRAN,
        "SELECT ISN FROM N_USER WHERE " + KeyInCondition("N_USER.ISN", keys) + " ORDER BY ISN");
    ASSERT_EQ(rs.size(), 2);
    EXPECT_EQ(rs.rows[0][0].toInt(), first);
    EXPECT_EQ(rs.rows[1][0].toInt(), second);
}
