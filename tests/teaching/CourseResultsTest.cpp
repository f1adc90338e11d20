/*
 * Checks the results table of one student group in one semester, from single cells up to the
 * printed page. The cell functions are tested on plain values. The fixture tests store grade rows,
 * read them with ReadCourseResults in a committed transaction, then give the same request to the
 * form, whose layout() is searched for named text items. The main test also writes the laid out
 * page to a PDF and reads its text back with pdftotext, so that program must be installed. Credits
 * lie both on the course and on the grade row, and the expected numbers depend on which of the two
 * is used.
 */
#include "GradeFixture.h"

#include "platform/report/Painter.h"
#include "support/ProgramWait.h"
#include "support/Workstation.h"
#include "teaching/CourseResultsPrintout.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace kv::teaching;

namespace kv::test {

// Each row gives a mark and a kind with the cell text and whether it passes. For kind 0 the line
// lies between 3 and 4. A mark of 0 prints as "0" for kind 0 but leaves the cell empty for kinds 1
// and 3. Kind 3 passes from 1 up, and kind 4 passes even at 0.
TEST(CourseResultCells, KindsTimesMarks)
{
    struct Case {
        int mark, kind;
        QString cell;
        bool passed;
    } cases[] = {
        {0, 0, "0", false},      // an exam not graded yet shows its 0
        {3, 0, "3", false},
        {4, 0, "4", true},
        {10, 0, "10", true},
        {0, 1, "", false},
        {7, 1, "7", true},
        {3, 2, "3", false},
        {5, 2, "5", true},
        {0, 3, "", false},
        {1, 3, "Iesk.", true},
        {5, 3, "Iesk.", true},   // a pass is a pass as its words say, whatever the number
        {0, 4, "A", true},       // recognised: never owed
        {9, 4, "A", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CourseResultCell(c.mark, c.kind), c.cell) << c.mark << "/" << c.kind;
        EXPECT_EQ(CourseResultPassed(c.mark, c.kind), c.passed) << c.mark << "/" << c.kind;
    }
}

// In binary floating point 0.1 + 0.2 is slightly more than 0.3, so the text must drop that tail
// while 7.25 keeps both its decimals and 2 gets none.
TEST(CourseResultCells, CreditsPrintAsStored)
{
    const struct {
        double credits;
        const char* text;
    } cases[] = {{2.5, "2.5"}, {4.5, "4.5"}, {2, "2"}, {0.1 + 0.2, "0.3"}, {7.25, "7.25"}, {0, "0"}};
    for (const auto& c : cases)
        EXPECT_EQ(CourseCreditText(c.credits), c.text) << c.credits;
}

class CourseResultsTest : public GradeTest {
protected:
    // Stores a grade and then writes the credits on the grade row itself, leaving the course's own
    // credits alone. A sem of 0 stands for sem1. Returns the key of the grade row.
    int graded(int studentIsn, int courseIsn, int mark, int kind, double credits, const QDate& date = QDate(2025, 1, 10),
               int sem = 0)
    {
        const int g = grade(studentIsn, sem ? sem : sem1, "1", 0, date, kind, mark, "2024/2025", courseIsn);
        exec("UPDATE O_ATZIMES SET KREDITPUNKTI = :K WHERE ISN = :I", {{"K", credits}, {"I", g}});
        return g;
    }
    CourseResultsRequest request() const { return {programme, 1, "A", sem1, 0, {}}; }
};

// Three students, three courses and one case for each rule about what is shown, owed and averaged.
// Dace's row and Anna's sem2 row must leave no trace: a 10 from either would show in a cell or an
// average.
TEST_F(CourseResultsTest, StudentsAgainstTheCoursesOfTheSemester)
{
    exec("UPDATE N_ISI SET ORGNOS = 'Koledža'");
    const int physics = insert("INSERT INTO N_STUDKURSS (ISSTUDPROGR, GNOS, KREDITPUNKTI) VALUES (:P, 'Fizika', 3) RETURNING ISN",
                               {{"P", programme}});
    const int practice = insert("INSERT INTO N_STUDKURSS (ISSTUDPROGR, GNOS, KREDITPUNKTI) VALUES (:P, 'Prakse', 2) RETURNING ISN",
                                {{"P", programme}});
    const int anna = student("Anna", "Ābele");
    const int bruno = student("Bruno", "Bērziņš");
    student("Cilda", "Cīrule");                         // no grade rows
    const int other = student("Dace", "Dzene", "B");   // another group: out
    graded(anna, course, 0, 0, 2);                      // exam not graded yet
    graded(anna, physics, 8, 0, 3);
    graded(anna, practice, 0, 4, 2);                    // recognised
    // The later date wins. If both rows counted, Bruno's average would be (3 + 6) / 2 = 4.5 and
    // not 6.
    graded(bruno, course, 3, 0, 2, QDate(2025, 1, 5));  // failed, then retaken: counted once
    graded(bruno, course, 6, 0, 2, QDate(2025, 1, 25));
    graded(bruno, physics, 1, 3, 3);                    // a pass
    graded(bruno, practice, 0, 3, 2);                   // a pass not given yet
    graded(other, course, 10, 0, 2);
    graded(anna, course, 10, 0, 2, QDate(2025, 5, 1), sem2); // another semester: out

    const CourseResults r = committed([&](kv::db::Transaction& tr) { return ReadCourseResults(tr, request()); });
    EXPECT_EQ(r.institution, "Koledža");
    EXPECT_EQ(r.semester, "1");
    EXPECT_EQ(r.studyYear, "2024/2025");
    EXPECT_EQ(r.group, "A");
    ASSERT_EQ(r.columns.size(), 3);
    // by the lowest kind, then name
    EXPECT_EQ(r.columns[0].name, "Fizika");
    // Matemātika has kind 0 and so stands before Prakse, whose rows have kinds 4 and 3 and so a
    // lowest kind of 3. Fizika has rows of kinds 0 and 3, counts as 0, and comes first by name.
    EXPECT_EQ(r.columns[1].name, "Matemātika");
    EXPECT_EQ(r.columns[2].name, "Prakse");
    // The total is not the sum of the credits on the grade rows, which would be 3 + 2 + 2 = 7.
    EXPECT_DOUBLE_EQ(r.creditTotal, 7.5);
    EXPECT_TRUE(r.notShown.isEmpty());
    ASSERT_EQ(r.rows.size(), 3);
    // Owed credits come from courses that have a grade row but no pass: Anna owes the 2 of
    // Matemātika, Bruno the 2 of Prakse. Cilda has no rows, so she owes 0 and has no average,
    // which is different from an average of 0. Anna's average is (8 + 0) / 2 = 4, with the
    // recognised course left out.
    struct Row {
        QString name;
        QStringList cells;
        double owed;
        std::optional<double> average;
    } rows[] = {
        {"Ābele Anna", {"8", "0", "A"}, 2, 4.0},      // the ungraded exam does not pass and its 0 lowers the mean
        {"Bērziņš Bruno", {"Iesk.", "6", ""}, 2, 6.0}, // the retake alone; the pass not given yet is owed, not averaged
        {"Cīrule Cilda", {"", "", ""}, 0, std::nullopt},
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.rows[i].name, rows[i].name);
        EXPECT_EQ(r.rows[i].cells, rows[i].cells) << i;
        EXPECT_DOUBLE_EQ(r.rows[i].owed(), rows[i].owed) << i;
        // Compares the optionals whole, so a missing average must be missing and not 0. Exact
        // comparison works because 4.0 and 6.0 have exact binary values.
        EXPECT_EQ(r.rows[i].average, rows[i].average) << i;
    }

