#include "masterdata/CommittedOps.h"
#include "PlanFixture.h"
#include "masterdata/plans/StudyPlanWork.h"
#include "masterdata/plans/StudyPlans.h"

using namespace kv::masterdata;

namespace {

class PlanCopy : public PlanFixture {
protected:
    // Student 106 (group B) has a plan of three courses; its keys.
    QList<int> sourcePlan()
    {
        kv::test::addCourseToPlan(20, 106, "2024/2025");
        kv::test::addCourseToPlan(21, 106, "2024/2025");
        kv::test::addCourseToPlan(22, 106, "2024/2025");
        return keysOf(rows("SELECT ISN FROM O_STUDPLANI WHERE ISSTUDENTS = 106 ORDER BY ISN"));
    }
    static int planRows(int student)
    {
        return count("O_STUDPLANI", QStringLiteral("ISSTUDENTS = %1").arg(student));
    }
};

TEST_F(PlanCopy, NothingRememberedIsSaidAndChangesNothing)
{
    StudyPlanWork work;
    work.remember({});
    EXPECT_TRUE(work.RememberedPlanRows.isEmpty());
    EXPECT_EQ(work.copyToStudent(100), 0);
    EXPECT_EQ(prompts.lastMessage(), "Sākumā lūdzu ieliekat studiju kursus atmiņā !!!");
    prompts.messages.clear();
    EXPECT_EQ(work.copyToGroup({100, 101}), 0);
    EXPECT_EQ(prompts.lastMessage(), "Sākumā lūdzu ieliekat studiju kursus atmiņā !!!");
    EXPECT_EQ(count("O_STUDPLANI"), 0);
}

TEST_F(PlanCopy, CopyingBackIntoTheSameStudentAsksForEveryRow)
{
    const QList<int> keys = sourcePlan();
    StudyPlanWork work;
    work.remember(keys);
    EXPECT_EQ(work.RememberedPlanRows, JoinKeys(keys));
    EXPECT_FALSE(work.RememberedPlanRows.endsWith(u','));
    prompts.answers = {kv::Prompts::Answer::No, kv::Prompts::Answer::Yes, kv::Prompts::Answer::No};
    EXPECT_EQ(work.copyToStudent(106), 1);
    ASSERT_EQ(prompts.questions.size(), 3);
    EXPECT_EQ(prompts.questions[0], "Atkārtojas studiju kurss : Matemātika\n Vai pievienot vēlreiz ?");
    EXPECT_EQ(planRows(106), 4);
    // the Yes made a second identical row, transfer columns not copied
    EXPECT_EQ(count("O_STUDPLANI", "ISSTUDENTS = 106 AND ISSTUDKURSS = 21"), 2);
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT APRAKSTS || MAC_GADS || ISSEMESTRIS || KREDITPUNKTI) FROM O_STUDPLANI "
                     "WHERE ISSTUDKURSS = 21").toInt(), 1);
}

TEST_F(PlanCopy, GroupCopyAsksOnlyWhereAStudentHasTheCourse)
{
    const QList<int> keys = sourcePlan();
    kv::test::addCourseToPlan(20, 100, "2024/2025"); // same course, semester row and year: asked
    kv::test::addCourseToPlan(21, 101, "2030/2031"); // another year: not a duplicate
    StudyPlanWork work;
    work.remember(keys);
    const QList<int> group = keysOf(PlanStudents({5, "1", "A", 0, {}}));
    ASSERT_EQ(group.size(), 4);
    prompts.answers = {kv::Prompts::Answer::No};
    EXPECT_EQ(work.copyToGroup(group), 11);
    EXPECT_EQ(prompts.questions.size(), 1);
    EXPECT_EQ(planRows(100), 3);
    EXPECT_EQ(planRows(101), 4);
    EXPECT_EQ(planRows(102), 3);
    EXPECT_EQ(planRows(103), 0); // on leave: not listed, not copied to
    // committed per student
    kv::core::sessionTransaction().rollback(); // what was committed stays
    EXPECT_EQ(planRows(107), 3);
}

