/*
 * Tests the week grid apart from any window: how work days and slots become rows, how groups,
 * teachers or rooms become columns, and where each lesson lands. Most tests store lessons, then
 * call build(), which reads settings and lessons from the database and passes them to
 * BuildWeekGrid; the row test hands it settings directly. Cells and the off-grid list both refer
 * to lessons by position in the grid's own list, so a lesson that fits no cell can still be found.
 * The last two tests cover lesson times, written as hours with the minutes after the point, and
 * how they are parsed and compared.
 */
#include "TimetableFixture.h"
#include "teaching/WeekGrid.h"

using namespace kv::teaching;

namespace {
QDate d(int y, int m, int day) { return QDate(y, m, day); }
const Week kWeek{d(2024, 2, 12), d(2024, 2, 18)}; // Monday to Sunday
}

class WeekGridTest : public kv::test::TimetableTest {
protected:
    // Keys of the master data, filled anew by SetUp for each test. The two teachers share the
    // surname Ozols, so a column keyed by surname would mix them up.
    int itp = 0, grm = 0, db = 0, web = 0, ozols = 0, ozolaA = 0, r101 = 0, r202 = 0;
    void SetUp() override
    {
        TimetableTest::SetUp();
        itp = addProgramme("ITP");
        grm = addProgramme("GRM");
        db = addCourse(itp, "Datu bāzes", "DB1");
        web = addCourse(itp, "Tīmekļa tehnoloģijas", "WEB");
        ozols = addTeacher("Jānis", "Ozols");
        ozolaA = addTeacher("Anna", "Ozols");
        r101 = addRoom("101");
        r202 = addRoom("202");
    }
    // Sets everything but the topic and the notes, which keep the defaults of Lesson.
    Lesson lesson(int programme, int year, const QString& group, int course, int teacher, int room, QDate date,
                  double from, double to)
    {
        Lesson l;
        l.programme = programme;
        l.courseYear = year;
        l.group = group;
        l.studyCourse = course;
        l.teacher = teacher;
        l.room = room;
        l.date = date;
        l.from = from;
        l.to = to;
        return l;
    }
    // Reads the database at the moment of the call, so lessons added after it are not in the
    // returned grid.
    WeekGrid build(GridView view, const Week& week = kWeek)
    {
        return BuildWeekGrid(view, week, ReadTimetableSettings(tr()), ReadWeekLessons(tr(), view, week));
    }
};

TEST_F(WeekGridTest, RowsAreWorkDaysEachWithItsSlots)
{
    const TimetableSettings s = ReadTimetableSettings(tr());
    ASSERT_EQ(s.lessonSlots.size(), 3);
    EXPECT_EQ(s.lessonSlots[0].text(), "8.30 - 10.05");
    // The stored 10.15 means a quarter past ten, that is 615 minutes, not 10.15 hours.
    EXPECT_EQ(s.lessonSlots[1].fromMinutes(), 10 * 60 + 15);

    WeekGrid g = BuildWeekGrid(GridView::Groups, kWeek, s, {});
    ASSERT_EQ(g.rows.size(), 5 * 4); // five work days, a heading and three slots each
    EXPECT_EQ(g.rows[0].text, "Pirmdiena-12.02.2024");
    EXPECT_TRUE(g.rows[0].dayHeading);
    EXPECT_EQ(g.rows[1].text, "8.30 - 10.05");
    EXPECT_EQ(g.rows[3].text, "12.30 - 14.05");
    EXPECT_EQ(g.rows[4].text, "Otrdiena-13.02.2024");
    // Four days of four rows come before Friday, so its heading is row 16.
    EXPECT_EQ(g.rows[16].text, "Piektdiena-16.02.2024");

    // a semester that begins on a Wednesday: its first week begins at "Trešdiena"
    g = BuildWeekGrid(GridView::Groups, {d(2024, 2, 7), d(2024, 2, 11)}, s, {});
    // The week runs from Wednesday to Sunday, and the weekend is not worked: three days of four
    // rows.
    ASSERT_EQ(g.rows.size(), 3 * 4);
    EXPECT_EQ(g.rows[0].text, "Trešdiena-07.02.2024");

    // one slot, Saturday a work day too, Monday not
    TimetableSettings one;
    one.lessonSlots = {Slot{9.00, 10.30}};
    // The flags run from Monday to Sunday. Five days remain, each with a heading and one slot, so
    // Saturday, the fifth, starts at row 8.
    one.workdays = {false, true, true, true, true, true, false};
    g = BuildWeekGrid(GridView::Groups, kWeek, one, {});
    ASSERT_EQ(g.rows.size(), 5 * 2);
    EXPECT_EQ(g.rows[0].text, "Otrdiena-13.02.2024");
    EXPECT_EQ(g.rows[1].text, "9.00 - 10.30");
    EXPECT_EQ(g.rows[8].text, "Sestdiena-17.02.2024");

    // no slots: the heading rows alone; no work day: no rows
    g = BuildWeekGrid(GridView::Groups, kWeek, TimetableSettings{{}, s.workdays}, {});
    EXPECT_EQ(g.rows.size(), 5);
    EXPECT_TRUE(BuildWeekGrid(GridView::Groups, kWeek, TimetableSettings{s.lessonSlots, {}}, {}).rows.isEmpty());
}

