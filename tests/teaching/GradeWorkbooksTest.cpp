/*
 * Seeds students, courses and grade rows in a test database, turns them into result and rating
 * tables, writes those to workbooks and reads the files back to compare sheets, headings and
 * cells. The usual path is student() and graded(), then ResultsByCourse or Rating inside
 * committed(), then a Write function, then ReadWithOpenpyxl. Checks on the in-memory table come
 * before checks on the file, so a wrong query can be told from a wrong writer. One case tests the
 * on-time rule without a database, another builds its table by hand to reach the column limit, and
 * the last also covers the timetable CSV and file permissions.
 */
#include "GradeFixture.h"
#include "WorkbookReader.h"

#include "teaching/GradeWorkbooks.h"
#include "teaching/TimetableExport.h"
#include "platform/codepage/Cp1257.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace kv::teaching;

namespace kv::test {

// Adds a second course, a third semester and fixed semester end dates to the shared grade fixture.
// The tests depend on these dates for their on-time flags and on physics having 3 credits for the
// rating summary.
class GradeWorkbooksTest : public GradeTest {
protected:
    void SetUp() override
    {
        // Must run first: the inserts and updates below use the programme and semesters the base
        // fixture provides.
        GradeTest::SetUp();
        physics = insert("INSERT INTO N_STUDKURSS (ISSTUDPROGR, GNOS, KODS, KREDITPUNKTI) VALUES (:P, 'Fizika', 'F1', 3) "
                         "RETURNING ISN", {{"P", programme}});
        // No end date is set for this semester, and the three-semester test relies on that: a
        // dated mark in it counts as late, an undated one as on time.
        sem3 = semester(3, "2024/2025");
        endOf(sem1, QDate(2025, 1, 31));
        endOf(sem2, QDate(2025, 6, 30));
        endOf(semOld, QDate(2024, 6, 30));
    }
    void endOf(int sem, const QVariant& date) { exec("UPDATE N_SEMESTRI SET DATUMS_LIDZ = :D WHERE ISN = :S", {{"D", date}, {"S", sem}}); }
    // A graded row with its credits; `excused` marks a late mark as allowed.
    int graded(int studentIsn, int courseIsn, int sem, int mark, double credits, const QVariant& date, int kind = 0,
               const QString& excused = {}, const QString& year = "2024/2025")
    {
        // The credits given here belong to the grade row and may differ from the course's own.
        // Physics has 3 as a course, while some rows below give it 4, which shows which of the two
        // a calculation uses.
        const int g = grade(studentIsn, sem, "1", 0, date, kind, mark, year, courseIsn);
        // An empty excuse is bound as a null QVariant, so the column gets NULL and not an empty
        // string.
        exec("UPDATE O_ATZIMES SET KREDITPUNKTI = :K, IRTERMINA = :T WHERE ISN = :I",
             {{"K", credits}, {"T", excused.isEmpty() ? QVariant() : QVariant(excused)}, {"I", g}});
        return g;
    }
    ResultsRequest results() const { return {programme, "2024/2025", 0, {}}; }
    QString path(const QString& name) const { return dir.filePath(name); }

