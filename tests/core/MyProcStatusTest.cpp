/*
 * Checks the two ways of telling a student's status, and the course year of a semester.
 * StudentStatusSql gives a condition on the columns of N_STUDENTS, while StudentMatchesStatus and
 * StudentStatusMatcher decide between active and on leave from the orders. An order is a header in
 * O_PAVELE_HD with its date and kind, plus a row in O_PAVELE_DT that ties it to the student. The
 * fixture inserts these records and compares the single and the batch form on every check of
 * active and on leave.
 */
#include "core/MyProcStatus.h"
#include "core/Session.h"
#include "platform/db/Query.h"
#include "support/TestSupport.h"

using namespace kv::core;
using kv::test::DbTest;

// Each test gets three kinds of order: one that starts a leave, one that ends it and one that does
// neither. Tests add students and orders and refer to them by the returned ISN.
class StatusTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        leaveKind = kind("T", "F");
        returnKind = kind("F", "T");
        otherKind = kind("F", "F");
    }
    // Appends the RETURNING clause itself, so the statement passed in must be an INSERT without
    // one.
    static int add(const QString& sql, const QVariantMap& params = {})
    {
        return kv::test::DbTest::insertRow(sql + " RETURNING ISN", params);
    }
    // The two flags are the text values 'T' and 'F'; the first marks a kind that starts a leave,
    // the second one that ends it.
    static int kind(const char* from, const char* to)
    {
        return add("INSERT INTO N_PAVELES (GNOS, AKADEMATVALIN_UZ, AKADEMATVALIN_NO) VALUES ('k', :U, :N)",
                   {{"U", QString::fromLatin1(from)}, {"N", QString::fromLatin1(to)}});
    }
    // The defaults give a matriculated student with no exmatriculation number and NULL in the
    // leave column. Students made this way share the number I-1 and differ by ISN.
    static int student(const QVariant& imatrik = "I-1", const QVariant& eksmatrik = {}, const QVariant& leave = {})
    {
        return add("INSERT INTO N_STUDENTS (VARDS, UZVARDS, IMATRIK_NR, EKSMATRIK_NR, AKAD_ATV) VALUES ('A', 'B', :I, :E, :L)",
                   {{"I", imatrik}, {"E", eksmatrik}, {"L", leave}});
    }
    // One order of the kind about the student; returns the header key.
    static int order(int student, int kind, const QVariant& signedOn, int headerDeleted = 0, int rowDeleted = 0)
    {
        // The same date goes into DATUMS and DATUMS_PARAKSTS, so these tests do not show which of
        // the two decides.
        const int hd = add("INSERT INTO O_PAVELE_HD (DATUMS, DATUMS_PARAKSTS, NUMURS, ISPAVELE, DZESTS) "
                           "VALUES (:D, :P, 'R-1', :K, :X)",
                           {{"D", signedOn}, {"P", signedOn}, {"K", kind}, {"X", headerDeleted}});
        add("INSERT INTO O_PAVELE_DT (ISPAVELE_HD, ISSTUDENTS, DZESTS) VALUES (:H, :S, :X)",
            {{"H", hd}, {"S", student}, {"X", rowDeleted}});
        return hd;
    }
    // Status 0 (active) and 2 (on leave) by the orders.
    static std::pair<bool, bool> activeAndOnLeave(int student)
    {
        const std::pair<bool, bool> one = {StudentMatchesStatus(student, StatusActive),
                                           StudentMatchesStatus(student, StatusOnLeave)};
        // the batch form reads the same orders in two statements and must agree
        const StudentStatusMatcher many;
        // The matcher is built anew on each call, after the orders of the test were inserted, so
        // it cannot answer from an older state.
        EXPECT_EQ(std::make_pair(many.matches(student, StatusActive), many.matches(student, StatusOnLeave)), one);
        for (int status : {int(StatusExmatriculated), int(StatusAll), 7})
            EXPECT_EQ(many.matches(student, status), StudentMatchesStatus(student, status));
        return one;
    }
    int leaveKind = 0, returnKind = 0, otherKind = 0;
};

TEST_F(StatusTest, StatusConditionsSelectTheRightStudents)
{
    const int active = student("I-1", {}, 0);
    const int activeNullLeave = student("I-2", "", QVariant());
    const int notMatriculated = student("", {}, 0);
    const int exmatriculated = student("I-3", "E-1", 0);
    const int onLeave = student("I-4", {}, 1);
    const int exOnLeave = student("I-5", "E-2", 1);
    // The condition is pasted between WHERE 1=1 and ORDER BY, so one that filters has to bring its
    // own AND.
    const auto select = [](int status) {
        QList<int> keys;
        for (const auto& row : kv::db::Query::select(MainFormDati().STUDENTS_DB_TRAN,
                 "SELECT ISN FROM N_STUDENTS WHERE 1=1" + StudentStatusSql(status) + "ORDER BY ISN").rows)
            keys << row[0].toInt();
        return keys;
    };
    // Active means a matriculation number, no exmatriculation number and no leave, where NULL and
    // "" or 0 are equal. The exmatriculation number outweighs the leave column: the student with
    // E-2 and leave 1 is found as exmatriculated and not as on leave.
    EXPECT_EQ(select(StatusActive), QList<int>({active, activeNullLeave}));
    EXPECT_EQ(select(StatusExmatriculated), QList<int>({exmatriculated, exOnLeave}));
    EXPECT_EQ(select(StatusOnLeave), QList<int>({onLeave}));
    EXPECT_EQ(select(StatusAll).size(), 6);
    // An unknown status adds no condition, whereas StudentMatchesStatus answers false for one.
    EXPECT_EQ(StudentStatusSql(9), "");
    EXPECT_TRUE(select(StatusAll).contains(notMatriculated));
}