TEST_F(WeekGridTest, LessonsLandOnTheirDayAndSlotAndNoneIsLost)
{
    const int onSlot = addLesson(lesson(itp, 1, "A", db, ozols, r101, d(2024, 2, 13), 10.15, 11.50));
    // Starts with the first slot but ends at 10.00 instead of 10.05. Both ends must match a slot,
    // so this lesson goes beside the grid.
    const int offSlot = addLesson(lesson(itp, 1, "A", web, ozols, r101, d(2024, 2, 13), 8.30, 10.00));
    // The times fit the first slot, but the settings row marks Saturday as no work day, so there
    // is no row to take the lesson.
    const int saturday = addLesson(lesson(itp, 1, "A", web, ozols, r202, d(2024, 2, 17), 8.30, 10.05));
    addLesson(lesson(itp, 1, "A", web, ozols, r202, d(2024, 2, 14), 8.30, 10.05), 1); // deleted: not read
    addLesson(lesson(itp, 1, "A", web, ozols, r202, d(2024, 2, 19), 8.30, 10.05));    // next week

    const WeekGrid g = build(GridView::Groups);
    ASSERT_EQ(g.columns.size(), 1);
    EXPECT_EQ(g.columns[0].heading, "ITP 1 -A ");
    // Slot 1 is 10.15 - 11.50. Tuesday's heading is row 4 and its first slot row 5, so this is row
    // 6.
    const int row = g.rowOf(d(2024, 2, 13), 1);
    ASSERT_GE(row, 0);
    EXPECT_EQ(g.cellText(row, 0), "Datu bāzes 101");
    ASSERT_EQ(g.cellLessons(row, 0).size(), 1);
    EXPECT_EQ(g.lessons[g.cellLessons(row, 0)[0]].isn, onSlot);

    // the lesson off every slot and the Saturday lesson are kept beside the grid
    QList<int> off;
    for (int i : g.offGrid)
        off << g.lessons[i].isn;
    EXPECT_EQ(off, QList<int>({offSlot, saturday}));
    EXPECT_EQ(OffGridText(g.lessons[g.offGrid[0]]),
              "Otrdiena-13.02.2024 8.30 - 10.00: ITP 1 -A, Tīmekļa tehnoloģijas, Jānis Ozols, 101");
    int placed = 0;
    for (int r = 0; r < g.rows.size(); ++r)
        placed += int(g.cellLessons(r, 0).size());
    // Every lesson read is either in a cell or off the grid: one placed and two beside it make
    // three. Summing column 0 is enough, as the grid has a single column.
    EXPECT_EQ(placed + g.offGrid.size(), g.lessons.size());
}

TEST_F(WeekGridTest, TwoLessonsInOneCellAreBothKept)
{
    const int first = addLesson(lesson(itp, 1, "A", db, ozols, r101, d(2024, 2, 12), 8.30, 10.05));
    // Differs from the first in course, teacher and room, yet has the same group, day and slot,
    // which makes it the same cell in the group view.
    const int second = addLesson(lesson(itp, 1, "A", web, ozolaA, r202, d(2024, 2, 12), 8.30, 10.05));
    const WeekGrid g = build(GridView::Groups);
    const int row = g.rowOf(d(2024, 2, 12), 0);
    EXPECT_EQ(g.cellText(row, 0), "Datu bāzes 101/Tīmekļa tehnoloģijas 202");
    QList<int> keys;
    for (int i : g.cellLessons(row, 0))
        keys << g.lessons[i].isn;
    // The cell keeps both, in the order in which its text names them.
    EXPECT_EQ(keys, QList<int>({first, second}));
}