    int physics = 0, sem3 = 0;
    // Removed with its contents when the fixture is destroyed, so each test starts with an empty
    // folder and can reuse the same file names.
    QTemporaryDir dir;
};

// The rule depends on two dates only. A missing grade date is on time whatever the end is, while a
// dated grade against a missing end is late.
TEST(GradeTime, OnTimeUpToTheSemestersLastDay)
{
    const QDate end(2025, 1, 31);
    struct Case {
        QDate graded, end;
        bool inTime;
    } cases[] = {
        {QDate(2025, 1, 30), end, true},
        {end, end, true},                 // the last day is still on time
        {QDate(2025, 2, 1), end, false},
        {QDate(), end, true},             // not dated yet
        {QDate(), QDate(), true},
        {QDate(2025, 1, 1), QDate(), false}, // a semester without an end
    };
    for (const Case& c : cases)
        EXPECT_EQ(GradeInTime(c.graded, c.end), c.inTime) << c.graded.toString().toStdString() << " / " << c.end.toString().toStdString();
}

// With grades in one semester number only there is no first part to split off: split is -1 and the
// sheet has TERMIŅŠ_2 but no TERMIŅŠ_1.
TEST_F(GradeWorkbooksTest, ResultsOfOneSemesterNumber)
{
    const int anna = student("Anna", "Ābele");
    const int bruno = student("Bruno", "Bērziņš");
    student("Cilda", "Cīrule"); // no grade rows
    const int daceA = student("Dace", "Dzene");
    const int daceB = student("Dace", "Dzene", "B");
    // Card numbers are built from the key, so the two students named Dace Dzene get different
    // ones. Only students inserted so far are reached.
    exec("UPDATE N_STUDENTS SET STUDAPL_NR = 'A-' || ISN");
    graded(anna, course, sem1, 5, 2, QDate(2025, 1, 10));      // replaced by the final row
    graded(anna, course, sem1, 8, 2, QDate(2025, 1, 20));
    graded(anna, physics, sem1, 6, 4, QDate(2025, 1, 31));     // on the last day: on time
    graded(bruno, course, sem1, 0, 3, QDate(2025, 1, 20));     // not graded yet: counts with its 0
    graded(bruno, physics, sem1, 7, 3, QDate(2025, 2, 1));     // late
    graded(daceA, course, sem1, 9, 2, QVariant(), 4);          // recognised: listed, not averaged
    // Unlike kind 4 above, kind 2 is averaged: this student ends with 6.0 and the other Dace with
    // 0.0.
    graded(daceB, course, sem1, 6, 2, QVariant(), 2);
    graded(student("Egils", "Egle", "A", "E-1"), course, sem1, 10, 2, QDate(2025, 1, 10)); // exmatriculated: out
    graded(anna, course, semOld, 4, 2, QDate(2024, 1, 10), 0, {}, "2023/2024");             // another year: out

    const ResultsTable t = committed([&](kv::db::Transaction& tr) { return ResultsByCourse(tr, results()); });
    ASSERT_EQ(t.courses.size(), 2);
    EXPECT_EQ(t.courses[0].name, "Fizika");
    EXPECT_EQ(t.courses[1].name, "Matemātika");
    EXPECT_EQ(t.split, -1);
    // Anna, Bruno, Cilda and both Daces. Cilda stays in the list without a single grade row, while
    // Egils is dropped although he has a mark.
    ASSERT_EQ(t.students.size(), 5);
    // Cells run parallel to t.courses, so index 1 is Matemātika. The 8 shows that the earlier 5
    // was replaced and not listed beside it.
    EXPECT_EQ(t.students[0].cells[1].mark, 8);
    // (8 × 2 + 6 × 4) / 6 = 6.67, weighted by the credits on the grade rows. The replaced 5 adds
    // neither marks nor credits.
    EXPECT_NEAR(t.students[0].average, 40.0 / 6.0, 1e-12);
    EXPECT_NEAR(t.students[1].average, 3.5, 1e-12); // (0 × 3 + 7 × 3) / 6
    // namesakes keep their own rows, by key
    EXPECT_EQ(t.students[3].student, daceA);
    EXPECT_EQ(t.students[4].student, daceB);

    const QString file = path("SekmesStudijuKursos.xlsx");
    // The writer returns an error text, empty on success. A null QString equals an empty one, so
    // comparing with QString() accepts either.
    ASSERT_EQ(WriteResultsWorkbook(t, file), QString());
    const ReadBook book = ReadWithOpenpyxl(file);
    ASSERT_TRUE(book.error.isEmpty()) << book.error.toStdString();
    EXPECT_EQ(book.names, QStringList({"STUDENTI", "TABULA"}));
    const ReadSheet& st = book.sheets["STUDENTI"];
    EXPECT_EQ(st.heading, QStringList({"VĀRDS_UZVĀRDS", "APLIECĪBAS_NR_", "GRUPA", "VIDĒJĀ_ATZĪME", "KOPĀ_TERMIŅŠ"}));
    ASSERT_EQ(st.rows.size(), 5);
    EXPECT_EQ(st.value(0, "VĀRDS_UZVĀRDS").toString(), "Ābele Anna");
    EXPECT_EQ(st.value(0, "APLIECĪBAS_NR_").toString(), QString("A-%1").arg(anna));
    EXPECT_NEAR(st.value(0, "VIDĒJĀ_ATZĪME").toDouble(), 6.66666666666667, 1e-9);
    EXPECT_EQ(st.value(0, "KOPĀ_TERMIŅŠ").toString(), "Jā");
    EXPECT_EQ(st.value(1, "KOPĀ_TERMIŅŠ").toString(), "Nē");
    EXPECT_EQ(st.value(1, "VIDĒJĀ_ATZĪME").toDouble(), 3.5);
    // Cilda has nothing to average, and the sheet shows 0 for her, not a blank cell.
    EXPECT_EQ(st.value(2, "VIDĒJĀ_ATZĪME").toDouble(), 0.0);

    const ReadSheet& tab = book.sheets["TABULA"];
    // A course heading is the upper-case name, the course key and the semester number. With key 7,
    // Fizika in semester 1 would be FIZIKA_7_1, with its credits under KP_7_1.
    const QString math = QString("MATEMĀTIKA_%1_1").arg(course), kpMath = QString("KP_%1_1").arg(course);
    const QString phys = QString("FIZIKA_%1_1").arg(physics), kpPhys = QString("KP_%1_1").arg(physics);
    EXPECT_EQ(tab.heading, QStringList({"VĀRDS_UZVĀRDS", "APLIECĪBAS_NR_", "GRUPA", phys, kpPhys, math, kpMath, "TERMIŅŠ_2",
                                        "VIDĒJĀ_ATZĪME", "KOPĀ_TERMIŅŠ"}));
    // Values are compared as text so that a blank cell reads as an empty string and stays distinct
    // from a mark of 0, as in rows 1 and 2.
    struct Row {
        int row;
        QString phys, kpPhys, math, kpMath, inTime;
    } rows[] = {
        {0, "6", "4", "8", "2", "Jā"},
        {1, "7", "3", "0", "3", "Nē"}, // the row not graded yet is listed with its 0
        {2, "", "", "", "", "Jā"},
        {3, "", "", "9", "2", "Jā"},
        {4, "", "", "6", "2", "Jā"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(tab.value(r.row, phys).toString(), r.phys) << r.row;
        EXPECT_EQ(tab.value(r.row, kpPhys).toString(), r.kpPhys) << r.row;
        EXPECT_EQ(tab.value(r.row, math).toString(), r.math) << r.row;
        EXPECT_EQ(tab.value(r.row, kpMath).toString(), r.kpMath) << r.row;
        EXPECT_EQ(tab.value(r.row, "TERMIŅŠ_2").toString(), r.inTime) << r.row;
        // With a single semester number the part flag and the overall flag cover the same grades,
        // so one expected value serves both columns.
        EXPECT_EQ(tab.value(r.row, "KOPĀ_TERMIŅŠ").toString(), r.inTime) << r.row;
    }
    EXPECT_EQ(tab.value(3, "VIDĒJĀ_ATZĪME").toDouble(), 0.0); // a recognised course is never averaged
    EXPECT_EQ(tab.value(4, "VIDĒJĀ_ATZĪME").toDouble(), 6.0);
}

// The first semester's courses form one part and the later semesters the other. Each part gets its
// own on-time flag, and the overall flag needs both.
TEST_F(GradeWorkbooksTest, ResultsOfThreeSemesterNumbersSplitAfterTheFirst)
{
    const int chem = insert("INSERT INTO N_STUDKURSS (ISSTUDPROGR, GNOS, KREDITPUNKTI) VALUES (:P, 'Ķīmija', 2) RETURNING ISN",
                            {{"P", programme}});
    const int anna = student("Anna", "Ābele");
    const int bruno = student("Bruno", "Bērziņš");
    graded(anna, course, sem1, 7, 2.5, QDate(2025, 2, 3));   // late in the first part
    graded(anna, physics, sem2, 9, 3, QDate(2025, 6, 1));
    graded(anna, chem, sem3, 6, 2, QVariant());
    graded(anna, physics, sem3, 1, 1, QVariant(), 3);        // a pass: listed, not averaged
    graded(bruno, course, sem1, 8, 2.5, QDate(2025, 1, 5));
    graded(bruno, chem, sem3, 5, 2, QDate(2025, 9, 1));      // semester 3 has no end: late

    const ResultsTable t = committed([&](kv::db::Transaction& tr) { return ResultsByCourse(tr, results()); });
    // A column stands for a course in a semester, not for a course alone: physics appears for
    // semester 2 and again for semester 3, which makes four from three courses.
    ASSERT_EQ(t.courses.size(), 4);
    // Index of the last course in the first part, here the only semester 1 column.
    EXPECT_EQ(t.split, 0);
    // 56.5 / 7.5 = 7.53. Counting the pass with its mark 1 and 1 credit would give 57.5 / 8.5 =
    // 6.76.
    EXPECT_NEAR(t.students[0].average, (7 * 2.5 + 9 * 3 + 6 * 2) / 7.5, 1e-12);

    const QString file = path("SekmesStudijuKursos.xlsx");
    ASSERT_EQ(WriteResultsWorkbook(t, file), QString());
    const ReadBook book = ReadWithOpenpyxl(file);
    const ReadSheet& tab = book.sheets["TABULA"];
    // Guards the index below. Three student columns and one mark and credits pair fill positions 0
    // to 4, so the first flag stands at 5.
    ASSERT_GE(tab.heading.size(), 7);
    EXPECT_EQ(tab.heading[5], "TERMIŅŠ_1"); // right after the first semester's course
    EXPECT_EQ(tab.value(0, QString("KP_%1_1").arg(course)).toString(), "2.5"); // credits as stored
    // Anna's 3 February mark misses the 31 January end, so her first part fails and her rest
    // passes. Bruno is the reverse: his dated semester 3 mark has no end to be measured against.
    // Either failure makes the overall flag Nē.
    struct Flags {
        int row;
        QString first, rest, all;
    } flags[] = {{0, "Nē", "Jā", "Nē"}, {1, "Jā", "Nē", "Nē"}};
    for (const Flags& f : flags) {
        EXPECT_EQ(tab.value(f.row, "TERMIŅŠ_1").toString(), f.first) << f.row;
        EXPECT_EQ(tab.value(f.row, "TERMIŅŠ_2").toString(), f.rest) << f.row;
        EXPECT_EQ(tab.value(f.row, "KOPĀ_TERMIŅŠ").toString(), f.all) << f.row;
        EXPECT_EQ(book.sheets["STUDENTI"].value(f.row, "KOPĀ_TERMIŅŠ").toString(), f.all) << f.row;
    }
    EXPECT_EQ(tab.value(0, QString("FIZIKA_%1_3").arg(physics)).toString(), "1");
}

// Both failures must come back as a text: a target path taken by a folder, and a parent folder
// that does not exist.
TEST_F(GradeWorkbooksTest, AWorkbookThatCannotBeWrittenIsReported)
{
    graded(student("Anna", "Ābele"), course, sem1, 8, 2, QDate(2025, 1, 10));
    const ResultsTable t = committed([&](kv::db::Transaction& tr) { return ResultsByCourse(tr, results()); });
    const QString blocked = path("SekmesStudijuKursos.xlsx");
    ASSERT_TRUE(QDir().mkpath(blocked)); // a folder stands where the file should go
    EXPECT_FALSE(WriteResultsWorkbook(t, blocked).isEmpty());
    // The failed write must leave the folder in place, not replace it with the workbook.
    EXPECT_TRUE(QFileInfo(blocked).isDir());

    const QString missingFolder = path("nav/SekmesStudijuKursos.xlsx");
    EXPECT_FALSE(WriteResultsWorkbook(t, missingFolder).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(missingFolder));
}

TEST_F(GradeWorkbooksTest, TooManyColumnsAreSaidPlainlyNotCut)
{
    // 1,000 courses give 2,000 course columns on one sheet, past what a workbook holds
    ResultsTable t;
    for (int i = 1; i <= 1000; ++i)
        t.courses << ResultsCourse{i, QString("K%1").arg(i), 1};
    ResultsStudent s;
    s.name = "Ābele Anna";
    // The writer takes one cell per course, so the cells have to be resized whenever the course
    // list is.
    s.cells.resize(t.courses.size());
    t.students << s;
    const QString file = path("SekmesStudijuKursos.xlsx");
    const QString error = WriteResultsWorkbook(t, file);
    // The message has to name the number of course columns, 1000 × 2, and no partly filled file
    // may remain.
    EXPECT_TRUE(error.contains("2000")) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file));

