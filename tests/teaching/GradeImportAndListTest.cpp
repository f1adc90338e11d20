/*
 * Checks the CSV grade import and the sheet list against the test database. The import tests feed
 * lines in, then compare the report with the rows and log entries really stored, so a count that
 * drifts from the table fails. The list tests write grades directly, read them back grouped by
 * SheetLines, and use the key of a listed line to set assignment codes on just that sheet.
 */
#include "GradeFixture.h"

#include "core/MyProcLookups.h"
#include "core/Registry.h"
#include "core/Session.h"
#include "platform/codepage/Cp1257.h"
#include "platform/db/OpenWrites.h"
#include "teaching/GradeImport.h"
#include "teaching/GradeSheetList.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace kv::teaching;

namespace kv::test {

namespace {

// Answers every question about a shared personal code with the preset student key and counts the
// questions, so a test can see whether an answer was reused.
struct CountingChooser : kv::core::PersonalCodeChooser {
    int asked = 0;
    int answer = 0;
    int choose(const QString&) override
    {
        ++asked;
        // the lines before are stored: nothing of the import waits for the choice
        EXPECT_FALSE(kv::db::WriteOpen(kv::core::sessionConnection()));
        return answer;
    }
};

} // namespace

class GradeImportTest : public GradeTest {
protected:
    void TearDown() override
    {
        // The registry outlives the test but holds a pointer to a chooser that is a local of the
        // test body, so it must be cleared before another test can reach it.
        kv::core::Registry::instance().provide<kv::core::PersonalCodeChooser>(nullptr);
        GradeTest::TearDown();
    }
};

// Each line of the file ends in one of four ways: stored, skipped as already there, empty, or
// refused with a reason.
TEST_F(GradeImportTest, EveryLineNotStoredIsReportedWithItsReason)
{
    const int a = student("Ieva", "Kalna", "A", {}, "010101-10101");
    const int b = student("Zane", "Auziņa", "A", {}, "020202-20202");
    // Two students share one personal code, so the code alone cannot decide between them and the
    // chooser has to be asked.
    const int twin1 = student("Anna", "Liepa", "A", {}, "030303-30303");
    const int twin2 = student("Anna", "Liepa", "B", {}, "030303-30303");
    Q_UNUSED(twin1);
    grade(b, sem1); // b already has the course in semester 1 (of another sheet)
    CountingChooser chooser;
    chooser.answer = twin2;
    kv::core::Registry::instance().provide<kv::core::PersonalCodeChooser>(&chooser);
    const QString s1 = QString::number(sem1), s2 = QString::number(sem2);
    const QString text = QStringList{
        "010101-10101;K1;111111-11111;12.01.2025;8;0;" + s1 + ";2024/2025",   // 1 stored
        "999999-99999;K1;111111-11111;12.01.2025;8;0;" + s1 + ";2024/2025",   // 2 unknown student
        "",                                                                    // 3 blank
        "020202-20202;K1;111111-11111;12.01.2025;6;0;" + s1 + ";2023/2024",   // 4 duplicate (course and semester)
        " 010101-10101;K1;111111-11111;12.01.2025;8;0;" + s2 + ";2024/2025",  // 5 code with a blank: unknown
        "010101-10101;Ž9;111111-11111;12.01.2025;8;0;" + s2 + ";2024/2025",   // 6 unknown course
        "010101-10101;K1;000000-00000;12.01.2025;8;0;" + s2 + ";2024/2025",   // 7 unknown teacher
        "010101-10101;K1;111111-11111;32.01.2025;8;0;" + s2 + ";2024/2025",   // 8 date
        "010101-10101;K1;111111-11111;12.01.2025;x;0;" + s2 + ";2024/2025",   // 9 mark not a number
        "010101-10101;K1;111111-11111;12.01.2025;11;0;" + s2 + ";2024/2025",  // 10 mark out of range
        "010101-10101;K1;111111-11111;12.01.2025;8;7;" + s2 + ";2024/2025",   // 11 kind
        "010101-10101;K1;111111-11111;12.01.2025;8;0;987654;2024/2025",        // 12 no such semester
        "010101-10101;K1;111111-11111",                                        // 13 too few fields
        "030303-30303;K1;111111-11111;13.01.2025;9;1;" + s1 + ";2024/2025",   // 14 shared code: asks
        "030303-30303;K1;111111-11111;13.01.2025;9;1;" + s2 + ";2024/2025",   // 15 same code: not asked again
        "   ",                                                                 // 16 blank
        "010101-10101;K1;111111-11111;12.01.2025;8;0;" + s2 + ";abc",         // 17 study year: not a year
        "010101-10101;K1;111111-11111;12.01.2025;8;0;" + s2 + ";2024-2025",   // 18 study year: a dash
        "010101-10101;K1;111111-11111;12.01.2025;8;0;" + s2 + ";",            // 19 study year: empty
        "010101-10101;K1;111111-11111;12.01.2025;8;0;" + s2 + ";2024/2026",   // 20 study year: not one after the other
        "010101-10101;K1;111111-11111;12.01.2025;8;0;" + s2 + ";24/25",       // 21 study year: two digits
    }.join("\r\n");
    const QString path = tempPath("atzimes.csv");
    {
        // The inner block closes the file, which flushes it to disk before the import opens it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kv::cp1257::encode(text)); // code page 1257, as the college's files are
    }
    kv::ui::NullProgress progress;
    const kv::ui::ImportReport r = ImportGradeFile(path, progress);
    // The outcomes add up to the 21 lines: 3 stored (1, 14 and 15), 1 skipped, 2 empty and 15
    // refused.
    EXPECT_EQ(r.imported, 3);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(r.emptyLines, 2);
    QList<int> refusedLines;
    for (const kv::ui::ImportNote& n : r.refused)
        refusedLines << n.line;
    EXPECT_EQ(refusedLines, (QList<int>{2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 17, 18, 19, 20, 21}))
        << kv::ui::ImportDetails(r).toStdString();
    // A duplicate is not a refusal: it is counted as skipped and explained among the notes.
    ASSERT_EQ(r.notes.size(), 1);
    EXPECT_EQ(r.notes[0].line, 4);
    EXPECT_EQ(chooser.asked, 1);
    // The one answer served both lines with the shared code, giving the chosen student a grade in
    // each semester.
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_ATZIMES WHERE ISSTUDENTS = :S", {{"S", twin2}}), 2);
    const kv::db::RowSet rs = kv::db::Query::select(tr(), "SELECT ATZIME, VEIDS, DATUMS, MAC_GADS FROM O_ATZIMES WHERE ISSTUDENTS = :S",
                                                    {{"S", a}});
    ASSERT_EQ(rs.size(), 1);
    EXPECT_EQ(rs.value(0, "ATZIME").toInt(), 8);
    EXPECT_EQ(rs.value(0, "DATUMS").toDate(), QDate(2025, 1, 12));
    // Each stored grade must have exactly one entry in the operations log under its own key.
    for (int key : r.keys)
        EXPECT_EQ(logRows("J", key), 1) << key;
    const QString shown = kv::ui::ImportReportText(r, GradeImportWording());
    EXPECT_TRUE(shown.contains("Importēti vērtējumi: 3")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("nav studenta ar personas kodu \"999999-99999\"")) << shown.toStdString();
    // The letter Ž comes back intact only if the file was decoded from the same code page it was
    // written in.
    EXPECT_TRUE(shown.contains("nav studiju kursa ar kodu \"Ž9\"")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("nav semestra ar atslēgu \"987654\"")) << shown.toStdString();
    EXPECT_TRUE(kv::ui::ImportDetails(r).contains("mācību gads \"2024/2026\" nav formā gggg/gggg")) << shown.toStdString();
}

// The lines are committed in batches: a file that names one grade twice
// stores it once, and an import stopped half-way keeps exactly what its
// report counts.
TEST_F(GradeImportTest, BatchesSeeTheirOwnLinesAndACancelKeepsWhatWasCounted)
{
    QStringList lines;
    for (int i = 0; i < 600; ++i) {
        // Gives 100000-10000 for the first student up to 100599-10599 for the last, so no two
        // share a code and no chooser is needed.
        const QString code = QString("%1-%2").arg(100000 + i).arg(10000 + i);
        student("S", QString("Students%1").arg(i), "A", {}, code);
        lines << code + ";K1;111111-11111;12.01.2025;7;0;" + QString::number(sem1) + ";2024/2025";
    }
    lines << lines.first(); // the same grade again, in the same batch as its first
    struct StopAt : kv::ui::Progress {
        int stopAt = 0, done = 0;
        void start(int) override {}
        // Returning false cancels. With stopAt 400 the first 399 calls return true and the 400th
        // returns false; with stopAt 0 the count is not touched and the import runs to its end.
        bool step(const QString&) override { return stopAt == 0 || ++done < stopAt; }
    };
    StopAt cancelled;
    cancelled.stopAt = 400;
    kv::ui::ImportReport r = ImportGradeLines(lines, cancelled);
    EXPECT_TRUE(r.cancelled);
    // The line whose step was answered with false is not stored, hence 399 and not 400.
    EXPECT_EQ(r.imported, 399);
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_ATZIMES"), r.imported);
    // Log entries must be committed together with their grades, so after a cancel both tables hold
    // the same number.
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_OPERACIJAS WHERE PIEZIMES = 'No CSV'"), r.imported);
    // the rest of the file: what is there is skipped, the rest stored
    StopAt whole;
    r = ImportGradeLines(lines, whole);
    // Of the 601 lines, 399 are there from the first run and the repeated last line finds its
    // twin, which makes 400 skipped and 201 new.
    EXPECT_EQ(r.imported, 201);
    EXPECT_EQ(r.skipped, 400);
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_ATZIMES"), 600);
}

TEST_F(GradeTest, SheetListGroupsByTeacherAndCountsRows)
{
    QList<int> rows;
    for (int i = 0; i < 25; ++i)
        rows << grade(student("S", QString("Students%1").arg(i, 2, 10, QChar('0'))), sem1, "1");
    // Moves one of the 25 grades to the second teacher. Course, semester and sheet number stay
    // equal, so only the teacher can split the list into two lines.
    exec("UPDATE O_ATZIMES SET ISPASNIEDZEJS = :T WHERE ISN = :I", {{"T", teacher2}, {"I", rows.last()}});
    // An exmatriculated student's grade on the same sheet must not be counted, or the first line
    // would show 25 instead of 24.
    grade(student("Gone", "Away", "A", "E-1"), sem1, "1");
    const kv::db::RowSet lines = SheetLines(tr(), {});
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.value(0, "SKAITS").toInt(), 24);
    EXPECT_EQ(lines.value(0, "PASNIEDZEJS_FIO").toString(), "Bērziņa Anna");
    EXPECT_EQ(lines.value(1, "SKAITS").toInt(), 1);
    EXPECT_EQ(lines.value(1, "PASNIEDZEJS_FIO").toString(), "Ozols Jānis");
    EXPECT_EQ(lines.value(0, "KONTR_VEIDS").toString(), "Eksāmens");
    // All 24 rows carry the same day, and the line names it once.
    EXPECT_EQ(lines.value(0, "DATUMI").toString(), "10.01.2025");
    EXPECT_EQ(lines.value(0, "MOODLE_ID").toString(), "");
    SheetListFilter byTeacher;
    byTeacher.teacher = teacher2;
    EXPECT_EQ(SheetLines(tr(), byTeacher).size(), 1);
    SheetListFilter passes;
    passes.kind = 3;
    EXPECT_EQ(SheetLines(tr(), passes).size(), 0);
}