    // The form gets only the request and has to arrive at the same figures by itself; the result
    // read above is not passed to it.
    TPrSekmesPrieksm form;
    form.request = request();
    const kv::report::LayoutResult laid = form.layout();
    ASSERT_TRUE(laid.ok());
    const kv::report::Page& page = laid.document.pages.value(0);
    ASSERT_NE(page.findNamed("HD_2"), nullptr);
    // The expected heading has a space after its sixth letter and another at the end, so a search
    // for the plain course name would not match this item.
    EXPECT_EQ(page.findNamed("HD_2")->text, "Matemā tika ");
    // Only three courses exist, so the fourth column has no course and shows a dash.
    EXPECT_EQ(page.findNamed("HD_4")->text, "-");
    EXPECT_EQ(page.findNamed("KP_Summa")->text, "7.5"); // the credits as stored, not rounded
    EXPECT_EQ(page.findNamed("STUDPROGR")->text, "PR programma");
    QStringList owed, means;
    for (const kv::report::TextItem* t : page.findAllNamed("KP_parads"))
        owed << t->text;
    for (const kv::report::TextItem* t : page.findAllNamed("VidAtz"))
        means << t->text;
    // The items come in row order, one for each student. Cilda's owed credits print as "0", but
    // her missing average prints as empty text.
    EXPECT_EQ(owed, (QStringList{"2", "2", "0"}));
    EXPECT_EQ(means, (QStringList{"4.00", "6.00", ""}));