    // 200 and more courses still fit: nothing is left out
    t.courses.resize(250);
    t.students[0].cells.resize(250);
    // Only the last course holds a mark, so a sheet that lost its final columns would fail the
    // check on K250_250_1.
    t.students[0].cells[249] = ResultsCell{true, 7, 0, 2, true};
    ASSERT_EQ(WriteResultsWorkbook(t, file), QString());
    const ReadBook book = ReadWithOpenpyxl(file);
    // Three student columns, 250 pairs of mark and credits, then one part flag, the average and
    // the overall flag: 506 in all.
    EXPECT_EQ(book.sheets["TABULA"].heading.size(), 3 + 500 + 3);
    EXPECT_EQ(book.sheets["TABULA"].value(0, "K250_250_1").toString(), "7");
}

// The rating differs from the course results in several ways: an excuse clears a late mark on the
// programme sheets, an ungraded 0 is left out of the average, passes get no column and credits
// lose their fraction.
TEST_F(GradeWorkbooksTest, RatingSheetsFlagsAndAverages)
{
    const int anna = student("Anna", "Ābele");
    const int bruno = student("Bruno", "Bērziņš");
    const int cilda = student("Cilda", "Cīrule");
    const int dace = addStudent(programme, 2, "B", "Dace", "Dzene", QVariant());
    const int partTime = student("Egils", "Egle");
    // This student and the evening one below get valid, on-time marks of 10, so only their study
    // type or form can keep them out. If either slipped through, the first sheet would have more
    // than three students.
    exec("UPDATE N_STUDENTS SET STUDIJU_VEIDS = 1 WHERE ISN = :S", {{"S", partTime}});
    const int evening = student("Fricis", "Fogels");
    exec("UPDATE N_STUDENTS SET STUDIJU_FORMA = 2 WHERE ISN = :S", {{"S", evening}});

    graded(anna, course, sem1, 8, 2.5, QDate(2025, 2, 5), 0, "T"); // late but excused on its sheet
    graded(anna, physics, sem2, 4, 4, QDate(2025, 6, 1));          // replaced by the final row
    graded(anna, physics, sem2, 6, 4, QDate(2025, 6, 20));
    graded(anna, physics, sem1, 1, 2, QDate(2025, 1, 5), 3);       // a pass without a mark: out
    graded(bruno, course, sem1, 7, 3, QDate(2025, 2, 1));          // late
    graded(bruno, physics, sem2, 0, 4, QDate(2025, 6, 1));         // not graded yet
    const int marked = graded(cilda, course, semOld, 9, 2, QDate(2024, 6, 1), 0, {}, "2023/2024");
    // The grade row is from 2023/2024, but this column names the rated year, and that is enough to
    // bring it into the 2024/2025 rating. Its date is still measured against its own semester,
    // which ends on 30 June 2024.
    exec("UPDATE O_ATZIMES SET TERM_MAC_GADS = '2024/2025' WHERE ISN = :I", {{"I", marked}});
    graded(dace, physics, sem1, 5, 3, QVariant());
    graded(partTime, course, sem1, 10, 2, QDate(2025, 1, 5));
    graded(evening, course, sem1, 10, 2, QDate(2025, 1, 5));

    const RatingBook rb = committed([&](kv::db::Transaction& tr) { return Rating(tr, "2024/2025"); });
    ASSERT_EQ(rb.sheets.size(), 2);
    ASSERT_EQ(rb.sheets[0].students.size(), 3);
    // The average is optional, so its presence is asserted before it is dereferenced.
    ASSERT_TRUE(rb.sheets[0].students[0].average);
    EXPECT_NEAR(*rb.sheets[0].students[0].average, (8 * 2 + 6 * 4) / 6.0, 1e-12); // 2.5 credits count as 2

    const QString file = path("Reitings.xlsx");
    ASSERT_EQ(WriteRatingWorkbook(rb, file), QString());
    const ReadBook book = ReadWithOpenpyxl(file);
    ASSERT_TRUE(book.error.isEmpty()) << book.error.toStdString();
    EXPECT_EQ(book.names, QStringList({"1PR", "2PR", "PR_Kopā"}));
    const ReadSheet& s1 = book.sheets["1PR"];
    // Here the course name and key are joined without an underscore, unlike the results workbook,
    // so the two heading formats are not interchangeable.
    const QString math = QString("MATEMĀTIKA%1_1").arg(course), kpMath = QString("KP_%1_1").arg(course);
    const QString phys = QString("FIZIKA%1_2").arg(physics), kpPhys = QString("KP_%1_2").arg(physics);
    // Each semester's courses are followed by that semester's flag. There is no FIZIKA column for
    // semester 1, because Anna's only mark there is a pass and Dace's belongs to the second sheet.
    EXPECT_EQ(s1.heading, QStringList({"VĀRDS_UZVĀRDS_1PR", "APLIECĪBAS_NR__1PR", "GRUPA_1PR", math, kpMath, "TERMIŅŠ_1PR_1",
                                       phys, kpPhys, "TERMIŅŠ_1PR_2", "VIDĒJĀ_ATZĪME_1PR", "KOPĀ_TERMIŅŠ_1PR"}));
    ASSERT_EQ(s1.rows.size(), 3);
    struct Row {
        int row;
        QString name;
        // An invalid QVariant means a blank cell. Bruno's ungraded physics has a blank mark but
        // keeps its 4 credits, and his average stays 7.00; counting the 0 would give 21 / 7 =
        // 3.00.
        QVariant mark, credits, mark2, credits2;
        QString sem1, sem2, average, all;
    } rows[] = {
        {0, "Ābele Anna", 8, 2, 6, 4, "Jā", "Jā", "6.67", "Jā"}, // the credits as whole numbers
        {1, "Bērziņš Bruno", 7, 3, QVariant(), 4, "Nē", "Jā", "7.00", "Nē"},
        {2, "Cīrule Cilda", 9, 2, QVariant(), QVariant(), "Jā", "", "9.00", "Jā"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(s1.value(r.row, "VĀRDS_UZVĀRDS_1PR").toString(), r.name);
        // Expected integers become doubles to match the numbers read from the sheet, while an
        // invalid value stays invalid so that a blank is never taken for 0.
        EXPECT_EQ(s1.value(r.row, math), r.mark.isValid() ? QVariant(r.mark.toDouble()) : QVariant()) << r.row;
        EXPECT_EQ(s1.value(r.row, kpMath), r.credits.isValid() ? QVariant(r.credits.toDouble()) : QVariant()) << r.row;
        EXPECT_EQ(s1.value(r.row, phys), r.mark2.isValid() ? QVariant(r.mark2.toDouble()) : QVariant()) << r.row;
        EXPECT_EQ(s1.value(r.row, kpPhys), r.credits2.isValid() ? QVariant(r.credits2.toDouble()) : QVariant()) << r.row;
        EXPECT_EQ(s1.value(r.row, "TERMIŅŠ_1PR_1").toString(), r.sem1) << r.row;
        EXPECT_EQ(s1.value(r.row, "TERMIŅŠ_1PR_2").toString(), r.sem2) << r.row;
        EXPECT_EQ(s1.value(r.row, "VIDĒJĀ_ATZĪME_1PR").toString(), r.average) << r.row;
        EXPECT_EQ(s1.value(r.row, "KOPĀ_TERMIŅŠ_1PR").toString(), r.all) << r.row;
    }
    EXPECT_EQ(book.sheets["2PR"].value(0, "VĀRDS_UZVĀRDS_2PR").toString(), "Dzene Dace");

    // the summary weighs by the courses' credits and excuses nothing
    const ReadSheet& sum = book.sheets["PR_Kopā"];
    EXPECT_EQ(sum.heading, QStringList({"VĀRDS_UZVĀRDS_PR_KOPĀ", "APLIECĪBAS_NR__PR_KOPĀ", "GRUPA_PR_KOPĀ",
                                        "VIDĒJĀ_ATZĪME_PR_KOPĀ", "KOPĀ_TERMIŅŠ_PR_KOPĀ"}));
    ASSERT_EQ(sum.rows.size(), 4);
    EXPECT_EQ(sum.value(0, "VĀRDS_UZVĀRDS_PR_KOPĀ").toString(), "Ābele Anna");
    // Physics weighs 3 here, its credits as a course, and not the 4 on Anna's grade row that her
    // programme sheet uses.
    EXPECT_EQ(sum.value(0, "VIDĒJĀ_ATZĪME_PR_KOPĀ").toString(), "6.80"); // (8 × 2 + 6 × 3) / 5: 2.5 counts as 2
    // Her mark of 5 February is late for the semester ending 31 January. The excuse that gives Jā
    // on her own sheet does not apply here.
    EXPECT_EQ(sum.value(0, "KOPĀ_TERMIŅŠ_PR_KOPĀ").toString(), "Nē");
    EXPECT_EQ(sum.value(3, "VĀRDS_UZVĀRDS_PR_KOPĀ").toString(), "Dzene Dace"); // group B after group A
}

// Both programmes have the short name PR, from which sheet names are built, yet a workbook needs
// distinct names. Each programme must keep its own sheets and its own summary.
TEST_F(GradeWorkbooksTest, RatingKeepsProgrammesOfOneShortNameApart)
{
    const int other = addProgramme("PR", "Cita programma");
    const int otherCourse = addCourse(other, "Vēsture");
    graded(student("Anna", "Ābele"), course, sem1, 8, 2, QDate(2025, 1, 10));
    const int s = addStudent(other, 1, "A", "Bruno", "Bērziņš", QVariant());
    graded(s, otherCourse, sem1, 6, 2, QDate(2025, 1, 10));

    const RatingBook rb = committed([&](kv::db::Transaction& tr) { return Rating(tr, "2024/2025"); });
    const QString file = path("Reitings.xlsx");
    ASSERT_EQ(WriteRatingWorkbook(rb, file), QString());
    const ReadBook book = ReadWithOpenpyxl(file);
    // Two programmes with one year sheet and one summary each. One row on each sheet shows that no
    // student was merged into the other programme's list.
    ASSERT_EQ(book.names.size(), 4) << book.names.join(",").toStdString();
    for (const QString& name : book.names)
        EXPECT_EQ(book.sheets[name].rows.size(), 1) << name.toStdString();
}

} // namespace kv::test

