/*
 * Checks the reading and writing of grade rows in O_ATZIMES against a real database, together with
 * the text parsing that comes before it. The plain TEST cases call pure functions on tables of
 * inputs. The TEST_F cases use the GradeTest fixture, which supplies the programme, course,
 * teachers and semesters, the helpers that insert students and grades, and tr() for reading.
 * Writes go through committed(), which runs a callback in a transaction and hands back its result;
 * the tests then read O_ATZIMES and the log table O_OPERACIJAS to see what stayed. Where two
 * workstations are played, a second Connection to the same database holds or commits its own
 * transaction between the steps of the first, so the order of those steps is the point of the
 * test.
 */
#include "GradeFixture.h"

#include "core/Session.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "teaching/GradeRecord.h"
#include "platform/db/Query.h"

#include <gtest/gtest.h>

using namespace kv::teaching;

namespace kv::test {

namespace {

// Keeps the order of the result set, so comparing with an expected list checks the sorting of the
// query as well as which rows it finds.
QList<int> keysOf(const kv::db::RowSet& rs)
{
    QList<int> keys;
    for (int i = 0; i < rs.size(); ++i)
        keys << rs.value(i, "ISN").toInt();
    return keys;
}

} // namespace

TEST(GradeSheetNumbers, NextNumberAfterTheLargestWholeNumber)
{
    // The new number is the largest readable one plus one, and gaps are not filled: 1, 2, 5 gives
    // 6, not 3. In the third case " 3 " is trimmed and read as 3 while "A" counts as 0, so "4" is
    // appended; the stored texts themselves come back unchanged.
    struct Case {
        QStringList stored;
        QStringList expected;
    } cases[] = {
        {{}, {"1"}},
        {{"1", "2", "5"}, {"1", "2", "5", "6"}},
        {{"2", "A", " 3 "}, {"2", "A", " 3 ", "4"}},
        {{"x"}, {"x", "1"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithNextSheetNumber(c.stored), c.expected) << c.stored.join(',').toStdString();
    EXPECT_EQ(SheetNumberOf(" 7 "), 7);
    EXPECT_EQ(SheetNumberOf("7a"), 0);
    EXPECT_EQ(SheetNumberOf(""), 0);
}

// A sheet number is a whole number from 0 up; anything else is none.
TEST(GradeSheetNumbers, ASheetNumberTypedIsAWholeNumberFromZeroUp)
{
    // The optional keeps a typed "0" apart from text that is no number. The last case, 1234567890,
    // would still fit a 32-bit int, so the reader's limit is tighter than the type's; signs,
    // exponents and inner spaces are turned down too.
    const struct {
        const char* typed;
        std::optional<int> number;
    } cases[] = {
        {"1", 1},          {" 01 ", 1},        {"0", 0},           {"1234", 1234},
        {"-1", std::nullopt}, {"+1", std::nullopt}, {"", std::nullopt}, {"abc", std::nullopt},
        {"1e3", std::nullopt}, {"1 2", std::nullopt}, {"1234567890", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadSheetNumber(QString::fromLatin1(c.typed)), c.number) << c.typed;
        // SheetNumberOf folds "no number" into 0, so "0" and "abc" look the same through it. Code
        // that must tell them apart has to use ReadSheetNumber.
        EXPECT_EQ(SheetNumberOf(QString::fromLatin1(c.typed)), c.number.value_or(0)) << c.typed;
    }
}

TEST_F(GradeTest, SheetNumbersOfTheGroupSemesterAndYear)
{
    const int a = student("Ieva", "Kalna");
    EXPECT_EQ(SheetNumbers(tr(), groupFilter()), QStringList{"1"});
    grade(a, sem1, "1");
    // Sheets 2 and 5 belong to other courses than sheet 1, yet all three are expected below: the
    // numbers are gathered over the courses of the group.
    grade(a, sem1, "2", 0, QDate(2025, 1, 10), 0, 0, "2024/2025", addCourse(programme, "Fizika"));
    grade(a, sem1, "5", 0, QDate(2025, 1, 10), 0, 0, "2024/2025", addCourse(programme, "Ķīmija"));
    // other semesters, years and groups do not count
    grade(a, sem2, "9");
    grade(student("Other", "Group", "B"), sem1, "8");
    QStringList numbers = SheetNumbers(tr(), groupFilter());
    ASSERT_EQ(numbers.size(), 4);
    // The last entry is the number offered for a new sheet, 5 + 1 = 6. Had the sheet 9 of the
    // other semester counted, it would be 10.
    EXPECT_EQ(numbers.last(), "6");
    numbers.removeLast();
    // The offered number is taken off first, then the stored ones are sorted, because their order
    // is not part of what is checked here.
    numbers.sort();
    EXPECT_EQ(numbers, (QStringList{"1", "2", "5"}));
}

TEST_F(GradeTest, GradeListFilters)
{
    const int a = student("Ieva", "Kalna");
    const int b = student("Zane", "Auziņa", "A", {}, {}, "IP-1");
    // This student's row matches the group, semester and sheet, but it is in none of the expected
    // lists: a student with this fourth value set is left out of the grid.
    const int gone = student("Aiga", "Bite", "A", "E-5");
    const int fizika = addCourse(programme, "Fizika");
    const int a1 = grade(a, sem1, "1");
    const int b1 = grade(b, sem1, "1");
    grade(gone, sem1, "1");
    const int aF = grade(a, sem1, "2", 0, QDate(2025, 1, 10), 0, 0, "2024/2025", fizika);
    // A row whose sheet number is NULL. The filter text "x" reads as sheet 0, and sheet 0 is what
    // finds such rows.
    const int bNone = grade(b, sem1, QVariant(), 0, QDate(2025, 1, 10), 0, 0, "2024/2025", fizika);
    // Missing from the expected lists, even with all courses and all sheets asked for: those two
    // switches do not lift the semester condition.
    grade(a, sem2, "1");

    // Each case states just its difference from groupFilter(). The expected keys are in display
    // order, Auziņa before Kalna, with one student's rows kept together. Plan index 1 takes
    // students without a plan and 2 those whose plan equals planText, while the untouched filter
    // takes both.
    struct Case {
        const char* name;
        std::function<void(GradeFilter&)> set;
        QList<int> expected;
    } cases[] = {
        {"sheet 1 of the course", [](GradeFilter&) {}, {b1, a1}},
        {"every sheet of the course", [](GradeFilter& f) { f.allSheets = true; }, {b1, a1}},
        {"every course, sheet 2", [](GradeFilter& f) { f.allCourses = true; f.sheetText = "2"; }, {aF}},
        {"every course, every sheet", [](GradeFilter& f) { f.allCourses = true; f.allSheets = true; }, {b1, bNone, a1, aF}},
        {"sheet 0 takes rows without a number", [&](GradeFilter& f) { f.course = fizika; f.sheetText = "x"; }, {bNone}},
        {"without a plan", [](GradeFilter& f) { f.planIndex = 1; }, {a1}},
        {"plan IP-1", [](GradeFilter& f) { f.planIndex = 2; f.planText = "IP-1"; }, {b1}},
        {"another programme", [&](GradeFilter& f) { f.programme = addProgramme("X"); }, {}},
        {"year of study not a number", [](GradeFilter& f) { f.courseYear = ""; }, {}},
    };
    for (const Case& c : cases) {
        // A new filter for each case, so that what one case sets cannot reach the next.
        GradeFilter f = groupFilter();
        c.set(f);
        EXPECT_EQ(keysOf(GradeRows(tr(), f)), c.expected) << c.name;
    }
}

TEST_F(GradeTest, NamesakesNeverInterleave)
{
    const int first = student("Anna", "Liepa");
    const int second = student("Anna", "Liepa");
    const int f = addCourse(programme, "Fizika");
    // The rows are stored alternately, second student first. Sorting by name and then by insertion
    // would give s2, s1, s2f, s1f; the expected order needs something that tells the two students
    // apart right after the name.
    const int s2 = grade(second, sem1, "1");
    const int s1 = grade(first, sem1, "1");
    const int s2f = grade(second, sem1, "1", 0, QDate(2025, 1, 10), 0, 0, "2024/2025", f);
    const int s1f = grade(first, sem1, "1", 0, QDate(2025, 1, 10), 0, 0, "2024/2025", f);
    GradeFilter all = groupFilter();
    all.allCourses = true;
    EXPECT_EQ(keysOf(GradeRows(tr(), all)), (QList<int>{s1, s1f, s2, s2f}));
}

TEST_F(GradeTest, PostKeepsTheKindFillsTheDateAndLogs)
{
    const int a = student("Ieva", "Kalna");
    // Stored without a date and with kind 3, the two things the post below must treat differently:
    // the empty date is filled in, the kind is left as it is.
    const int row = grade(a, sem1, "1", 0, QVariant(), 3);
    EXPECT_EQ(committed([&](kv::db::Transaction& t) { return PostGradeChange(t, row, {{"ATZIME", 8}}, {{"ATZIME", 0}}); }),
              GradePost::Stored);
    // count returns the integer the query selects, so here it reads a column's value and not a
    // number of rows.
    EXPECT_EQ(count("SELECT VEIDS FROM O_ATZIMES WHERE ISN = :I", {{"I", row}}), 3);
    EXPECT_EQ(count("SELECT ATZIME FROM O_ATZIMES WHERE ISN = :I", {{"I", row}}), 8);
    EXPECT_EQ(scalar("SELECT DATUMS FROM O_ATZIMES WHERE ISN = :I", {{"I", row}}).toDate(), kv::clock::today());
    EXPECT_EQ(count("SELECT SEMESTRIS FROM O_ATZIMES WHERE ISN = :I", {{"I", row}}), 1);
    EXPECT_EQ(logRows("L", row), 1);
    // The log text names the row by its student, teacher and course keys and its study year, and
    // ends with the new mark. It is read before the second post, while the row has a single 'L'
    // entry.
    EXPECT_EQ(scalar("SELECT PIEZIMES FROM O_OPERACIJAS WHERE ISN_BAZE = :I AND TAUSTINS = 'L'", {{"I", row}}).toString(),
              QString("Isstudents=%1 Ispasniedzejs=%2 Isstudkurss=%3 Mac.Gads=2024/2025 Atzime=8").arg(a).arg(teacher).arg(course));
    // a date the user typed is kept
    committed([&](kv::db::Transaction& t) {
        return PostGradeChange(t, row, {{"DATUMS", QDate(2025, 2, 1)}}, {{"DATUMS", kv::clock::today()}});
    });
    // The second post gave today as the value read, because the first post had filled that in; the
    // typed date then replaces it.
    EXPECT_EQ(scalar("SELECT DATUMS FROM O_ATZIMES WHERE ISN = :I", {{"I", row}}).toDate(), QDate(2025, 2, 1));
}

TEST_F(GradeTest, RefusedPostLeavesNoLogRowAndOutOfRangeIsRefused)
{
    const int row = grade(student("Ieva", "Kalna"), sem1);
    // a study year longer than the column: the server refuses the update
    EXPECT_THROW(committed([&](kv::db::Transaction& t) {
                     return PostGradeChange(t, row, {{"MAC_GADS", "2024/20255"}}, {{"MAC_GADS", "2024/2025"}});
                 }),
                 kv::db::DbError);
    // The log entry shares the transaction of the update, so when the server refuses one, the
    // other goes as well.
    EXPECT_EQ(logRows("L", row), 0);
    // These are turned down with std::invalid_argument by the function's own checks, unlike the
    // DbError of the server above. VEIDS is in the list because the kind cannot be changed through
    // this path.
    for (const QVariantMap& bad : {QVariantMap{{"ATZIME", 11}}, QVariantMap{{"ATZIME", -1}}, QVariantMap{{"KREDITPUNKTI", -0.5}},
                                   QVariantMap{{"ECTS_PUNKTI", -1}}, QVariantMap{{"VEIDS", 2}}})
        EXPECT_THROW(committed([&](kv::db::Transaction& t) { return PostGradeChange(t, row, bad, {}); }), std::invalid_argument)
            << bad.firstKey().toStdString();
    EXPECT_EQ(count("SELECT ATZIME FROM O_ATZIMES WHERE ISN = :I", {{"I", row}}), 0);
    EXPECT_EQ(logRows("L", row), 0);
    // Both ends of the mark range are allowed: 10 passes here, 11 was refused above. An empty text
    // means there is no objection.
    EXPECT_EQ(CheckGradeValues(10, 0.0, 0.0), QString());
}

TEST(GradeCells, WhatIsTypedIntoTheGridReadsAsTheColumnsValue)
{
    // Value and message are independent. "11" can be read as a mark, so the value is 11, but it
    // breaks the range rule and carries a message; "8,5" cannot be read as a whole mark, so it has
    // a message and no value. Empty text has neither, which means the cell is to be cleared.
    struct Case {
        const char* column;
        const char* typed;
        QVariant value; // invalid: no value
        QString message; // empty: taken
    } cases[] = {
        {"ATZIME", "8", 8, ""},
        {"ATZIME", " 10 ", 10, ""},
        {"ATZIME", "", QVariant(), ""},
        {"ATZIME", "11", 11, "Atzīmei jābūt no 0 līdz 10 !!!"},
        {"ATZIME", "-1", -1, "Atzīmei jābūt no 0 līdz 10 !!!"},
        {"ATZIME", "8,5", QVariant(), "Vērtība \"8,5\" nav pareiza !!!"},
        {"KREDITPUNKTI", "2,5", 2.5, ""},
        {"KREDITPUNKTI", "2.5", 2.5, ""},
        {"KREDITPUNKTI", "-0.5", -0.5, "Kredītpunkti nevar būt negatīvi !!!"},
        {"ECTS_PUNKTI", "x", QVariant(), "Vērtība \"x\" nav pareiza !!!"},
        {"KREDITPUNKTI", "nan", QVariant(), "Vērtība \"nan\" nav pareiza !!!"}, // never a NaN in the column
        {"ECTS_PUNKTI", "inf", QVariant(), "Vērtība \"inf\" nav pareiza !!!"},
        {"ECTS_PUNKTI", "1e3", QVariant(), "Vērtība \"1e3\" nav pareiza !!!"},
        {"ECTS_PUNKTI", "-1", -1.0, "ECTS punkti nevar būt negatīvi !!!"},
        {"DATUMS", "1.2.2025", QDate(2025, 2, 1), ""},
        // typed as into every date input: without points too
        {"DATUMS", "01022025", QDate(2025, 2, 1), ""},
        {"IESUT_DAT", "abc", QVariant(), "Nav korekts datums !!!"},
        {"TERMINS", "31.02.2025", QVariant(), "Nav korekts datums !!!"},
        {"IESUT_DAT", "", QVariant(), ""},
        {"MAC_GADS", "2024/2025", "2024/2025", ""},
        {"MDL_ASSIGN", "17", 17, ""},
        {"MDL_ASSIGN", "17a", QVariant(), "Vērtība \"17a\" nav pareiza !!!"},
        {"VEIDS", "2", QVariant(), "Šo lauku labot nevar !!!"},
    };
    for (const Case& c : cases) {
        const GradeCellValue v = ReadGradeCell(QString::fromLatin1(c.column), QString::fromUtf8(c.typed));
        // Callers must go by ok and not by the presence of a value: a cleared cell is ok without a
        // value, and a mark of 11 has a value without being ok.
        EXPECT_EQ(v.ok, c.message.isEmpty()) << c.column << " " << c.typed;
        EXPECT_EQ(v.message, c.message) << c.column << " " << c.typed;
        // An invalid expected QVariant means that no value may be present, so that case is tested
        // for validity instead of being compared.
        if (c.value.isValid()) {
            EXPECT_EQ(v.value, c.value) << c.column << " " << c.typed;
        } else {
            EXPECT_FALSE(v.value.isValid()) << c.column << " " << c.typed;
        }
    }
}

// Two workstations on one grade row of the grid: a change is written only
// while the row still holds what this window showed.
TEST_F(GradeTest, AGridChangeNeverWritesOverAnotherWorkstationsValue)
{
    const int row = grade(student("Ieva", "Kalna"), sem1, "1", 0, QDate(2025, 1, 10), 0, 6);
    // A connection of its own is needed: within the session's connection the two sides would not
    // meet as separate users of the database.
    kv::db::Connection other;
    other.open(databasePath(), connectionOptions());
    // changes holds the columns to write, read what the window showed in those columns. The post
    // compares read with the stored row before it writes.
    auto post = [&](const QVariantMap& changes, const QVariantMap& read) {
        return committed([&](kv::db::Transaction& t) { return PostGradeChange(t, row, changes, read); });
    };
    {
        // Left uncommitted while the post runs, so the row is held by the other side. Committing
        // first would turn this into the next case, a changed value instead of a busy row.
        kv::db::UnitOfWork theirs(other);
        kv::db::Query::execute(theirs.transaction(), "UPDATE O_ATZIMES SET ATZIME = 9, TERMINS = '2025-02-01' WHERE ISN = :I",
                               {{"I", row}});
        // they are writing it right now: refused at once, nothing kept
        EXPECT_THROW(post({{"ATZIME", 7}}, {{"ATZIME", 6}}), kv::db::DbError);
        // Without this the unit would roll back at the end of the block, and the stored mark would
        // still be the 6 that the next post claims to have read.
        theirs.commit();
    }
    // they stored 9 while we showed 6: ours is not written
    EXPECT_EQ(post({{"ATZIME", 7}}, {{"ATZIME", 6}}), GradePost::Changed);
    EXPECT_EQ(count("SELECT ATZIME FROM O_ATZIMES WHERE ISN = :I", {{"I", row}}), 9);
    EXPECT_EQ(logRows("L", row), 0);
    // another column they did not touch is written, theirs stays
    EXPECT_EQ(post({{"KREDITPUNKTI", 3.5}}, {{"KREDITPUNKTI", QVariant()}}), GradePost::Stored);
    // The comparison goes column by column: ATZIME and TERMINS had changed underneath, but the
    // post touched neither, so it went through and their 9 is still there.
    EXPECT_EQ(count("SELECT ATZIME FROM O_ATZIMES WHERE ISN = :I", {{"I", row}}), 9);
    EXPECT_EQ(logRows("L", row), 1);
    // a row they deleted
    {
        kv::db::UnitOfWork theirs(other);
        kv::db::Query::execute(theirs.transaction(), "DELETE FROM O_ATZIMES WHERE ISN = :I", {{"I", row}});
        theirs.commit();
    }
    // The value given as read, 9, was the one last stored, so the missing row is the sole reason
    // for the refusal, and it is reported as Gone and not as Changed.
    EXPECT_EQ(post({{"ATZIME", 7}}, {{"ATZIME", 9}}), GradePost::Gone);
    other.close();
}

TEST(GradeLate, DeadlineAgainstHandIn)
{
    // A work is late when the hand-in is after the deadline or missing; the same day is still in
    // time. The last case has no hand-in either, yet is not late: the date 30.12.1899 is treated
    // as no deadline at all.
    struct Case {
        QVariant deadline, handedIn;
        bool late;
    } cases[] = {
        {QVariant(), QVariant(), false},
        {QDate(2025, 3, 1), QVariant(), true}, // not handed in: late even before the deadline
        {QDate(2025, 3, 1), QDate(2025, 3, 1), false},
        {QDate(2025, 3, 1), QDate(2025, 2, 27), false},
        {QDate(2025, 3, 1), QDate(2025, 3, 2), true},
        {QDate(1899, 12, 30), QVariant(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsLate(c.deadline, c.handedIn), c.late) << c.deadline.toString().toStdString() << " / "
                                                          << c.handedIn.toString().toStdString();
}

TEST_F(GradeTest, NewSheetForAGroupSkipsRowsThereAndStudentsOnLeave)
{
    const int has = student("Ieva", "Kalna");
    const int fresh = student("Zane", "Auziņa");
    const int leave = student("Aiga", "Bite");
    // Neither this student nor the one of group B may show up in the result, not even among the
    // skipped: the counts below leave room for one added, one already there and one on leave.
    student("Gone", "Away", "A", "E-1");
    student("Other", "Group", "B");
    onLeave(leave);
    // Sheet 1 of another teacher, while the new sheet is number 2. It still counts as already
    // there, so neither the sheet nor the teacher decides whether a student has a row.
    const int existing = grade(has, sem1, "1", teacher2);
    AddRowsResult r = committed([&](kv::db::Transaction& t) { return CreateSheet(t, groupFilter(), sheetRow(2)); });
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(r.alreadyThere, 1);
    ASSERT_EQ(r.skipped.size(), 1);
    EXPECT_TRUE(r.skipped[0].startsWith("Aiga Bite")) << r.skipped[0].toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_ATZIMES"), 2);
    const kv::db::RowSet rs = kv::db::Query::select(tr(),
        "SELECT ISN, ISPASNIEDZEJS, PASN_AKADEM_AMATS, KREDITPUNKTI, ECTS_PUNKTI, LAPAS_NR, VEIDS, ATZIME, ATZ_UZ_DIPLOMA "
        "FROM O_ATZIMES WHERE ISSTUDENTS = :S", {{"S", fresh}});
    ASSERT_EQ(rs.size(), 1);
    EXPECT_EQ(rs.value(0, "ISPASNIEDZEJS").toInt(), teacher);
    EXPECT_EQ(rs.value(0, "PASN_AKADEM_AMATS").toString(), "docente");
    // Credits 2.5, ECTS 4 and kind 1 are the same figures that ReadCourseDefaults returns for this
    // course.
    EXPECT_DOUBLE_EQ(rs.value(0, "KREDITPUNKTI").toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(rs.value(0, "ECTS_PUNKTI").toDouble(), 4);
    EXPECT_EQ(rs.value(0, "LAPAS_NR").toString(), "2");
    EXPECT_EQ(rs.value(0, "VEIDS").toInt(), 1);
    EXPECT_EQ(rs.value(0, "ATZIME").toInt(), 0);
    EXPECT_EQ(rs.value(0, "ATZ_UZ_DIPLOMA").toString(), "F");
    // the log row carries the new row's own key
    EXPECT_EQ(logRows("J", rs.value(0, "ISN").toInt()), 1);
    // The row that was there stays on its sheet 1; making sheet 2 does not move it.
    EXPECT_EQ(count("SELECT LAPAS_NR FROM O_ATZIMES WHERE ISN = :I", {{"I", existing}}), 1);
    // a second run adds nobody
    r = committed([&](kv::db::Transaction& t) { return CreateSheet(t, groupFilter(), sheetRow(3)); });
    EXPECT_EQ(r.added, 0);
}

// Before the user is asked to add a sheet: who would get a row, and when
// nobody would, why; nothing is written.
TEST_F(GradeTest, ASheetWithNobodyToAddIsRefusedWithTheReasonBeforeAnythingIsWritten)
{
    const int has = student("Ieva", "Kalna");
    const int leave = student("Aiga", "Bite");
    onLeave(leave);
    grade(has, sem1, "1", teacher2); // a row of another sheet and teacher counts as there
    const int fresh = student("Zane", "Auziņa", "B");
    student("Gone", "Away", "C", "E-1");
    // The three groups separate the outcomes. A has one student with a row and one on leave, and
    // the refusal names just the latter; B has one student to add; C has nobody active, which has
    // a message of its own.
    const struct {
        const char* group;
        QList<int> students;
        QString refusal;
    } cases[] = {
        {"A", {}, "Lapa netika pievienota – nav neviena studenta, kam to pievienot !!!\nAiga Bite: akadēmiskajā atvaļinājumā"},
        {"B", {fresh}, ""},
        {"C", {}, NoActiveStudentsMessage},
    };
    for (const auto& c : cases) {
        GradeFilter f = groupFilter();
        f.group = c.group;
        const SheetPlan plan = PlanSheet(tr(), f, sheetRow(2));
        EXPECT_EQ(plan.students, c.students) << c.group;
        // A null QString equals an empty one, so a plan without a refusal matches the "" of group
        // B.
        EXPECT_EQ(plan.refusal ? plan.refusal->message : QString(), c.refusal) << c.group;
    }
    // once the student on leave has a row too, every student has one
    grade(leave, sem1, "1");
    // With the O_PAVELE_DT rows gone, the existing grade rows are the one reason left for adding
    // nobody, which selects the other message.
    exec("DELETE FROM O_PAVELE_DT");
    const SheetPlan all = PlanSheet(tr(), groupFilter(), sheetRow(2));
    ASSERT_TRUE(all.refusal.has_value());
    EXPECT_EQ(all.refusal->message, EveryStudentHasARowMessage);
    EXPECT_EQ(all.alreadyThere, 2);
    // Both rows come from the grade helper, none from planning. The empty log below also shows
    // that the helper itself writes no log entries.
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_ATZIMES"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_OPERACIJAS"), 0);
}

TEST_F(GradeTest, ChecksBeforeNewRows)
{
    // set spoils one field of a row that is otherwise complete, and field names the control the
    // refusal points to, empty when the row is accepted. Sheet "0" is refused although
    // ReadSheetNumber accepts it, since a new sheet counts from 1. With withSheet false the sheet
    // text is not looked at, so "x" passes.
    struct Case {
        std::function<void(NewGradeRow&)> set;
        QString sheet;
        bool withSheet;
        QString field;
    } cases[] = {
        {[](NewGradeRow& r) { r.course = 0; }, "1", true, "cmbStudKurss"},
        {[](NewGradeRow& r) { r.teacher = 0; }, "1", true, "cmbDocetajs"},
        {[](NewGradeRow& r) { r.studyYear.clear(); }, "1", true, "cmbMacGads"},
        {[](NewGradeRow& r) { r.semester = 0; }, "1", true, "ISSEMESTRIS"},
        {[](NewGradeRow&) {}, "x", true, "cmbLapasNr"},
        {[](NewGradeRow&) {}, "0", true, "cmbLapasNr"},
        {[](NewGradeRow&) {}, "-1", true, "cmbLapasNr"},
        {[](NewGradeRow&) {}, "x", false, ""},
        {[](NewGradeRow&) {}, "3", true, ""},
        {[](NewGradeRow&) {}, " 02 ", true, ""},
    };
    for (const Case& c : cases) {
        NewGradeRow r = sheetRow();
        c.set(r);
        const auto refusal = CheckNewRows(r, c.sheet, c.withSheet);
        EXPECT_EQ(refusal ? refusal->field : QString(), c.field) << c.sheet.toStdString();
    }
}

TEST_F(GradeTest, PickedStudentsMustMatchAndOnlyActiveOnesGetRows)
{
    const int a = student("Ieva", "Kalna");
    const int leave = student("Aiga", "Bite");
    const int gone = student("Gone", "Away", "A", "E-1");
    const int otherGroup = student("Other", "Group", "B");
    // Same year and group letter as the others, so the programme is the one thing that does not
    // match.
    const int otherProgramme = addStudent(addProgramme("X"), 1, "A", "Cits", "Students", QVariant());
    onLeave(leave);
    struct Case {
        QList<int> picked;
        QString message;
    } refused[] = {
        {{a, otherGroup}, "Nesakrīt grupas !!!"},
        {{otherProgramme, a}, "Nesakrīt studiju programmas !!!"},
    };
    for (const Case& c : refused) {
        const AddRowsResult r = committed([&](kv::db::Transaction& t) { return AddPickedStudents(t, c.picked, groupFilter(), sheetRow()); });
        ASSERT_TRUE(r.refusal.has_value());
        EXPECT_EQ(r.refusal->message, c.message);
        EXPECT_EQ(count("SELECT COUNT(*) FROM O_ATZIMES"), 0) << "nothing is added before the mismatch is found";
    }
    // The student who has left is reported as skipped here, because the user picked that person by
    // hand; CreateSheet leaves such students out without a word.
    const AddRowsResult r = committed([&](kv::db::Transaction& t) { return AddPickedStudents(t, {a, leave, gone}, groupFilter(), sheetRow()); });
    EXPECT_FALSE(r.refusal.has_value());
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(r.skipped.size(), 2);
    EXPECT_EQ(count("SELECT ISSTUDENTS FROM O_ATZIMES"), a);
}

TEST_F(GradeTest, DeleteIsCommittedWithItsLogRowsAndSurvivesAnUnrelatedRollback)
{
    const int a = student("Ieva", "Kalna");
    const int r1 = grade(a, sem1, "1", 0, QDate(2025, 1, 5));
    const int r2 = grade(a, sem2, "1", 0, QDate(2025, 5, 6));
    const int keep = grade(a, semOld, "1", 0, QDate(2024, 1, 7), 0, 0, "2023/2024");
    // The key 999999 has no row. It is passed over without an error and is not counted, hence 2
    // for three keys.
    EXPECT_EQ(committed([&](kv::db::Transaction& t) { return DeleteGradeRows(t, {r1, r2, 999999}); }), 2);
    {
        // Uses the session's own connection and is rolled back. Had the delete still been open on
        // that connection, this rollback could have brought the two rows back.
        kv::db::UnitOfWork other(kv::core::sessionConnection());
        kv::db::Query::execute(other.transaction(), "UPDATE O_ATZIMES SET ATZIME = 9 WHERE ISN = :I", {{"I", keep}});
        // rolled back when it goes
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_ATZIMES"), 1);
    EXPECT_EQ(count("SELECT ATZIME FROM O_ATZIMES"), 0);
    EXPECT_EQ(logRows("D", r1), 1);
    EXPECT_EQ(logRows("D", r2), 1);
    // The log entry of a delete carries the date of the deleted grade and not the day of the
    // deletion.
    EXPECT_EQ(scalar("SELECT DATUMS FROM O_OPERACIJAS WHERE TAUSTINS = 'D' AND ISN_BAZE = :I", {{"I", r2}}).toDate(), QDate(2025, 5, 6));
    // all or nothing: a failing delete takes the earlier ones and their log rows back
    EXPECT_THROW(committed([&](kv::db::Transaction& t) {
                     // The delete itself succeeds; the exception after it stands for a later
                     // failure in the same transaction, which must undo the row's removal and its
                     // log entry together.
                     DeleteGradeRows(t, {keep});
                     throw kv::db::DbError("atteikts");
                 }),
                 kv::db::DbError);
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_ATZIMES"), 1);
    EXPECT_EQ(logRows("D", keep), 0);
}

TEST_F(GradeTest, OneGradeEditorDuplicateRuleAndCopy)
{
    const int a = student("Ieva", "Kalna");
    const int stored = grade(a, sem1, "1", 0, QDate(2025, 1, 10), 0, 7);
    // The callback supplies the student for a new record. The key given to open picks the mode: a
    // positive key edits that row, its negative copies it, and 0 starts an empty record.
    kv::ui::RecordEditing e(GradeEditorSpec([a] { return a; }));
    // editing the grade itself is no duplicate, and writes only what changed
    ASSERT_TRUE(e.open(stored));
    // Changed after the editor has read the row. If the save wrote back all columns, the older
    // sheet number 1 would replace this 4.
    exec("UPDATE O_ATZIMES SET LAPAS_NR = 4 WHERE ISN = :I", {{"I", stored}}); // another workstation
    e.record()["ATZIME"] = 9;
    kv::ui::SaveResult r = e.save();
    EXPECT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.key, stored);
    EXPECT_EQ(count("SELECT ATZIME FROM O_ATZIMES WHERE ISN = :I", {{"I", stored}}), 9);
    EXPECT_EQ(count("SELECT LAPAS_NR FROM O_ATZIMES WHERE ISN = :I", {{"I", stored}}), 4);
    // One save in the editor leaves two log entries, where a grid post leaves one; the tests below
    // count on 2 for inserts as well.
    EXPECT_EQ(logRows("L", stored), 2);

    // a copy is nothing until saved, and unchanged it is a duplicate
    ASSERT_TRUE(e.open(-stored));
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_ATZIMES"), 1);
    r = e.save();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Šāds studiju kurss šajā semestrī un mācību gadā jau ir ievadīts !");
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_ATZIMES"), 1);
    // The refused copy stays open, so changing the semester is enough to make it a different
    // grade, and the same record can be saved again.
    e.record()["ISSEMESTRIS"] = sem2;
    r = e.save();
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_NE(r.key, stored);
    EXPECT_EQ(count("SELECT ATZIME FROM O_ATZIMES WHERE ISN = :I", {{"I", r.key}}), 9);
    EXPECT_EQ(count("SELECT ISSTUDENTS FROM O_ATZIMES WHERE ISN = :I", {{"I", r.key}}), a);
    EXPECT_EQ(logRows("J", r.key), 2);

    // Each case fills in just enough to reach its own rule. The last one repeats the course,
    // semester and study year of the stored grade and is refused as a duplicate, with the focus
    // sent to the course.
    struct Case {
        QVariantMap values;
        QString message;
        QString field;
    } refused[] = {
        {{{"ISPASNIEDZEJS", teacher}}, "Nav ievadīts studiju kursa nosaukums !!!", "ISSTUDKURSS"},
        {{{"ISSTUDKURSS", course}}, "Nav ievadīts docētājs !!!", "ISPASNIEDZEJS"},
        {{{"ISSTUDKURSS", course}, {"ISPASNIEDZEJS", teacher}, {"ATZIME", 11}}, "Atzīmei jābūt no 0 līdz 10 !!!", "ATZIME"},
        {{{"ISSTUDKURSS", course}, {"ISPASNIEDZEJS", teacher}, {"KREDITPUNKTI", -1.0}},
         "Kredītpunkti nevar būt negatīvi !!!", "KREDITPUNKTI"},
        {{{"ISSTUDKURSS", course}, {"ISPASNIEDZEJS", teacher}, {"LAPAS_NR", -2}}, "Lapas numurs nevar būt negatīvs !!!",
         "LAPAS_NR"},
        {{{"ISSTUDKURSS", course}, {"ISPASNIEDZEJS", teacher}, {"ISSEMESTRIS", sem1}, {"MAC_GADS", "2024/2025"}},
         "Šāds studiju kurss šajā semestrī un mācību gadā jau ir ievadīts !", "ISSTUDKURSS"},
    };
    for (const Case& c : refused) {
        // Opened anew for each case, so that values from the refused one before do not remain in
        // the record.
        ASSERT_TRUE(e.open(0));
        EXPECT_EQ(e.record().value("ISSTUDENTS").toInt(), a);
        for (auto it = c.values.cbegin(); it != c.values.cend(); ++it)
            e.record()[it.key()] = it.value();
        r = e.save();
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.focusField, c.field);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_ATZIMES"), 2);
    // a new one in another study year is stored
    ASSERT_TRUE(e.open(0));
    for (const auto& [column, value] : std::initializer_list<std::pair<const char*, QVariant>>{
             {"ISSTUDKURSS", course}, {"ISPASNIEDZEJS", teacher}, {"ISSEMESTRIS", semOld}, {"MAC_GADS", "2023/2024"},
             {"ATZIME", 5}, {"LAPAS_NR", 3}})
        e.record()[column] = value;
    r = e.save();
    EXPECT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_ATZIMES"), 3);
    EXPECT_EQ(logRows("J", r.key), 2);
}

// Two workstations on one grade: the editor writes only what its user
// changed, refuses to write over what the other stored meanwhile, and a row
// the other is writing right now is told as such, never as bad input.
TEST_F(GradeTest, OneGradeEditorAgainstAnotherWorkstation)
{
    const int stored = grade(student("Ieva", "Kalna"), sem1, "1", 0, QDate(2025, 1, 10), 0, 7);
    kv::db::Connection other;
    other.open(databasePath(), connectionOptions());
    // Commits at once on the other connection. It must be called between open and save: before
    // open the editor would simply read the new value, and there would be no conflict to find.
    auto theirs = [&](const QString& sql) {
        kv::db::UnitOfWork unit(other);
        kv::db::Query::execute(unit.transaction(), sql, {{"I", stored}});
        unit.commit();
    };
    kv::ui::RecordEditing e(GradeEditorSpec([] { return 0; }));

    // they change the date, we the mark: both stay
    ASSERT_TRUE(e.open(stored));
    theirs("UPDATE O_ATZIMES SET DATUMS = '2025-01-20' WHERE ISN = :I");
    e.record()["ATZIME"] = 9;
    ASSERT_TRUE(e.save().ok);
    EXPECT_EQ(count("SELECT ATZIME FROM O_ATZIMES WHERE ISN = :I", {{"I", stored}}), 9);
    EXPECT_EQ(scalar("SELECT DATUMS FROM O_ATZIMES WHERE ISN = :I", {{"I", stored}}).toDate(), QDate(2025, 1, 20));

    // both change the mark: ours is refused, theirs stays and is shown, our other change kept in the editor
    ASSERT_TRUE(e.open(stored));
    theirs("UPDATE O_ATZIMES SET ATZIME = 5 WHERE ISN = :I");
    e.record()["ATZIME"] = 10;
    e.record()["KREDITPUNKTI"] = 3.0;
    kv::ui::SaveResult r = e.save();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.conflict);
    // Credits were changed too, but nobody else had touched them, so the mark alone is named. The
    // conflict still stops the whole save.
    EXPECT_EQ(r.conflictColumns, QStringList{"ATZIME"});
    EXPECT_EQ(count("SELECT ATZIME FROM O_ATZIMES WHERE ISN = :I", {{"I", stored}}), 5);
    // After the conflict the record shows the other side's 5 while the typed credits stay. Since 5
    // now counts as the value read, a later save no longer collides over the mark.
    EXPECT_EQ(e.record().value("ATZIME").toInt(), 5);
    EXPECT_DOUBLE_EQ(e.record().value("KREDITPUNKTI").toDouble(), 3.0);
    EXPECT_EQ(logRows("L", stored), 2); // only the first save's

    // they are writing the row right now: told as another workstation saving
    {
        // Holds the row without ever committing, so its TERMINS change disappears at the end of
        // the block and the next save finds the row free.
        kv::db::UnitOfWork busy(other);
        kv::db::Query::execute(busy.transaction(), "UPDATE O_ATZIMES SET TERMINS = '2025-02-01' WHERE ISN = :I",
                               {{"I", stored}});
        r = e.save();
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.failure.kind, kv::ui::WriteFailure::Kind::LockConflict) << r.error.toStdString();
        EXPECT_TRUE(kv::ui::WriteFailureText(kv::ui::WriteAction::Save, r.failure).contains("cits lietotājs"));
    }
    // once they are done, the save goes through
    EXPECT_TRUE(e.save().ok);
    // The credits typed before the conflict are stored at last, having survived both the conflict
    // and the lock without being typed again.
    EXPECT_DOUBLE_EQ(scalar("SELECT KREDITPUNKTI FROM O_ATZIMES WHERE ISN = :I", {{"I", stored}}).toDouble(), 3.0);
    other.close();
}

TEST_F(GradeTest, CourseDefaultsAndTheTeacherNamedByTheCourse)
{
    const CourseDefaults d = ReadCourseDefaults(tr(), course);
    EXPECT_TRUE(d.found);
    EXPECT_DOUBLE_EQ(d.credits, 2.5);
    EXPECT_DOUBLE_EQ(d.ects, 4);
    EXPECT_EQ(d.kind, 1);
    // An unknown course is reported through found and does not throw.
    EXPECT_FALSE(ReadCourseDefaults(tr(), 987654).found);
    // The text must be exactly surname and first name of one teacher. An initial, a trailing space
    // or two names joined by a comma all give 0, meaning nobody was recognised.
    struct Case {
        QString text;
        int expected;
    } cases[] = {
        {"Bērziņa Anna", teacher}, {"Bērziņa A.", 0}, {"Bērziņa Anna ", 0}, {"Bērziņa Anna, Ozols Jānis", 0}, {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TeacherNamed(tr(), c.text), c.expected) << c.text.toStdString();
}

} // namespace kv::test
