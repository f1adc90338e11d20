/*
 * Checks the copying of study plan rows into grade rows, chosen by a comma-separated list of plan
 * keys. Each test inserts plan rows, passes their keys to the copy inside a committed transaction,
 * then counts or reads the grade rows. A plan row that already has its grade row is passed over,
 * so the copy can be repeated without adding duplicates. The tests also cover the log rows, key
 * text that must be refused and lists long enough to be split.
 */
#include "core/MyProcGrades.h"
#include "core/Session.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "support/TestSupport.h"

using namespace kv::core;
using kv::test::DbTest;

class PlanToGradesTest : public DbTest {
protected:
    // The rows it refers to are put in place before the plan row itself. The returned key is what
    // the tests put into the key list, and the fixed 2 and 3 points are read back later from the
    // grade row.
    static int plan(const QVariant& student, const QVariant& course, const QVariant& semester, const QVariant& year,
                    const QVariant& kind = 0)
    {
        ensureRow("N_STUDENTS", student);
        ensureRow("N_STUDKURSS", course);
        ensureRow("N_SEMESTRI", semester);
        ensureRow("N_PASNIEDZEJS", 1); // the grade rows name the placeholder teacher
        return committed([&](kv::db::Transaction& tr) { return kv::db::Query::insertReturningIsn(tr,
            "INSERT INTO O_STUDPLANI (ISSTUDENTS, ISSTUDKURSS, ISSEMESTRIS, MAC_GADS, KONTR_VEIDS, KREDITPUNKTI, ECTS_PUNKTI) "
            "VALUES (:S, :C, :M, :Y, :K, 2, 3) RETURNING ISN",
            {{"S", student}, {"C", course}, {"M", semester}, {"Y", year}, {"K", kind}}); });
    }
    // The operation as a window runs it: one unit of work, committed.
    static void copyPlanToGrades(const QString& keys)
    {
        // An exception from the copy passes through to the caller, which the tests on bad key text
        // rely on.
        committed([&](kv::db::Transaction& tr) { CopyPlanToGrades(tr, keys); });
    }
    static int grades() { return scalar("SELECT COUNT(*) FROM O_ATZIMES").toInt(); }
    // Rows visible to another connection: what was committed.
    int committedGrades()
    {
        // A separate connection does not see uncommitted rows, so this count would stay at 0 if
        // the copy were left without a commit.
        kv::db::Connection other;
        other.open(databasePath());
        const int n = kv::db::Query::scalar(other.defaultTransaction(), "SELECT COUNT(*) FROM O_ATZIMES").toInt();
        other.defaultTransaction().commit();
        other.close();
        return n;
    }
};

TEST_F(PlanToGradesTest, CopiesOnceAndWritesTheGradeRowAndLog)
{
    // The copy takes both the grade date and the entry time from this clock, and the user key 7
    // goes into the grade row and the log.
    kv::clock::setFixed(QDateTime(QDate(2021, 2, 3), QTime(10, 20, 30)));
    MainFormDati().UserIsn = 7;
    // The kind differs between the two plans, so reading 3 back for course 34 shows that it comes
    // from the right plan row.
    const int a = plan(12, 34, 5, "2020/2021", 3);
    const int b = plan(12, 35, 5, "2020/2021", 1);
    const QString keys = QStringLiteral("%1,%2").arg(a).arg(b);

    copyPlanToGrades(keys);
    EXPECT_EQ(grades(), 2);
    EXPECT_EQ(committedGrades(), 2);
    copyPlanToGrades(keys); // the second call finds both
    EXPECT_EQ(grades(), 2);

    const auto rs = kv::db::Query::select(MainFormDati().STUDENTS_DB_TRAN,
        "SELECT ISSTUDENTS, ISSTUDKURSS, ISSEMESTRIS, MAC_GADS, KREDITPUNKTI, ECTS_PUNKTI, VEIDS, ISPASNIEDZEJS, ATZIME, "
        "LAPAS_NR, DATUMS, ISUSER_NEW, IEVDAT_NEW, PASN_AKADEM_AMATS FROM O_ATZIMES WHERE ISSTUDKURSS = 34");
    // Stops here if the row is missing, since the checks below read row 0.
    ASSERT_EQ(rs.size(), 1);
    EXPECT_EQ(rs.value(0, "ISSTUDENTS").toInt(), 12);
    EXPECT_EQ(rs.value(0, "ISSEMESTRIS").toInt(), 5);
    EXPECT_EQ(rs.value(0, "MAC_GADS").toString(), "2020/2021");
    EXPECT_DOUBLE_EQ(rs.value(0, "KREDITPUNKTI").toDouble(), 2.0);
    EXPECT_DOUBLE_EQ(rs.value(0, "ECTS_PUNKTI").toDouble(), 3.0);
    EXPECT_EQ(rs.value(0, "VEIDS").toInt(), 3);
    // The plan row sets none of the next three columns; the copy fills them with fixed starting
    // values.
    EXPECT_EQ(rs.value(0, "ISPASNIEDZEJS").toInt(), 1);
    EXPECT_EQ(rs.value(0, "ATZIME").toInt(), 0);
    EXPECT_EQ(rs.value(0, "LAPAS_NR").toString(), "0");
    EXPECT_EQ(rs.value(0, "DATUMS").toDate(), QDate(2021, 2, 3));
    EXPECT_EQ(rs.value(0, "ISUSER_NEW").toInt(), 7);
    EXPECT_EQ(rs.value(0, "IEVDAT_NEW").toDateTime(), QDateTime(QDate(2021, 2, 3), QTime(10, 20, 30)));
    EXPECT_FALSE(rs.value(0, "PASN_AKADEM_AMATS").isValid());

    const auto log = kv::db::Query::select(MainFormDati().STUDENTS_DB_TRAN,
        "SELECT TAUSTINS, NUMURS, BAZE, ISN_BAZE, PIEZIMES, ISUSER FROM O_OPERACIJAS ORDER BY ISN");
    // Two rows after two calls: the second call copied nothing and so logged nothing.
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log.value(0, "TAUSTINS").toString(), "J");
    EXPECT_EQ(log.value(0, "NUMURS").toString(), "");
    EXPECT_EQ(log.value(0, "BAZE").toString(), "O_ATZIMES");
    // The log holds 0 here and not the key of the new grade row, so the student, course and year
    // in PIEZIMES are what identify it.
    EXPECT_EQ(log.value(0, "ISN_BAZE").toInt(), 0);
    EXPECT_EQ(log.value(0, "ISUSER").toInt(), 7);
    EXPECT_EQ(log.value(0, "PIEZIMES").toString(), "Isstudents=12 Isstudkurss=34 Mac.Gads=2020/2021 Kopēts no O_STUDPLANI");
    kv::clock::reset();
}