// A remembered row meeting a plan row of its course, semester row and year
// is asked about, whether the student had that row or this copy has just
// added it from an earlier remembered row; Yes adds it, No skips it.
TEST_F(PlanCopy, ARowMeetingOneHadOrJustAddedIsAskedAbout)
{
    QList<int> keys = sourcePlan();
    // a second remembered row of the second course's place
    exec("INSERT INTO O_STUDPLANI (ISSTUDENTS, ISSTUDKURSS, ISSEMESTRIS, MAC_GADS) "
         "SELECT ISSTUDENTS, ISSTUDKURSS, ISSEMESTRIS, MAC_GADS FROM O_STUDPLANI WHERE ISN = :K", {{"K", keys[1]}});
    keys = keysOf(rows("SELECT ISN FROM O_STUDPLANI WHERE ISSTUDENTS = 106 ORDER BY ISN"));
    ASSERT_EQ(keys.size(), 4);
    using A = kv::Prompts::Answer;
    const struct {
        const char* name;
        bool had;
        std::deque<A> answers;
        int asked, rowsOfCourse;
    } cases[] = {
        {"just added, Yes", false, {A::Yes}, 1, 2},
        {"just added, No", false, {A::No}, 1, 1},
        {"had, No and No", true, {A::No, A::No}, 2, 1},
        {"had, Yes and No", true, {A::Yes, A::No}, 2, 2},
        {"had, No and Yes", true, {A::No, A::Yes}, 2, 2},
        {"had, Yes and Yes", true, {A::Yes, A::Yes}, 2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM O_STUDPLANI WHERE ISSTUDENTS = 100");
        if (c.had)
            kv::test::addCourseToPlan(21, 100, "2024/2025");
        prompts.questions.clear();
        prompts.answers = c.answers;
        StudyPlanWork work;
        work.remember(keys);
        work.copyToStudent(100);
        EXPECT_EQ(prompts.questions,
                  QStringList(c.asked, "Atkārtojas studiju kurss : Angļu valoda\n Vai pievienot vēlreiz ?"));
        EXPECT_EQ(count("O_STUDPLANI", "ISSTUDENTS = 100 AND ISSTUDKURSS = 21"), c.rowsOfCourse);
        // the other two courses, once each
        EXPECT_EQ(count("O_STUDPLANI", "ISSTUDENTS = 100 AND ISSTUDKURSS IN (20, 22)"), 2);
    }
}

TEST_F(PlanCopy, RowsWithoutYearOrWithAGoneSemesterRow)
{
    const QList<int> keys = sourcePlan();
    exec("UPDATE O_STUDPLANI SET MAC_GADS = NULL WHERE ISN = :K", {{"K", keys[0]}});
    exec("UPDATE O_STUDPLANI SET ISSEMESTRIS = NULL WHERE ISN = :K", {{"K", keys[1]}});
    // the target has the first course with an empty year, and with a real year
    exec("INSERT INTO O_STUDPLANI (ISSTUDENTS, ISSTUDKURSS, ISSEMESTRIS, MAC_GADS) VALUES (100, 20, 10, '2024/2025')");
    prompts.answers = {kv::Prompts::Answer::Yes};
    // not asked: the empty year matches only an empty year
    EXPECT_EQ(kv::test::addRememberedCourses(JoinKeys(keys), 100), 2);
    EXPECT_TRUE(prompts.questions.isEmpty());
    EXPECT_EQ(scalar("SELECT MAC_GADS FROM O_STUDPLANI WHERE ISSTUDENTS = 100 AND ISSTUDKURSS = 20 "
                     "AND MAC_GADS <> '2024/2025'").toString(), "");
    EXPECT_EQ(count("O_STUDPLANI", "ISSTUDENTS = 100 AND ISSTUDKURSS = 21"), 0); // it has no semester row
    // now the empty year is there: asked
    EXPECT_EQ(kv::test::addRememberedCourses(QString::number(keys[0]), 100), 1);
    EXPECT_EQ(prompts.questions.size(), 1);
}

TEST_F(PlanCopy, KeyListsAreWholeNumbersAndMayBeLong)
{
    const QList<int> keys = sourcePlan();
    EXPECT_THROW(kv::test::addRememberedCourses("1,2) OR (1=1", 100), std::invalid_argument);
    EXPECT_THROW(kv::test::addRememberedCourses(QString::number(keys[0]) + ",x", 100), std::invalid_argument);
    EXPECT_EQ(planRows(100), 0);
    // more keys than one IN takes
    QList<int> many;
    for (int k = 100000; k < 103500; ++k)
        many << k;
    many << keys;
    EXPECT_EQ(kv::test::addRememberedCourses(JoinKeys(many), 100), 3);
    EXPECT_EQ(planRows(100), 3);
}

TEST_F(PlanCopy, ExamSheetsBecomeEmptyGradeRowsOnce)
{
    const QList<int> keys = sourcePlan();
    StudyPlanWork work;
    EXPECT_FALSE(work.createExamSheets({}));
    EXPECT_EQ(prompts.lastMessage(), "Lūdzu atlasat vismaz vienu studiju kursu !!!");
    EXPECT_EQ(count("O_ATZIMES"), 0);

    ASSERT_TRUE(work.createExamSheets({keys[0], keys[1]}));
    const kv::db::RowSet g = rows("SELECT * FROM O_ATZIMES ORDER BY ISSTUDKURSS");
    ASSERT_EQ(g.size(), 2);
    EXPECT_EQ(g.value(0, "ISSTUDENTS").toInt(), 106);
    EXPECT_EQ(g.value(0, "ISSTUDKURSS").toInt(), 20);
    EXPECT_EQ(g.value(0, "ISSEMESTRIS").toInt(), 10);
    EXPECT_EQ(g.value(0, "MAC_GADS").toString(), "2024/2025");
    EXPECT_EQ(g.value(0, "ATZIME").toInt(), 0);
    EXPECT_EQ(g.value(0, "ISPASNIEDZEJS").toInt(), 1);
    EXPECT_EQ(g.value(1, "VEIDS").toInt(), 1); // the plan row's control kind
    EXPECT_DOUBLE_EQ(g.value(1, "ECTS_PUNKTI").toDouble(), 4.5);
    // again, with one more: only the new one is created
    ASSERT_TRUE(work.createExamSheets(keys));
    EXPECT_EQ(count("O_ATZIMES"), 3);
}

} // namespace
