/*
 * Checks how access grants are validated, stored, deleted and charged, by calling the functions
 * directly with no window between. A charge or a start runs in a transaction, and the minutes used
 * are then read back from the grant rows. Two workstations are played by a second connection to
 * the same database, with the order of charge and commit chosen by the test. The main rules are
 * that a minute goes to one current grant with time left, and that one grant starts one attempt.
 */
#include "ElearningFixture.h"

#include "core/MyProcAccess.h"
#include "elearning/Attempts.h"
#include "elearning/Grants.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

using namespace kv::elearning;

TEST_F(ElearningTest, GrantChecksAndLogRows)
{
    logIn("ADMIN");
    const int student = addUser("JĀNIS", {});
    const int test = addTest("Tests");
    // The blanks around 10 and the equal dates are deliberate: as the last case below this request
    // has to pass, so neither may count as an error.
    GrantRequest ok{student, test, 0, today, today, " 10 "};
    struct Case {
        const char* what;
        GrantRequest r;
        QString field;
    } cases[] = {
        {"nothing chosen", {student, 0, 0, today, today, "10"}, "TEST"},
        {"no minutes", {student, test, 0, today, today, "  "}, "MINUTES"},
        {"minutes not a number", {student, test, 0, today, today, "abc"}, "MINUTES"},
        {"minutes zero", {student, test, 0, today, today, "0"}, "MINUTES"},
        {"minutes negative", {student, test, 0, today, today, "-5"}, "MINUTES"},
        {"minutes fraction", {student, test, 0, today, today, "1.5"}, "MINUTES"},
        {"no user", {0, test, 0, today, today, "10"}, "USER"},
        {"start after end", {student, test, 0, today.addDays(1), today, "10"}, "DAT_NO"},
        {"one day", ok, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckGrant(c.r).field, c.field) << c.what;

    // the first test and material of a database have key 1: they can be granted
    ASSERT_EQ(test, 1);
    const int material = addMaterial("Materiāls");
    ASSERT_EQ(material, 1);
    // Both a test and a material are set here. The check lets that through, and AddGrant then
    // stores the test and leaves the material null.
    GrantRequest one{student, 1, material, today, today.addDays(2), "15"};
    ASSERT_FALSE(CheckGrant(one).refused());
    const int g1 = committed([&](kv::db::Transaction& tr) { return AddGrant(tr, one); });
    const int g2 = committed([&](kv::db::Transaction& tr) {
        return AddGrant(tr, GrantRequest{student, 0, material, today, today, "20"});
    });
    EXPECT_EQ(scalar("SELECT ISTESTS FROM O_ACCESS_TESTMAT WHERE ISN = :K", {{"K", g1}}).toInt(), 1);
    EXPECT_FALSE(scalar("SELECT ISMATERIALS FROM O_ACCESS_TESTMAT WHERE ISN = :K", {{"K", g1}}).isValid()); // the test wins
    EXPECT_EQ(scalar("SELECT PERIODS FROM O_ACCESS_TESTMAT WHERE ISN = :K", {{"K", g1}}).toInt(), 15);
    // A new grant has no minutes used at all, which is null and not 0.
    EXPECT_FALSE(used(g1).isValid());

    committed([&](kv::db::Transaction& tr) {
        EXPECT_FALSE(DeleteGrant(tr, 0)); // nothing selected: nothing happens
        // The second delete of the same key finds no row and returns false. The log below has a
        // single D row, so a delete that removed nothing leaves no trace there either.
        EXPECT_TRUE(DeleteGrant(tr, g2));
        EXPECT_FALSE(DeleteGrant(tr, g2));
    });
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM O_ACCESS_TESTMAT").toInt(), 1);
    // The middle part expected in these log rows is the key of the test or material that was
    // granted, the last part is the grant's own key.
    const QString m = QString::number(material);
    EXPECT_EQ(logRows("O_ACCESS_TESTMAT"),
              QStringList({"J:1:" + QString::number(g1), "J:" + m + ":" + QString::number(g2),
                           "D:" + m + ":" + QString::number(g2)}));
}

TEST_F(ElearningTest, MaterialMinutesChargeOnlyTheOpenMaterial)
{
    const int student = logIn("JĀNIS");
    const int m1 = addMaterial("Lasāmais");
    const int m2 = addMaterial("Cits");
    const int g1 = grant(student, 0, m1, -1, 1, 3);
    const int g2 = grant(student, 0, m2, -1, 1, 3);
    // This grant ended yesterday with all its minutes unused. It is there to show that time left
    // does not help once the period is over.
    const int past = grant(student, 0, m1, -5, -1, 3);

    // Each minute is a transaction of its own. The result says whether a grant was found to charge
    // it to.
    auto tick = [&](int material) {
        return committed([&](kv::db::Transaction& tr) { return ChargeMaterialMinute(tr, student, material); });
    };
    EXPECT_TRUE(tick(m1));
    EXPECT_TRUE(tick(m1));
    // Two of the three minutes are used, so m1 is still open. The list starts with a 0 in front of
    // the real keys, and that 0 is there even when nothing is open.
    EXPECT_EQ(kv::core::AccessibleTestsOrMaterials(kv::core::AccessMaterials),
              "0," + QString::number(m1) + "," + QString::number(m2));
    EXPECT_TRUE(tick(m1)); // the third minute spends it
    EXPECT_EQ(kv::core::AccessibleTestsOrMaterials(kv::core::AccessMaterials), "0," + QString::number(m2));
    // Nothing is left to charge: g1 has used 3 of 3, past has expired, and g2 belongs to the other
    // material.
    EXPECT_FALSE(tick(m1));
    EXPECT_EQ(used(g1).toInt(), 3);
    EXPECT_FALSE(used(g2).isValid());
    EXPECT_FALSE(used(past).isValid());

    // two workstations of the same user charge at once: both minutes count
    kv::db::Connection other;
    other.open(databasePath(), connectionOptions());
    // Both units of work exist before either one charges. Were the second to write back a count
    // read before the first commit, plus one, the grant would end at 1 instead of 2.
    kv::db::UnitOfWork mine(sessionDb());
    kv::db::UnitOfWork theirs(other);
    EXPECT_TRUE(ChargeMaterialMinute(mine.transaction(), student, m2));
    mine.commit();
    EXPECT_TRUE(ChargeMaterialMinute(theirs.transaction(), student, m2));
    theirs.commit();
    EXPECT_EQ(used(g2).toInt(), 2);
}

// Which grant one minute of reading goes to: the current grant of the open
// material that has been started (most minutes used) and still has time.
TEST_F(ElearningTest, AMaterialMinuteGoesToTheStartedGrantFirst)
{
    const int student = logIn("JĀNIS");
    const int m = addMaterial("Lasāmais");
    const int other = addMaterial("Cits");
    // from and to are days counted from today, as the fixture's grant() takes them.
    struct Grant {
        int material, from, to;
        QVariant minutes, used;
    };
    // The started grant stands first in one case and second in another, so taking simply the first
    // row would fail. In "a fresh grant before the started one" the grants have null and 2 minutes
    // used; the second is charged and ends at 3, the first stays untouched.
    struct Case {
        const char* what;
        QList<Grant> grants;
        int charged; // index into grants, -1: none
    } cases[] = {
        {"one current grant", {{m, 0, 0, 5, {}}}, 0},
        {"a past and a current grant", {{m, -3, -1, 5, 1}, {m, -1, 1, 5, {}}}, 1},
        {"a fresh grant before the started one", {{m, -1, 1, 5, {}}, {m, -1, 1, 5, 2}}, 1},
        {"the started grant before a fresh one", {{m, -1, 1, 5, 3}, {m, -1, 1, 5, 0}}, 0},
        {"a spent grant and a fresh one", {{m, -1, 1, 5, 5}, {m, -1, 1, 5, {}}}, 1},
        {"only a grant of another material", {{other, -1, 1, 5, 1}}, -1},
        {"only a future grant", {{m, 1, 3, 5, {}}}, -1},
    };
    for (const Case& c : cases) {
        // Grants left from the case before would still be current and could take the minute.
        exec("DELETE FROM O_ACCESS_TESTMAT");
        QList<int> keys;
        QList<QVariant> before;
        for (const Grant& g : c.grants) {
            keys << grant(student, 0, g.material, g.from, g.to, g.minutes, g.used);
            before << g.used;
        }
        const bool charged = committed([&](kv::db::Transaction& tr) { return ChargeMaterialMinute(tr, student, m); });
        EXPECT_EQ(charged, c.charged >= 0) << c.what;
        for (int i = 0; i < keys.size(); ++i) {
            // A null counts as 0, so a fresh grant goes from 0 to 1 when charged. All grants of
            // the case are compared, which also catches a minute charged twice or to the wrong
            // one.
            const int expected = before[i].toInt() + (i == c.charged ? 1 : 0);
            EXPECT_EQ(used(keys[i]).toInt(), expected) << c.what << ", grant " << i;
        }
    }
}

TEST_F(ElearningTest, TestMinutesCountDownAndSpendTheGrant)
{
    const int student = logIn("JĀNIS");
    const int test = addTest("Tests");
    const int g = grant(student, test, 0, 0, 0, 10);
    QStringList labels;
    for (int i = 0; i < 10; ++i) {
        const TestCharge c = committed([&](kv::db::Transaction& tr) { return ChargeTestMinute(tr, student, test); });
        ASSERT_TRUE(c.timeLeft) << i;
        labels << c.label();
    }
    // The remaining time includes the minute just charged: after the first charge 10 - 1 + 1 gives
    // 10, after the tenth 10 - 10 + 1 gives 1.
    EXPECT_EQ(labels.first(), "Atlikušais laiks : 10 min (1/10)");
    EXPECT_EQ(labels.last(), "Atlikušais laiks : 1 min (10/10)");
    // The eleventh charge finds the ten minutes gone. It reports no time left and does not raise
    // the count to 11.
    const TestCharge end = committed([&](kv::db::Transaction& tr) { return ChargeTestMinute(tr, student, test); });
    EXPECT_FALSE(end.timeLeft);
    EXPECT_EQ(used(g).toInt(), 10);

    // grants without minutes are spent at the first charge, not endless
    struct Case {
        QVariant minutes;
        QVariant used;
    } cases[] = {{QVariant(), QVariant()}, {0, QVariant()}, {0, 0}};
    for (const Case& c : cases) {
        exec("DELETE FROM O_ACCESS_TESTMAT");
        const int none = grant(student, test, 0, 0, 0, c.minutes, c.used);
        const TestCharge first = committed([&](kv::db::Transaction& tr) { return ChargeTestMinute(tr, student, test); });
        EXPECT_FALSE(first.timeLeft);
        // The charge has to leave a mark on such a grant even though it gives no time. That takes
        // the test off the list of open ones, which is then "0" alone.
        EXPECT_GE(used(none).toInt(), 1);
        EXPECT_EQ(kv::core::AccessibleTestsOrMaterials(kv::core::AccessTests), "0");
    }

    // two grants: the attempt uses one, the other stays for another attempt
    exec("DELETE FROM O_ACCESS_TESTMAT");
    // The two grants are alike, so which of them is taken is left open. The checks below hold for
    // both choices: the minutes add up to 2, and one grant is still untouched.
    const int a = grant(student, test, 0, -1, 1, 5);
    const int b = grant(student, test, 0, -1, 1, 5);
    committed([&](kv::db::Transaction& tr) { ChargeTestMinute(tr, student, test); });
    committed([&](kv::db::Transaction& tr) { ChargeTestMinute(tr, student, test); });
    EXPECT_EQ(used(a).toInt() + used(b).toInt(), 2);
    EXPECT_TRUE(used(a).toInt() == 0 || !used(b).isValid());
    // The untouched grant keeps the test open, and the test stands in the list once.
    EXPECT_EQ(kv::core::AccessibleTestsOrMaterials(kv::core::AccessTests), "0," + QString::number(test));
}

// Two workstations (two connections) of one student starting the same test
// on one grant: embedded and on the server.
class TwoStarts : public ElearningTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        // The choice has to be made before the base SetUp, which prepares the database for the
        // test.
        onServer = GetParam();
        ElearningTest::SetUp();
    }
};