TEST_F(WeekGridTest, ColumnsAreKeyedByTheRowKeyInEachView)
{
    // two teachers with one surname; two programmes with one short name
    const int other = addProgramme("ITP", "Cita ITP");
    const int otherCourse = addCourse(other, "Algoritmi");
    addLesson(lesson(itp, 1, "A", db, ozols, r101, d(2024, 2, 12), 8.30, 10.05));
    addLesson(lesson(other, 1, "A", otherCourse, ozolaA, r101, d(2024, 2, 12), 10.15, 11.50));
    addLesson(lesson(itp, 1, "A", web, ozols, r202, d(2024, 2, 13), 8.30, 10.05));
    addLesson(lesson(grm, 2, "B", db, ozolaA, r202, d(2024, 2, 14), 12.30, 14.05));

    // The four lessons give three group columns but only two teachers and two rooms. "ITP 1 -A "
    // appears twice because the two programmes share a short name and still have columns of their
    // own.
    struct Case {
        GridView view;
        QStringList headings;
    } cases[] = {
        {GridView::Groups, {"GRM 2 -B ", "ITP 1 -A ", "ITP 1 -A "}},
        {GridView::Teachers, {"Anna Ozols", "Jānis Ozols"}},
        {GridView::Rooms, {"101", "202"}},
    };
    for (const Case& c : cases) {
        const WeekGrid g = build(c.view);
        QStringList headings;
        for (const GridColumn& col : g.columns)
            headings << col.heading;
        EXPECT_EQ(headings, c.headings) << int(c.view);
        EXPECT_TRUE(g.offGrid.isEmpty());
    }

    // each teacher's lessons in that teacher's own column, with the view's texts
    const WeekGrid t = build(GridView::Teachers);
    // In the teacher and room views a column is keyed by the row key written as text; in the group
    // view by programme key, year and group joined with bars.
    const int anna = t.columnOf(QString::number(ozolaA));
    const int janis = t.columnOf(QString::number(ozols));
    // A cell leaves out what its column already says: the teacher view shows group and room, the
    // room view teacher and group.
    EXPECT_EQ(t.cellText(t.rowOf(d(2024, 2, 12), 1), anna), "ITP 1 A 101");
    EXPECT_EQ(t.cellText(t.rowOf(d(2024, 2, 14), 2), anna), "GRM 2 B 202");
    EXPECT_EQ(t.cellText(t.rowOf(d(2024, 2, 12), 0), janis), "ITP 1 A 101");
    // Same day and slot as Anna's lesson above. With columns keyed by surname it would show up
    // here too.
    EXPECT_TRUE(t.cellText(t.rowOf(d(2024, 2, 12), 1), janis).isEmpty());
    const WeekGrid r = build(GridView::Rooms);
    EXPECT_EQ(r.cellText(r.rowOf(d(2024, 2, 14), 2), r.columnOf(QString::number(r202))), "Anna Ozols GRM 2 B ");
    // the two ITP programmes keep their own columns
    const WeekGrid gr = build(GridView::Groups);
    EXPECT_EQ(gr.cellText(gr.rowOf(d(2024, 2, 12), 1), gr.columnOf(QStringLiteral("%1|1|A").arg(other))), "Algoritmi 101");
}

TEST_F(WeekGridTest, NewLessonTakesTheRowColumnAndCellOfTheGrid)
{
    addLesson(lesson(grm, 2, "B", db, ozolaA, r202, d(2024, 2, 14), 12.30, 14.05));
    addLesson(lesson(itp, 1, "A", web, ozols, r101, d(2024, 2, 14), 8.30, 10.05));
    const WeekGrid g = build(GridView::Teachers);
    const int janis = g.columnOf(QString::number(ozols));
    const int row = g.rowOf(d(2024, 2, 14), 0);
    Lesson previous;
    // Leftovers from an earlier lesson that must not pass into the new one: the topic comes out as
    // 1 and the notes as empty.
    previous.notes = "veca";
    previous.topic = 7;
    // Passes the first lesson of the cell, or -1 when the cell is empty. Date and times come from
    // the row; programme, year, group, course and room come from that lesson.
    Lesson l = NewLessonFromGrid(g, row, janis, g.cellLessons(row, janis).value(0, -1), previous);
    EXPECT_EQ(l.date, d(2024, 2, 14));
    EXPECT_EQ(SlotText(l.from, l.to), "8.30 - 10.05");
    EXPECT_EQ(l.programme, itp);
    EXPECT_EQ(l.courseYear, 1);
    EXPECT_EQ(l.group, "A");
    EXPECT_EQ(l.studyCourse, web);
    EXPECT_EQ(l.teacher, ozols);
    EXPECT_EQ(l.room, r101);
    EXPECT_EQ(l.topic, 1);
    EXPECT_TRUE(l.notes.isEmpty());

    // a day heading row gives its date and no slot; an empty cell keeps what was there
    l = NewLessonFromGrid(g, row - 1, janis, -1, l);
    EXPECT_EQ(l.date, d(2024, 2, 14));
    EXPECT_EQ(l.from, 0);
    EXPECT_EQ(l.room, r101);
}