TEST_F(GradeTest, SheetListDateFilterCoversExactlyThatDay)
{
    const int a = student("Ieva", "Kalna");
    const int b = student("Zane", "Auziņa");
    const int f = addCourse(programme, "Fizika");
    const int k = addCourse(programme, "Ķīmija");
    const int v = addCourse(programme, "Vēsture");
    // Three sheets on neighbouring days, told apart by their courses, would expose a date filter
    // that is off by a day at either end.
    grade(a, sem1, "1", 0, QDate(2025, 6, 9));
    grade(a, sem1, "1", 0, QDate(2025, 6, 10), 0, 0, "2024/2025", f);
    grade(a, sem1, "1", 0, QDate(2025, 6, 11), 0, 0, "2024/2025", k);
    // one sheet 0 of two rows: one without a number, one numbered 0
    grade(a, sem1, QVariant(), 0, QDate(2025, 6, 20), 0, 0, "2024/2025", v);
    grade(b, sem1, 0, 0, QDate(2025, 6, 21), 0, 0, "2024/2025", v);
    // An invalid date means no filter. The filter picks whole sheets: 21 June finds the sheet with
    // one row on that day, yet its line still lists 20 June too, the later date first.
    struct Case {
        QDate day;
        QStringList courses;
        QStringList dates; // each line's dates, of all the sheet's rows
    } cases[] = {
        {QDate(2025, 6, 10), {"Fizika"}, {"10.06.2025"}},
        {QDate(2025, 6, 9), {"Matemātika"}, {"09.06.2025"}},
        {QDate(2025, 6, 12), {}, {}},
        {QDate(), {"Vēsture", "Fizika", "Ķīmija", "Matemātika"}, {"21.06.2025,20.06.2025", "10.06.2025", "11.06.2025", "09.06.2025"}},
        {QDate(2025, 6, 21), {"Vēsture"}, {"21.06.2025,20.06.2025"}},
    };
    for (const Case& c : cases) {
        SheetListFilter filter;
        filter.date = c.day;
        const kv::db::RowSet lines = SheetLines(tr(), filter);
        QStringList names, dates;
        for (int i = 0; i < lines.size(); ++i) {
            names << lines.value(i, "PRIEKSMETS").toString();
            dates << lines.value(i, "DATUMI").toString();
        }
        EXPECT_EQ(names, c.courses) << c.day.toString().toStdString();
        EXPECT_EQ(dates.join(" | ").toStdString(), c.dates.join(" | ").toStdString()) << c.day.toString().toStdString();
    }
}

