#include "TimetableFixture.h"
#include "teaching/Lessons.h"
#include "teaching/Semesters.h"

using namespace kv::teaching;

namespace {
QDate d(int y, int m, int day) { return QDate(y, m, day); }
}

// A semester from Wednesday 7 February to Wednesday 6 March 2024: five weeks,
// the first from Wednesday, the last ending on a Wednesday.
class CopyWeekTest : public kv::test::TimetableTest {
protected:
    QList<Week> weeks;
    Lesson base;
    void SetUp() override
    {
        TimetableTest::SetUp();
        weeks = SplitWeeks(d(2024, 2, 7), d(2024, 3, 6));
        const int itp = addProgramme("ITP");
        base.programme = itp;
        base.courseYear = 1;
        base.group = "A";
        base.studyCourse = addCourse(itp, "Datu bāzes");
        base.topic = addTopic(base.studyCourse, "Ievads");
        base.teacher = addTeacher("Jānis", "Ozols");
        base.room = addRoom("101");
        base.from = 8.30;
        base.to = 10.05;
    }
    int lessonOn(QDate date, int deleted = 0)
    {
        Lesson l = base;
        l.date = date;
        return addLesson(l, deleted);
    }
    // The copy as the window runs it: one unit of work, committed.
    CopyWeekResult copy(int source)
    {
        return committed([&](kv::db::Transaction& t) { return CopyWeek(t, weeks, source); });
    }
    QList<QDate> liveDates()
    {
        const auto rs = kv::db::Query::select(tr(), "SELECT DATUMS FROM O_STUNDAS WHERE DZESTS = 0 ORDER BY DATUMS");
        QList<QDate> out;
        for (int i = 0; i < rs.size(); ++i)
            out << rs.value(i, "DATUMS").toDate();
        return out;
    }
};

TEST_F(CopyWeekTest, FillsEveryEmptyWeekOnTheSameWeekdayWithinTheSemester)
{
    lessonOn(d(2024, 2, 12)); // Monday of week 2
    lessonOn(d(2024, 2, 15)); // Thursday
    lessonOn(d(2024, 2, 13), 1); // deleted: not copied

    const CopyWeekResult r = copy(1);
    EXPECT_EQ(r.weeksFilled, 4);
    EXPECT_EQ(r.lessonsCopied, 6);
    EXPECT_EQ(r.lessonsLeftOut, 2); // Monday 5 February is before the semester, Thursday 7 March after it
    EXPECT_TRUE(r.skippedWeeks.isEmpty());
    EXPECT_EQ(liveDates(), QList<QDate>({d(2024, 2, 8), d(2024, 2, 12), d(2024, 2, 15), d(2024, 2, 19), d(2024, 2, 22),
                                         d(2024, 2, 26), d(2024, 2, 29), d(2024, 3, 4)}));
    // copies keep the group, course, teacher, room and time but carry no topic
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_STUNDAS WHERE DZESTS = 0 AND ISTEMA IS NULL AND GRUPA = 'A' AND "
                    "LAIKS_NO = 8.30 AND LAIKS_LIDZ = 10.05 AND ISTELPA = :R",
                    {{"R", base.room}}),
              6);

    // a second run changes nothing and says which weeks were skipped
    const CopyWeekResult again = copy(1);
    EXPECT_EQ(again.lessonsCopied, 0);
    EXPECT_EQ(again.skippedWeeks, QList<int>({1, 3, 4, 5}));
    EXPECT_EQ(liveLessons(), 8);
}

TEST_F(CopyWeekTest, WeeksWithLessonsAreSkippedAndReported)
{
    lessonOn(d(2024, 2, 13));
    lessonOn(d(2024, 2, 28)); // week 4 has its own lesson
    lessonOn(d(2024, 3, 5), 1); // week 5 holds only a deleted one: it counts as empty
    const CopyWeekResult r = copy(1);
    EXPECT_EQ(r.skippedWeeks, QList<int>({4}));
    EXPECT_EQ(r.weeksFilled, 2); // week 1 has no Tuesday within the semester
    EXPECT_EQ(liveDates(), QList<QDate>({d(2024, 2, 13), d(2024, 2, 20), d(2024, 2, 28), d(2024, 3, 5)}));
}

TEST_F(CopyWeekTest, FromAMidweekFirstWeek)
{
    lessonOn(d(2024, 2, 7));  // Wednesday
    lessonOn(d(2024, 2, 9));  // Friday
    const CopyWeekResult r = copy(0);
    EXPECT_EQ(r.weeksFilled, 4);
    EXPECT_EQ(r.lessonsLeftOut, 1); // Friday 8 March is after the semester
    EXPECT_EQ(liveDates(), QList<QDate>({d(2024, 2, 7), d(2024, 2, 9), d(2024, 2, 14), d(2024, 2, 16), d(2024, 2, 21),
                                         d(2024, 2, 23), d(2024, 2, 28), d(2024, 3, 1), d(2024, 3, 6)}));
    EXPECT_EQ(copy(0).lessonsCopied, 0);
}

TEST_F(CopyWeekTest, AnEmptyWeekCopiesNothingAndAnUncommittedCopyLeavesNothing)
{
    EXPECT_EQ(copy(2).lessonsCopied, 0);
    EXPECT_EQ(liveLessons(), 0);
    lessonOn(d(2024, 2, 13));
    {
        kv::db::UnitOfWork uow(sessionDb());
        EXPECT_EQ(CopyWeek(uow.transaction(), weeks, 1).lessonsCopied, 3);
        EXPECT_EQ(kv::db::Query::scalar(uow.transaction(), "SELECT COUNT(*) FROM O_STUNDAS WHERE DZESTS = 0").toInt(), 4);
        EXPECT_EQ(liveLessons(), 1); // nothing is seen outside the unit before its commit
        // no commit: the unit rolls the whole copy back
    }
    EXPECT_EQ(liveLessons(), 1);
    // the same copy committed: all of it
    EXPECT_EQ(copy(1).lessonsCopied, 3);
    EXPECT_EQ(liveLessons(), 4);
}