TEST(LessonTimes, ComparedInMinutesAndWrittenWithAPoint)
{
    // Hours times 60 plus the two digits after the point: 8 * 60 + 30 = 510.
    EXPECT_EQ(MinutesOf(8.30), 510);
    EXPECT_EQ(MinutesOf(10.05), 605);
    // The sum is not exactly 8.30 in binary, so comparing the doubles would call these two times
    // different. Comparing whole minutes does not.
    EXPECT_EQ(MinutesOf(0.1 + 0.2 + 8.0), MinutesOf(8.30)); // 8.3000000000000007
    EXPECT_EQ(SlotText(8.3, 10.05), "8.30 - 10.05");
    // The change list's form has no spaces round the dash and pads a one-digit hour with a leading
    // space, so that it is as wide as 10.15.
    EXPECT_EQ(ChangeTimeText(8.3, 10.05), " 8.30-10.05");
    EXPECT_EQ(ChangeTimeText(10.15, 11.5), "10.15-11.50");
    double from = 0, to = 0;
    EXPECT_TRUE(ParseSlotText("8.30 - 10.05", &from, &to));
    EXPECT_EQ(MinutesOf(from), 510);
    EXPECT_EQ(MinutesOf(to), 605);
    EXPECT_TRUE(ParseSlotText("8,30 - 10,05", &from, &to));
    // A day heading is not a slot. The same text column holds both, and the parser must tell them
    // apart.
    EXPECT_FALSE(ParseSlotText("Pirmdiena-12.02.2024", &from, &to));
}

// A slot is read by the one number reader and holds real times of the day
// only; what is refused leaves the times given as they were.
TEST(LessonTimes, ASlotHoldsRealTimesOnly)
{
    // A from of -1 marks a text that must be refused. The accepted range is tried near its ends:
    // 0.01 is minute 1 and 23.59 is 23 * 60 + 59 = 1439, while 0 and 24.00 are refused.
    const struct {
        const char* text;
        int from, to; // minutes; -1: refused
    } cases[] = {
        {"8.30 - 10.05", 510, 605},
        {" 8,30-10,05 ", 510, 605},
        {"0.01 - 23.59", 1, 1439},
        {"9 - 10.5", 540, 650},        // 10.5 reads as 10.50
        {"nan-nan", -1, -1},
        {"inf - 10.00", -1, -1},
        {"8.30-99", -1, -1},           // no hour 99
        {"8.30 - 24.00", -1, -1},
        {"8.60 - 10.00", -1, -1},      // no minute 60
        {"8.305 - 10.00", -1, -1},     // minutes have two digits
        {"1e1 - 11.00", -1, -1},
        {"0 - 10.00", -1, -1},
        {"8.30", -1, -1},
        {"8.30 - 9.00 - 10.00", -1, -1},
        {"- 10.00", -1, -1},
    };
    for (const auto& c : cases) {
        // No time of day can give -7, so finding it afterwards proves that a refused text wrote to
        // neither output, even when its first half was valid, as in "8.30-99".
        double from = -7, to = -7;
        EXPECT_EQ(ParseSlotText(QString::fromUtf8(c.text), &from, &to), c.from >= 0) << c.text;
        if (c.from >= 0) {
            EXPECT_EQ(MinutesOf(from), c.from) << c.text;
            EXPECT_EQ(MinutesOf(to), c.to) << c.text;
        } else {
            EXPECT_EQ(from, -7) << c.text;
            EXPECT_EQ(to, -7) << c.text;
        }
    }
}
