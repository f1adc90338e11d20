// The grade window's filters without the window: what each list offers and
// what each change of a choice refills, keeps or moves, on a real database.

#include "GradeFixture.h"

#include "teaching/GradeSheetFilters.h"

#include <QDate>
#include <functional>
#include <gtest/gtest.h>

using namespace kv::teaching;

namespace kv::test {

namespace {

using Change = GradeSheetFilters::Change;

QList<int> keysOf(const kv::db::RowSet& rs)
{
    QList<int> keys;
    for (int i = 0; i < rs.size(); ++i)
        keys << rs.value(i, "ISN").toInt();
    return keys;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

void expectChoices(const GradeChoices& got, const GradeChoices& want, const char* what)
{
    EXPECT_EQ(got.programme, want.programme) << what;
    EXPECT_EQ(got.studyYear, want.studyYear) << what;
    EXPECT_EQ(got.semester, want.semester) << what;
    EXPECT_EQ(got.courseYear, want.courseYear) << what;
    EXPECT_EQ(got.group, want.group) << what;
    EXPECT_EQ(got.plan, want.plan) << what;
    EXPECT_EQ(got.course, want.course) << what;
    EXPECT_EQ(got.teacher, want.teacher) << what;
    EXPECT_EQ(got.sheetText, want.sheetText) << what;
}

} // namespace

// Two programmes: the fixture's "PR programma" with year 1 in groups A (one
// student on the plan IP-1) and B and year 2 in group C, and its courses
// "Angļu valoda" (taught by Ozols Jānis, a pass), "Matemātika" (Bērziņa
// Anna) and "Zīmēšana" (nobody named, a course paper); "Tūrisms" with year
// 3 in group T, its own semester and the course "Viesnīcas" (Ozols Jānis).
// "Ābola Ilze" comes first of the current teachers; "Vecais Kārlis" left.
class GradeFiltersTest : public GradeTest {
protected:
    void SetUp() override
    {
        GradeTest::SetUp();
        english = insert("INSERT INTO N_STUDKURSS (ISSTUDPROGR, GNOS, KODS, KONTR_VEIDS, PASNIEDZEJI) "
                         "VALUES (:P, 'Angļu valoda', 'A1', 3, 'Ozols Jānis') RETURNING ISN", {{"P", programme}});
        drawing = insert("INSERT INTO N_STUDKURSS (ISSTUDPROGR, GNOS, KODS, KONTR_VEIDS) "
                         "VALUES (:P, 'Zīmēšana', 'Z1', 2) RETURNING ISN", {{"P", programme}});
        first = addTeacher("Ilze", "Ābola");
        former = insert("INSERT INTO N_PASNIEDZEJS (VARDS, UZVARDS, BEIG_DAT) VALUES ('Kārlis', 'Vecais', '2020-06-30') "
                        "RETURNING ISN");
        student("Ieva", "Kalna", "A");
        student("Zane", "Auziņa", "A", {}, {}, "IP-1");
        student("Aiga", "Bite", "B");
        addStudent(programme, 2, "C", "Dace", "Dzene", QVariant());
        tourism = addProgramme("TU", "Tūrisms");
        addStudent(tourism, 3, "T", "Egils", "Egle", QVariant());
        hotels = insert("INSERT INTO N_STUDKURSS (ISSTUDPROGR, GNOS, PASNIEDZEJI) VALUES (:P, 'Viesnīcas', 'Ozols Jānis') "
                        "RETURNING ISN", {{"P", tourism}});
        tourismSem = insert("INSERT INTO N_SEMESTRI (MACIBU_GADS, ISSTUDPROGR, SEMESTRIS, GNOS) "
                            "VALUES ('2024/2025', :P, 1, 'TU') RETURNING ISN", {{"P", tourism}});
    }
    // As a user left the window: PR, year 1, group B, every plan, 2024/2025
    // semester 1, "Matemātika", Ābola Ilze, sheet 5 typed.
    GradeSheetFilters chosen() const
    {
        GradeSheetFilters m;
        m.refill(tr(), Change::Opened);
        GradeChoices& c = m.choices;
        c.studyYear = "2024/2025";
        m.refill(tr(), Change::StudyYear);
        c.semester = sem1;
        c.group = "B";
        m.refill(tr(), Change::Group);
        c.course = course;
        c.teacher = first;
        c.sheetText = "5";
        return m;
    }