TEST_F(GradeTest, AssignmentCodesTouchOnlyTheChosenSheet)
{
    const int a = student("Ieva", "Kalna");
    const int b = student("Zane", "Auziņa");
    const int otherGroup = student("Other", "Group", "B");
    // Two rows belong to the chosen sheet. The others differ from it by group, by sheet number and
    // course, or by semester and study year, and none of them may be touched.
    const int a1 = grade(a, sem1, "1");
    const int b1 = grade(b, sem1, "1");
    const int g1 = grade(otherGroup, sem1, "1");   // same course, teacher and semester in another group
    const int a2 = grade(a, sem1, "2", 0, QDate(2025, 1, 10), 0, 0, "2024/2025", addCourse(programme, "Fizika"));
    const int bOld = grade(b, semOld, "1", 0, QDate(2024, 1, 10), 0, 0, "2023/2024");
    exec("UPDATE O_ATZIMES SET SEMESTRIS = 1");     // the older semester column says nothing of the sheet
    SheetListFilter groupA;
    // The group is compared only once allGroups is off; both must be set to leave out group B.
    groupA.allGroups = false;
    groupA.group = "A";
    groupA.semester = sem1;
    groupA.course = course;
    const kv::db::RowSet lines = SheetLines(tr(), groupA);
    ASSERT_EQ(lines.size(), 1);
    // The key is built from the listed line, and the result is the number of rows changed: the two
    // students of group A.
    EXPECT_EQ(committed([&](kv::db::Transaction& t) { return SetAssignmentCodes(t, SheetKeyOfLine(lines, 0), 77, 88); }), 2);
    auto codes = [&](int row) {
        // COALESCE shows a missing code as 0, so "0-0" cannot tell NULL from a stored zero.
        return scalar("SELECT COALESCE(MDL_ASSIGN, 0) || '-' || COALESCE(MDL_GRADE, 0) FROM O_ATZIMES WHERE ISN = :I", {{"I", row}})
            .toString();
    };
    EXPECT_EQ(codes(a1), "77-88");
    EXPECT_EQ(codes(b1), "77-88");
    for (int untouched : {g1, a2, bOld})
        EXPECT_EQ(codes(untouched), "0-0") << untouched;
    EXPECT_EQ(SheetLines(tr(), groupA).value(0, "MOODLE_ID").toString(), "77-88");
    // clearing clears both
    committed([&](kv::db::Transaction& t) { SetAssignmentCodes(t, SheetKeyOfLine(lines, 0), 0, 0); });
    EXPECT_EQ(codes(a1), "0-0");
    // Zero codes must be stored as NULL, which the "0-0" above would not reveal.
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_ATZIMES WHERE MDL_GRADE IS NOT NULL OR MDL_ASSIGN IS NOT NULL"), 0);
}

} // namespace kv::test