TEST_F(PlanToGradesTest, StudyYearAndEmptyValuesTakePartInTheMatch)
{
    const int withYear = plan(12, 34, 5, "2020/2021");
    copyPlanToGrades(QString::number(withYear));
    // Student, course and semester equal those of the first plan, so only the year can keep the
    // two apart.
    const int nextYear = plan(12, 34, 5, "2021/2022");
    const int noSemester = plan(12, 36, QVariant(), QVariant());
    // Blanks around the keys are allowed. The first key already has its grade row, so the three
    // keys add only two rows to the one present.
    const QString keys = QStringLiteral(" %1 , %2,%3").arg(withYear).arg(nextYear).arg(noSemester);
    copyPlanToGrades(keys);
    EXPECT_EQ(grades(), 3); // the other study year gets its own row
    // In SQL, NULL does not equal NULL, so a plain comparison would miss the row without a
    // semester and add it again on each call.
    copyPlanToGrades(keys);
    EXPECT_EQ(grades(), 3); // the row without a semester is found as semester 0
    // "no semester" is stored as NULL
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM O_ATZIMES WHERE ISSTUDKURSS = 36 AND ISSEMESTRIS IS NULL AND MAC_GADS = ''").toInt(), 1);
}

TEST_F(PlanToGradesTest, OnlyWholeNumberKeysReachTheStatement)
{
    const int a = plan(12, 34, 5, "2020/2021");
    // An empty list is no error; it copies nothing.
    copyPlanToGrades("");
    EXPECT_EQ(grades(), 0);
    // The text starts with a real plan key, so a copy that used even part of it would leave a
    // grade row behind.
    EXPECT_THROW(copyPlanToGrades(QStringLiteral("%1) OR (1=1").arg(a)), std::invalid_argument);
    // A trailing comma spoils the whole list: the good key before it is not copied either.
    EXPECT_THROW(copyPlanToGrades(QStringLiteral("%1,").arg(a)), std::invalid_argument);
    EXPECT_EQ(grades(), 0);
}

TEST_F(PlanToGradesTest, LongKeyListsAreSplit)
{
    QStringList keys;
    // With the two real keys the list has 3102 entries. One real key sits near the front and one
    // at the very end, so a copy that handled only the first run would give 1 row.
    for (int i = 0; i < 3100; ++i)
        keys << QString::number(100000 + i); // rows that do not exist
    const int a = plan(12, 34, 5, "2020/2021");
    const int b = plan(12, 35, 5, "2020/2021");
    keys.insert(10, QString::number(a));
    keys << QString::number(b); // in the third run
    copyPlanToGrades(keys.join(u','));
    EXPECT_EQ(grades(), 2);
}