    int english = 0, drawing = 0, first = 0, former = 0, tourism = 0, hotels = 0, tourismSem = 0;
};

// Opened: the first entry of every list, no semester (so no rows until one
// is chosen), and the teacher the first course names, not the first of the
// alphabet.
TEST_F(GradeFiltersTest, OpensOnTheFirstEntriesNoSemesterAndTheTeacherTheCourseNames)
{
    GradeSheetFilters m;
    m.refill(tr(), Change::Opened);
    GradeChoices want;
    want.programme = programme;
    want.studyYear = "2023/2024";
    want.courseYear = "1";
    want.group = "A";
    want.plan = "Visi plāni";
    want.course = english;
    want.teacher = teacher2;
    want.sheetText = "1";
    expectChoices(m.choices, want, "opened");
    const GradeLists& l = m.lists();
    EXPECT_EQ(keysOf(l.programmes), (QList<int>{programme, tourism}));
    EXPECT_EQ(l.studyYears, (QStringList{"2023/2024", "2024/2025"}));
    EXPECT_EQ(keysOf(l.semesters), QList<int>{semOld});
    EXPECT_EQ(sorted(l.courseYears), (QStringList{"1", "2"}));
    EXPECT_EQ(sorted(l.groups), (QStringList{"A", "B"}));
    EXPECT_EQ(l.plans, (QStringList{"Visi plāni", "Bez Ind.plāna", "IP-1"}));
    EXPECT_EQ(keysOf(l.courses), (QList<int>{english, course, drawing}));
    EXPECT_EQ(keysOf(l.teachers), (QList<int>{first, teacher, teacher2})) << "current teachers only";
    EXPECT_EQ(l.sheetNumbers, QStringList{"1"});
    EXPECT_EQ(m.courseKind(), -1) << "the kind is the user's until a course is chosen";
    EXPECT_EQ(m.filter().semester, 0);

    // a first course that names nobody: the first teacher
    exec("UPDATE N_STUDKURSS SET PASNIEDZEJI = NULL WHERE ISN = :K", {{"K", english}});
    GradeSheetFilters unnamed;
    unnamed.refill(tr(), Change::Opened);
    EXPECT_EQ(unnamed.choices.teacher, first);
}

// Each choice reads anew the lists under it, which stand on their first
// entry; what is above or beside it stays.
TEST_F(GradeFiltersTest, EachChoiceRefillsTheListsUnderItOnTheirFirstEntries)
{
    const GradeChoices before = chosen().choices;
    struct Case {
        const char* what;
        Change change;
        std::function<void(GradeChoices&)> choose;
        std::function<void(GradeChoices&)> expect; // on the choices before
        int kind;
    } cases[] = {
        {"another programme", Change::Programme, [&](GradeChoices& c) { c.programme = tourism; },
         [&](GradeChoices& c) {
             c.programme = tourism;
             c.semester = 0; // the semester is PR's: not listed, none chosen
             c.courseYear = "3";
             c.group = "T";
             c.plan = "Visi plāni";
             c.course = hotels;
             c.teacher = teacher2;
         },
         -1},
        {"the same programme again", Change::Programme, [](GradeChoices&) {},
         [&](GradeChoices& c) {
             c.courseYear = "1";
             c.group = "A";
             c.plan = "Visi plāni";
             c.course = english;
             c.teacher = teacher2;
         },
         -1},
        {"another year of study", Change::CourseYear, [](GradeChoices& c) { c.courseYear = "2"; },
         [](GradeChoices& c) {
             c.courseYear = "2";
             c.group = "C";
             c.plan = "Visi plāni";
         },
         -1},
        {"another group", Change::Group, [](GradeChoices& c) { c.group = "A"; },
         [](GradeChoices& c) {
             c.group = "A";
             c.plan = "Visi plāni";
         },
         -1},
        {"a plan", Change::Plan, [](GradeChoices& c) { c.plan = "Bez Ind.plāna"; },
         [](GradeChoices& c) { c.plan = "Bez Ind.plāna"; }, -1},
        {"a study year the semester is not of", Change::StudyYear, [](GradeChoices& c) { c.studyYear = "2023/2024"; },
         [](GradeChoices& c) {
             c.studyYear = "2023/2024";
             c.semester = 0;
         },
         -1},
        {"another semester", Change::Semester, [&](GradeChoices& c) { c.semester = sem2; },
         [&](GradeChoices& c) { c.semester = sem2; }, -1},
        {"a course naming its teacher", Change::Course, [&](GradeChoices& c) { c.course = english; },
         [&](GradeChoices& c) {
             c.course = english;
             c.teacher = teacher2;
         },
         3},
        {"a course naming nobody", Change::Course, [&](GradeChoices& c) { c.course = drawing; },
         [&](GradeChoices& c) { c.course = drawing; }, 2},
        {"the sheet number cleared", Change::Semester, [](GradeChoices& c) { c.sheetText = " "; },
         [](GradeChoices& c) { c.sheetText = "1"; }, -1},
    };
    for (const Case& k : cases) {
        GradeSheetFilters m = chosen();
        k.choose(m.choices);
        m.refill(tr(), k.change);
        GradeChoices want = before;
        k.expect(want);
        expectChoices(m.choices, want, k.what);
        EXPECT_EQ(m.courseKind(), k.kind) << k.what;
    }
}

// Opened again, every list is read anew and what still exists stays; a
// sheet pushed in from the sheet list is shown as it is, a former teacher's
// included; after rows were stored the sheet numbers are read anew.
TEST_F(GradeFiltersTest, OpenedAgainPushedOrAfterRowsStoredTheChoicesStayWhileListed)
{
    GradeSheetFilters m = chosen();
    const GradeChoices before = m.choices;
    const int added = addProgramme("AA", "Arhitektūra");
    semester(1, "2025/2026");
    addStudent(programme, 1, "D", "Jana", "Jauna", QVariant());
    const int newTeacher = addTeacher("Pēteris", "Liepa");
    m.refill(tr(), Change::Reopened);
    expectChoices(m.choices, before, "opened again");
    EXPECT_TRUE(keysOf(m.lists().programmes).contains(added));
    EXPECT_TRUE(m.lists().studyYears.contains("2025/2026"));
    EXPECT_TRUE(m.lists().groups.contains("D"));
    EXPECT_TRUE(keysOf(m.lists().teachers).contains(newTeacher));
    EXPECT_EQ(m.courseKind(), -1);

    // the chosen course and group are gone: the first ones, with what the course names
    exec("DELETE FROM N_STUDKURSS WHERE ISN = :K", {{"K", course}});
    exec("DELETE FROM N_STUDENTS WHERE GRUPA = 'B'");
    m.refill(tr(), Change::Reopened);
    EXPECT_EQ(m.choices.course, english);
    EXPECT_EQ(m.choices.teacher, teacher2);
    EXPECT_EQ(m.courseKind(), 3);
    EXPECT_EQ(m.choices.group, "A");
    EXPECT_EQ(m.choices.semester, sem1);

    // a sheet of a teacher who has left, without a plan, pushed in
    grade(addStudent(programme, 2, "C", "Gita", "Gulbe", QVariant()), sem2, "2", former, QDate(2025, 5, 5), 0, 0, "2024/2025",
          drawing);
    GradeChoices& c = m.choices;
    c.courseYear = "2";
    c.group = "C";
    c.plan = "";
    c.semester = sem2;
    c.course = drawing;
    c.sheetText = "2";
    c.teacher = former;
    m.refill(tr(), Change::SheetPushed);
    EXPECT_EQ(c.courseYear, "2");
    EXPECT_EQ(c.group, "C");
    EXPECT_EQ(c.plan, "Visi plāni");
    EXPECT_EQ(c.semester, sem2);
    EXPECT_EQ(c.course, drawing);
    EXPECT_EQ(c.teacher, former);
    EXPECT_TRUE(keysOf(m.lists().teachers).contains(former));
    EXPECT_EQ(c.sheetText, "2");
    EXPECT_EQ(m.lists().sheetNumbers, (QStringList{"2", "3"}));
    EXPECT_EQ(m.courseKind(), -1) << "a pushed sheet keeps the kind the user chose";
    // a number that sheet does not have: none
    c.sheetText = "9";
    m.refill(tr(), Change::SheetPushed);
    EXPECT_EQ(c.sheetText, "");

    // rows stored on sheet 3: listed, and the next free one after it
    c.sheetText = "3";
    grade(addStudent(programme, 2, "C", "Hugo", "Helde", QVariant()), sem2, "3", teacher, QDate(2025, 5, 5), 0, 0, "2024/2025",
          drawing);
    m.refill(tr(), Change::RowsStored);
    EXPECT_EQ(c.sheetText, "3");
    EXPECT_EQ(sorted(m.lists().sheetNumbers), (QStringList{"2", "3", "4"}));
}

} // namespace kv::test