namespace kv::test {

// The rating puts its students (by group and name) and its course columns
// (by name) in Latvian order, whatever order the rows come in.
TEST_F(GradeWorkbooksTest, RatingListsStudentsAndCoursesInLatvianOrder)
{
    const int ethics = addCourse(programme, "Ētika");
    // A separate course with the same name as the fixture's physics. That one has no grades here
    // and so adds no column to the rating.
    const int fizika = addCourse(programme, "Fizika");
    const int zarins = student("Jānis", "Zariņš");
    const int cakste = student("Ilze", "Čakste");
    const int cers = student("Anna", "Cers");
    const int other = addStudent(programme, 1, "B", "Aivars", "Ābols", QVariant());
    // Students and courses are entered out of order, Zariņš first and Fizika before Ētika, so a
    // correct result cannot come from insertion order.
    for (int s : {zarins, cakste, cers, other}) {
        graded(s, fizika, sem1, 7, 2, QDate(2025, 1, 10));
        graded(s, ethics, sem1, 8, 2, QDate(2025, 1, 10));
    }
    const RatingBook rb = committed([&](kv::db::Transaction& tr) { return Rating(tr, "2024/2025"); });
    ASSERT_EQ(rb.sheets.size(), 1);
    QStringList names, columns;
    for (const RatingStudent& s : rb.sheets[0].students)
        names << s.name;
    for (const RatingColumn& c : rb.sheets[0].columns)
        columns << c.name;
    // Sorting by character code would put Čakste after Zariņš and Ētika after Fizika. Ābols comes
    // last because the group is compared before the name, and he is in group B.
    EXPECT_EQ(names, (QStringList{"Cers Anna", "Čakste Ilze", "Zariņš Jānis", "Ābols Aivars"}));
    EXPECT_EQ(columns, (QStringList{"Ētika", "Fizika"}));
}

// Every file of the grade and timetable windows names students and their
// grades: its owner's alone whatever the mask, also in a report folder that
// other users may write into, where nothing of it stands under another name.
TEST_F(GradeWorkbooksTest, FilesNamingStudentsAreOwnerOnlyWhateverTheMask)
{
    graded(student("Anna", "Ābele"), course, sem1, 8, 2, QDate(2025, 1, 10));
    const QString shared = path("REPORT_OUT");
    ASSERT_TRUE(QDir().mkpath(shared));
    // The mode passed when a folder is created is cut by the process mask, so it is set explicitly
    // here to let other users write.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
    // Each entry pairs a writer with a reader for its format, so one loop can put the same checks
    // to all three files.
    const struct Road {
        const char* file;
        std::function<QString(const QString&)> write;
        std::function<QString(const QString&)> read; // the student's name as the file holds it
    } roads[] = {
        {"SekmesStudijuKursos.xlsx",
         [&](const QString& file) {
             return WriteResultsWorkbook(committed([&](kv::db::Transaction& tr) { return ResultsByCourse(tr, results()); }),
                                         file);
         },
         [](const QString& file) { return ReadWithOpenpyxl(file).sheets["STUDENTI"].value(0, "VĀRDS_UZVĀRDS").toString(); }},
        {"Reitings.xlsx",
         [&](const QString& file) {
             return WriteRatingWorkbook(committed([&](kv::db::Transaction& tr) { return Rating(tr, "2024/2025"); }), file);
         },
         [](const QString& file) {
             return ReadWithOpenpyxl(file).sheets["PR_Kopā"].value(0, "VĀRDS_UZVĀRDS_PR_KOPĀ").toString();
         }},
        {"NODARBIBAS.CSV",
         [](const QString& file) {
             // This writer returns an optional text. An empty optional becomes an empty string, so
             // the loop can test it like the workbook writers.
             return WriteTimetableCsv(file, {"Ābele Anna;Matemātika"}).value_or(QString());
         },
         [](const QString& file) {
             QFile f(file);
             // The CSV is decoded as code page 1257 and cut at the first semicolon, which leaves
             // the student's name. A file that cannot be opened yields an empty string and fails
             // the name check.
             return f.open(QIODevice::ReadOnly) ? kv::cp1257::decode(f.readAll()).section(u';', 0, 0) : QString();
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.file);
        const QString file = QDir(shared).filePath(road.file);
        {
            // Held only for the write and released before the checks. With no mask to remove
            // permission bits, the 0600 expected below has to come from the writer itself.
            NoFileMask noMask;
            ASSERT_EQ(road.write(file), QString());
        }
        EXPECT_EQ(FileMode(file), 0600);
        // Hidden files are included so that a leftover temporary file with a leading dot would
        // also be found.
        EXPECT_EQ(QDir(shared).entryList(QDir::Files | QDir::Hidden), QStringList{road.file});
        EXPECT_EQ(road.read(file), "Ābele Anna");
        // The next round expects its own file to be the only one in the folder, so this one has to
        // go first.
        QFile::remove(file);
    }
}

} // namespace kv::test