    // the PDF as a reader sees it
    const QString pdf = tempPath("sekmes.pdf");
    ASSERT_TRUE(kv::report::writePdf(laid.document, pdf));
    QProcess p;
    // The last argument "-" sends the text to standard output, where it is read after the program
    // has ended.
    p.start("pdftotext", {"-enc", "UTF-8", "-layout", pdf, "-"});
    ASSERT_TRUE(kv::test::WaitFinished(p));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (const char* expected : {"STUDENTU SEKMES PAR", "Koledža", "Ābele Anna", "Bērziņš Bruno", "Iesk.",
                                 "Kredītpunkti :", "4.00"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
}

// Makes two courses more than the table has columns. Those two must be listed in notShown and
// printed in a note, and their credits must still be owed.
TEST_F(CourseResultsTest, CoursesPastTheColumnsAreNamedAndStillCount)
{
    const int anna = student("Anna", "Ābele");
    QList<int> courses;
    // The number is padded to two digits so that sorting by name gives the order of creation.
    // Without padding "Kurss 10" would come before "Kurss 2".
    for (int i = 1; i <= kCourseResultColumns + 2; ++i)
        courses << insert("INSERT INTO N_STUDKURSS (ISSTUDPROGR, GNOS, KREDITPUNKTI) VALUES (:P, :G, 1) RETURNING ISN",
                          {{"P", programme}, {"G", QString("Kurss %1").arg(i, 2, 10, QChar('0'))}});
    for (int c : courses)
        graded(anna, c, 0, 0, 1); // nothing graded yet: all owed

    const CourseResults r = committed([&](kv::db::Transaction& tr) { return ReadCourseResults(tr, request()); });
    EXPECT_EQ(r.columns.size(), kCourseResultColumns);
    ASSERT_EQ(r.notShown.size(), 2);
    // The last course is number kCourseResultColumns + 2, so this name and the total of 20 below
    // hold only while the table has 18 columns. Changing that constant means changing both, and
    // the note's text too.
    EXPECT_EQ(r.notShown[1].name, "Kurss 20");
    // All 20 courses at 1 credit each, including the two without a column.
    EXPECT_DOUBLE_EQ(r.rows.value(0).owed(), 20);

    TPrSekmesPrieksm form;
    form.request = request();
    const kv::report::LayoutResult laid = form.layout();
    ASSERT_TRUE(laid.ok());
    const kv::report::TextItem* note = laid.document.pages.value(0).findNamed("NotShown");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->text.contains("Kurss 19, Kurss 20")) << note->text.toStdString();
}

// The average and the credits print with the workstation's separator.
TEST_F(CourseResultsTest, NumbersTakeTheWorkstationsSeparator)
{
    const int physics = insert("INSERT INTO N_STUDKURSS (ISSTUDPROGR, GNOS, KREDITPUNKTI) VALUES (:P, 'Fizika', 3) RETURNING ISN",
                               {{"P", programme}});
    const int anna = student("Anna", "Ābele");
    graded(anna, course, 8, 0, 2.5);
    graded(anna, physics, 7, 0, 3);
    // The average is (8 + 7) / 2 = 7.5, printed with two decimals, and the total is 2.5 + 3 = 5.5.
    // The column's credits carry a trailing space that belongs to the expected text.
    const struct {
        QChar point;
        const char *average, *mathsCredits, *creditTotal;
    } cases[] = {
        {u'.', "7.50", "2.5 ", "5.5"},
        {u',', "7,50", "2,5 ", "5,5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString(c.point).toStdString());
        // Has to exist before the form is laid out, because the numbers become text there. It is
        // made anew in each pass, so the two separators do not mix.
        const WorkstationPoint workstation(c.point);
        TPrSekmesPrieksm form;
        form.request = request();
        const kv::report::LayoutResult laid = form.layout();
        ASSERT_TRUE(laid.ok());
        const kv::report::Page& page = laid.document.pages.value(0);
        // the columns: Fizika, then Matemātika
        ASSERT_TRUE(page.findNamed("VidAtz") && page.findNamed("KP_2") && page.findNamed("KP_Summa"));
        EXPECT_EQ(page.findNamed("VidAtz")->text.toStdString(), c.average);
        EXPECT_EQ(page.findNamed("KP_2")->text.toStdString(), c.mathsCredits);
        EXPECT_EQ(page.findNamed("KP_Summa")->text.toStdString(), c.creditTotal);
    }
}

} // namespace kv::test