// The generator turns the parameter into the end of the test's name, so a failure says Server or
// Embedded and not 0 or 1.
INSTANTIATE_TEST_SUITE_P(Db, TwoStarts, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Server" : "Embedded"; });

TEST_P(TwoStarts, OneGrantStartsOneAttempt)
{
    const int student = logIn("JĀNIS");
    const int test = addTest("Tests");
    addQuestion(test, "2+2", "3\r\n4", 2);
    addQuestion(test, "3+3", "6\r\n7", 1);
    kv::db::Connection other;
    // The second connection plays the other workstation, with transactions of its own on the same
    // database.
    other.open(databasePath(), connectionOptions());
    const QDateTime t1 = QDateTime(today, QTime(10, 0));
    // One second later than t1, because attemptsOf tells attempts apart by their start moment
    // alone.
    const QDateTime t2 = QDateTime(today, QTime(10, 0, 1));

    // one after the other: the second start finds the grant taken and stores nothing
    int g = grant(student, test, 0, 0, 0, 10);
    {
        kv::db::UnitOfWork mine(sessionDb());
        const StartedAttempt a = BeginAttempt(mine.transaction(), student, test, t1, true);
        mine.commit();
        EXPECT_EQ(a.outcome, StartOutcome::Started);
        EXPECT_EQ(a.attempt.questions.size(), 2);
        // The start itself charges the first minute, so the label already shows 1 of 10 before a
        // tick has come.
        EXPECT_EQ((TestCharge{true, a.periods, a.used}.label()), "Atlikušais laiks : 10 min (1/10)");
        kv::db::UnitOfWork theirs(other);
        const StartedAttempt b = BeginAttempt(theirs.transaction(), student, test, t2, true);
        theirs.commit();
        EXPECT_EQ(b.outcome, StartOutcome::NoGrant);
        EXPECT_TRUE(b.attempt.questions.isEmpty());
    }
    EXPECT_EQ(attemptsOf(student), 1);
    EXPECT_EQ(used(g).toInt(), 1);

    // at the same instant: while one start holds the grant, the other is refused
    exec("DELETE FROM O_TEST_RESULT");
    // The results and the grant of the first part have to go, or they would count in the checks
    // that follow.
    exec("DELETE FROM O_ACCESS_TESTMAT");
    g = grant(student, test, 0, 0, 0, 10);
    {
        kv::db::UnitOfWork mine(sessionDb());
        kv::db::UnitOfWork theirs(other);
        // mine is not committed yet, so the second start below meets a grant that is held but not
        // visibly used.
        EXPECT_EQ(BeginAttempt(mine.transaction(), student, test, t1, true).outcome, StartOutcome::Started);
        bool refused = false;
        // The refusal may come in two forms: NoGrant as the outcome, or a lock conflict thrown by
        // the database. A DbError of another kind leaves refused false and fails the test.
        try {
            refused = BeginAttempt(theirs.transaction(), student, test, t2, true).outcome == StartOutcome::NoGrant;
        } catch (const kv::db::DbError& e) {
            refused = e.isLockConflict();
        }
        EXPECT_TRUE(refused);
        theirs.rollback();
        mine.commit();
    }
    EXPECT_EQ(attemptsOf(student), 1);
    EXPECT_EQ(used(g).toInt(), 1);

    // a second grant of the test is a second attempt
    const int g2 = grant(student, test, 0, 0, 0, 10);
    kv::db::UnitOfWork theirs(other);
    // g still has minutes, but an attempt was started on it already. The new start takes the
    // untouched g2, so each grant ends with one minute, 2 in all.
    EXPECT_EQ(BeginAttempt(theirs.transaction(), student, test, t2, true).outcome, StartOutcome::Started);
    theirs.commit();
    EXPECT_EQ(attemptsOf(student), 2);
    EXPECT_EQ(used(g).toInt() + used(g2).toInt(), 2);
}