TEST_F(StatusTest, LeaveOrdersDecideActiveOrOnLeave)
{
    using P = std::pair<bool, bool>;
    const int none = student();
    EXPECT_EQ(activeAndOnLeave(none), P(true, false));
    // The orders settle only active and on leave. For these two statuses the answer is true for a
    // student without any order, and also without an exmatriculation number.
    EXPECT_TRUE(StudentMatchesStatus(none, StatusExmatriculated));
    EXPECT_TRUE(StudentMatchesStatus(none, StatusAll));
    EXPECT_FALSE(StudentMatchesStatus(none, 7));

    const int onLeave = student();
    order(onLeave, leaveKind, QDate(2022, 2, 1));
    // A later order of a neutral kind does not end the leave.
    order(onLeave, otherKind, QDate(2022, 3, 1));
    EXPECT_EQ(activeAndOnLeave(onLeave), P(false, true));
    EXPECT_FALSE(StudentMatchesStatus(onLeave, 7));

    const int returned = student();
    order(returned, leaveKind, QDate(2022, 2, 1));
    order(returned, returnKind, QDate(2022, 9, 1));
    EXPECT_EQ(activeAndOnLeave(returned), P(true, false));

    const int deletedHeader = student();
    // A deletion mark on the header or on the student's row is enough to drop the order; this case
    // and the next test them one at a time.
    order(deletedHeader, leaveKind, QDate(2022, 2, 1), 1, 0);
    EXPECT_EQ(activeAndOnLeave(deletedHeader), P(true, false));

    const int deletedRow = student();
    order(deletedRow, leaveKind, QDate(2022, 2, 1), 0, 1);
    EXPECT_EQ(activeAndOnLeave(deletedRow), P(true, false));

    const int tooOld = student();
    // A leave this old is ignored although no return follows. The limit itself is not pinned: it
    // lies after 2000-01-01 and not after 2022-02-01, which the other cases count.
    order(tooOld, leaveKind, QDate(2000, 1, 1));
    EXPECT_EQ(activeAndOnLeave(tooOld), P(true, false));

    const int sameDayReturn = student();
    order(sameDayReturn, leaveKind, QDate(2022, 2, 1));
    order(sameDayReturn, returnKind, QDate(2022, 2, 1)); // not later than the start
    EXPECT_EQ(activeAndOnLeave(sameDayReturn), P(false, true));

    const int leftAgain = student();
    order(leftAgain, leaveKind, QDate(2021, 2, 1));
    order(leftAgain, returnKind, QDate(2021, 9, 1));
    order(leftAgain, leaveKind, QDate(2022, 2, 1)); // only the latest start counts
    EXPECT_EQ(activeAndOnLeave(leftAgain), P(false, true));

    const int deletedReturn = student();
    order(deletedReturn, leaveKind, QDate(2022, 2, 1));
    order(deletedReturn, returnKind, QDate(2022, 9, 1), 0, 1);
    EXPECT_EQ(activeAndOnLeave(deletedReturn), P(false, true));

    const int otherStudentsReturn = student();
    order(otherStudentsReturn, leaveKind, QDate(2022, 2, 1));
    // The return belongs to another student, so it must not end this leave. That student's own
    // checks are already done above.
    order(none, returnKind, QDate(2022, 9, 1));
    EXPECT_EQ(activeAndOnLeave(otherStudentsReturn), P(false, true));
}

TEST_F(StatusTest, CourseYearOfSemester)
{
    // Each semester number stands between bars, so that 1 is not found inside 11. Semester 1 of
    // programme R shows it: a bare search would hit '|11|' and give year 6, while the right answer
    // is 1. Year 1 is also the answer for a semester in no list, such as 6 in P, and for a
    // programme that does not exist.
    const int p = add("INSERT INTO N_STUDPROGR (GNOS, KURSS1_SEM, KURSS2_SEM, KURSS3_SEM) VALUES "
                      "('P', '|1||2|', '|3||4|', '|5|')");
    const int q = add("INSERT INTO N_STUDPROGR (GNOS, KURSS1_SEM) VALUES ('Q', '|13|')");
    const int r = add("INSERT INTO N_STUDPROGR (GNOS, KURSS6_SEM) VALUES ('R', '|11|')");
    struct Case {
        int programme, semester, expected;
    } cases[] = {
        {p, 1, 1}, {p, 2, 1}, {p, 3, 2}, {p, 4, 2}, {p, 5, 3}, {p, 6, 1},
        {q, 3, 1}, {q, 13, 1}, {r, 11, 6}, {r, 1, 1}, {424242, 3, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CourseYearOfSemester(c.programme, c.semester), c.expected) << c.programme << "/" << c.semester;
}
