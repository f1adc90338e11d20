/*
 * Checks the printed grade sheet at three levels: the text for a mark, the data rows and heading
 * read from the database, and the laid-out page. A typical test stores students and grades through
 * the fixture, builds a request, and passes it to SheetPrintRows or to a form whose layout()
 * result is searched by item name or text. On the admission sheet the first column depends on a
 * balance source found through a process-wide registry, so a test that sets one shares that state
 * with the tests after it until TearDown clears it. The later tests measure the page itself: text
 * widths, row boxes, decimal separators and the position of the rule above the table.
 */
#include "GradeFixture.h"

#include "core/MyProcTexts.h"
#include "core/StudentBalance.h"
#include "platform/db/DbError.h"
#include "support/QStringPrinting.h"
#include "support/Workstation.h"
#include "teaching/SheetPrintout.h"

#include <gtest/gtest.h>

using namespace kv::teaching;

namespace kv::test {

namespace {

// Balances by student; a student missing from the map cannot be told.
struct Balances : kv::core::StudentBalanceSource {
    QHash<int, qint64> cents;
    // Dates in the order they were asked for, so a test can see which day each balance was judged
    // on.
    QList<QDate> asked;
    // Stands in for the real balance lookup. It records the date before it looks for the student,
    // so a lookup that ends in an exception leaves its date in the list too.
    qint64 studentBalanceCents(kv::db::Transaction&, int student, int kind, const QDate& date) override
    {
        EXPECT_EQ(kind, 0);
        asked << date;
        // A missing student raises a database error instead of giving 0, because 0 would count as
        // nothing owed and admit the student.
        if (!cents.contains(student))
            throw kv::db::DbError("nav zināms");
        return cents.value(student);
    }
};

} // namespace

class SheetPrintoutTest : public GradeTest {
protected:
    void TearDown() override
    {
        // The registry is handed the address of a Balances object that is a local of the test body
        // and is gone by now. Clearing the entry keeps later tests from reaching it, and lets the
        // admission test start with no provider at all.
        kv::core::Registry::instance().provide<kv::core::StudentBalanceSource>(nullptr);
        GradeTest::TearDown();
    }
    // The request the tests start from: group A of year 1 in the first semester, sheet 1, dated 20
    // January 2025. The sheet date is later than the 15 January given to the grades, so a test can
    // tell which of the two was used.
    SheetPrintRequest request(bool admission, bool marks = false) const
    {
        SheetPrintRequest q;
        q.admission = admission;
        q.withMarks = marks;
        q.studyCourse = course;
        q.lecturer = teacher;
        q.courseYear = 1;
        q.group = "A";
        q.semester = sem1;
        q.sheetNo = 1;
        q.sheetDate = QDate(2025, 1, 20);
        return q;
    }
};

TEST(SheetMarks, MarksInWords)
{
    // Kinds 0 and 2 print the number with its word and stay blank for mark 0. Kinds 3 and 4 print
    // their pass word whatever the mark is: 9 with kind 4 still gives "Atzīts".
    struct Case {
        int mark, kind;
        QString text;
    } cases[] = {
        {0, 0, ""},
        {0, 2, ""},
        {7, 0, "7 (labi)"},
        {7, 2, "7 (labi)"}, // a course paper has a mark, not a pass
        {5, 3, "Ieskaitīts"},
        {0, 4, "Atzīts"},
        {9, 4, "Atzīts"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SheetMarkText(c.mark, c.kind), c.text) << c.mark << "/" << c.kind;
    EXPECT_FALSE(SheetMarkText(7, 0).isEmpty());
}

TEST_F(SheetPrintoutTest, AdmittedAtTheThresholdAndNeverOnMissingData)
{
    const int paid = student("Anna", "Ābele");
    const int owesCent = student("Bruno", "Bērziņš");
    const int owes = student("Cilda", "Cīrule");
    const int unknown = student("Dace", "Dzene");
    const int noDate = student("Egils", "Egle");
    // This student gets no grade row, so the sheet below has five rows for six students.
    student("Gone", "Away", "A", "E-1");
    for (int s : {paid, owesCent, owes, unknown})
        grade(s, sem1, "1", 0, QDate(2025, 1, 15));
    // A null grade date forces the balance question to fall back on another date, checked at the
    // end of the test.
    grade(noDate, sem1, "1", 0, QVariant());
    // without a balance provider nobody is admitted
    kv::db::RowSet rows = SheetPrintRows(tr(), request(true));
    ASSERT_EQ(rows.size(), 5);
    for (int i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows.value(i, "FIRST_COL").toString(), "");
    Balances balances;
    // Cents owed, on both sides of the limit: -500, 0 and 1 admit, 2 does not. The student called
    // unknown is left out on purpose, so the source throws and the row must stay blank instead of
    // failing the sheet.
    balances.cents = {{paid, -500}, {owesCent, 1}, {owes, 2}, {noDate, 0}};
    kv::core::Registry::instance().provide<kv::core::StudentBalanceSource>(&balances);
    rows = SheetPrintRows(tr(), request(true, true));
    QStringList firsts, names;
    for (int i = 0; i < rows.size(); ++i) {
        firsts << rows.value(i, "FIRST_COL").toString();
        names << rows.value(i, "UZVARDS").toString();
        EXPECT_EQ(rows.value(i, "SH_ATZIME").toString(), "") << "the admission sheet leaves the mark blank";
    }
    EXPECT_EQ(names, (QStringList{"Ābele", "Bērziņš", "Cīrule", "Dzene", "Egle"}));
    // Same order as the names above: the third is blank for owing 2 cents, the fourth because the
    // balance could not be told.
    EXPECT_EQ(firsts, (QStringList{"Pielaists", "Pielaists", "", "", "Pielaists"}));
    // the row without a date was judged on the sheet's date
    EXPECT_EQ(balances.asked.last(), QDate(2025, 1, 20));
    // Rows are asked about in surname order, so the first question belongs to Ābele, whose grade
    // has a date, and the last to Egle, whose grade has none.
    EXPECT_EQ(balances.asked.first(), QDate(2025, 1, 15));
}

TEST_F(SheetPrintoutTest, NumberedSheetWithMarksAndTheTeachersOfTheRows)
{
    const int a = student("Anna", "Ābele");
    const int b = student("Bruno", "Bērziņš");
    const int c = student("Cilda", "Cīrule");
    // The last two arguments are the kind and the mark: an ordinary 8 here, a kind 4 pass without
    // a mark next, then a row with neither.
    grade(a, sem1, "1", 0, QDate(2025, 1, 15), 0, 8);
    grade(b, sem1, "1", teacher2, QDate(2025, 1, 15), 4, 0);
    grade(c, sem1, "1", 0, QDate(2025, 1, 15), 0, 0);
    grade(student("Zane", "Ziema", "A", {}, {}, "IP"), sem1, "1");
    // A second row for the same student that must not reach the sheet: five grades are stored,
    // four rows are expected, and Ābele appears once.
    grade(a, sem1, "2");

    SheetPrintRequest q = request(false, true);
    const kv::db::RowSet rows = SheetPrintRows(tr(), q);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows.value(0, "FIRST_COL").toString(), "1.");
    EXPECT_EQ(rows.value(3, "FIRST_COL").toString(), "4.");
    EXPECT_EQ(rows.value(0, "SH_ATZIME").toString(), kv::core::GradeText(8, 0, 0));
    EXPECT_EQ(rows.value(1, "SH_ATZIME").toString(), "Atzīts");
    EXPECT_EQ(rows.value(2, "SH_ATZIME").toString(), "");
    // Plan index 1 narrows the four rows to three; index 0 is set again before the next check.
    q.planIndex = 1;
    EXPECT_EQ(SheetPrintRows(tr(), q).size(), 3);
    q.planIndex = 0;
    q.withMarks = false;
    EXPECT_EQ(SheetPrintRows(tr(), q).value(0, "SH_ATZIME").toString(), "");

    // the heading names every teacher of the rows
    const SheetHeading h = SheetPrintHeading(tr(), q, rows);
    EXPECT_EQ(h.teacher, "Anna Bērziņa, Jānis Ozols");
    EXPECT_EQ(h.title, "SEMESTRA VĒRTĒJUMA LAPA");
    EXPECT_EQ(h.semester, "1");
    EXPECT_DOUBLE_EQ(h.credits, 2.5);

    // the laid-out page
    TPrVertejumuLapa form;
    form.request = request(false, true);
    // The sheet kind selects the title: with 2 it differs from the one checked on the heading
    // above.
    form.request.sheetKind = 2;
    const kv::report::LayoutResult laid = form.layout();
    ASSERT_TRUE(laid.ok());
    const kv::report::Page& page = laid.document.pages.value(0);
    ASSERT_NE(page.findNamed("Virsraksts"), nullptr);
    EXPECT_EQ(page.findNamed("Virsraksts")->text, "STUDIJU KURSA NOSLĒGUMA VĒRTĒJUMA LAPA");
    EXPECT_EQ(page.findNamed("Docetajs")->text, "Anna Bērziņa, Jānis Ozols");
    QStringList surnames;
    for (const kv::report::TextItem* t : page.findAllNamed("UZVARDS"))
        surnames << t->text;
    EXPECT_EQ(surnames, (QStringList{"Ābele", "Bērziņš", "Cīrule", "Ziema"}));
    EXPECT_NE(page.find("Paraksts : _____________________"), nullptr);

    // an empty sheet still prints its title
    form.request.semester = sem2;
    const kv::report::LayoutResult empty = form.layout();
    ASSERT_TRUE(empty.ok());
    EXPECT_NE(empty.document.pages.value(0).findNamed("Virsraksts"), nullptr);
}

// Every mark the sheet prints shows whole in its column, the longest too:
// the lines drawn make the whole text, bracket included, and none runs past
// the column or below the row's box.
TEST_F(SheetPrintoutTest, EveryMarkShowsWholeInItsColumn)
{
    const QDate day(2025, 1, 15);
    // The number is padded to two digits because rows come in surname order: M01 to M10 then
    // follow the marks, whereas an unpadded M10 would sort before M2 and upset the expected list.
    for (int mark = 1; mark <= 10; ++mark)
        grade(student("Students", QStringLiteral("M%1").arg(mark, 2, 10, QChar(u'0'))), sem1, "1", 0, day, 0, mark);
    grade(student("Students", "P1"), sem1, "1", 0, day, 1, 4); // a pass with a mark
    // Kind 3 prints its pass word alone, so the mark 1 must not show up in the expected text.
    grade(student("Students", "P2"), sem1, "1", 0, day, 3, 1);
    grade(student("Students", "P3"), sem1, "1", 0, day, 4, 0);
    const QStringList expected = {"1 (viens)", "2 (divi)", "3 (trīs)", "4 (gandrīz viduvēji)", "5 (viduvēji)",
                                  "6 (gandrīz labi)", "7 (labi)", "8 (ļoti labi)", "9 (teicami)", "10 (izcili)",
                                  "4 (gandrīz viduvēji)", "Ieskaitīts", "Atzīts"};
    TPrVertejumuLapa form;
    form.request = request(false, true);
    const kv::report::LayoutResult laid = form.layout();
    ASSERT_TRUE(laid.ok());
    QStringList shown;
    for (const kv::report::Page& page : laid.document.pages) {
        for (const kv::report::TextItem* t : page.findAllNamed("ShAtzime")) {
            SCOPED_TRACE(t->text.toStdString());
            // The drawn lines are joined with a space, as a wrapped text breaks between words. A
            // word cut off or dropped while wrapping would make the result differ from the
            // expected text.
            shown << t->lines.join(u' ');
            // The room for a line is the box less its padding on both sides; 0.01 allows for
            // floating-point rounding.
            for (const QString& line : t->lines)
                EXPECT_LE(kv::report::textWidth(line, t->font), t->rect.width() - 2 * t->padding + 0.01) << line.toStdString();
            EXPECT_LE(kv::report::textBlock(*t).bottom(), t->rect.bottom() + 0.01);
        }
    }
    EXPECT_EQ(shown.join(u'|').toStdString(), expected.join(u'|').toStdString());
}

// The credits in the heading, the course's or (on the admission sheet) the
// first grade row's, with two decimals and the workstation's separator.
TEST_F(SheetPrintoutTest, TheCreditsTakeTheWorkstationsSeparator)
{
    const int a = student("Anna", "Ābele");
    // The row gets credits unlike the course's 2.50 and 4.00, so the admission case shows which
    // source the heading read.
    exec("UPDATE O_ATZIMES SET KREDITPUNKTI = 3.5, ECTS_PUNKTI = 5.25 WHERE ISN = :I", {{"I", grade(a, sem1)}});
    const struct {
        QChar point;
        bool admission;
        const char *credits, *ects;
    } cases[] = {
        {u'.', false, "2.50", "4.00"},
        {u',', false, "2,50", "4,00"},
        {u',', true, "3,50", "5,25"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString(c.point).toStdString() + (c.admission ? " pielaišana" : ""));
        // Set before the form is built, so the separator is in force when layout() formats the
        // numbers.
        const WorkstationPoint workstation(c.point);
        TPrVertejumuLapa form;
        form.request = request(c.admission);
        const kv::report::LayoutResult laid = form.layout();
        ASSERT_TRUE(laid.ok());
        const kv::report::Page& page = laid.document.pages.value(0);
        ASSERT_NE(page.findNamed("KREDITPUNKTI"), nullptr);
        ASSERT_NE(page.findNamed("ECTS_PUNKTI"), nullptr);
        EXPECT_EQ(page.findNamed("KREDITPUNKTI")->text, c.credits);
        EXPECT_EQ(page.findNamed("ECTS_PUNKTI")->text, c.ects);
        EXPECT_EQ(page.findNamed("ECTS_PUNKTI")->rect.top(), page.findNamed("KREDITPUNKTI")->rect.top());
    }
}

// The heading's last line stands clear above the table's top rule, and the
// first column's heading ("Nr.", or "Pielaists") stands in line with the
// others, in their font.
TEST_F(SheetPrintoutTest, TheHeadingsStandClearOfTheRuleAndInLine)
{
    grade(student("Anna", "Ābele"), sem1);
    for (const bool admission : {false, true}) {
        SCOPED_TRACE(admission ? "pielaišana" : "numurs");
        TPrVertejumuLapa form;
        form.request = request(admission);
        const kv::report::LayoutResult laid = form.layout();
        ASSERT_TRUE(laid.ok());
        const kv::report::Page& page = laid.document.pages.value(0);
        const kv::report::TextItem* first = page.findNamed("FirstHeading");
        const kv::report::TextItem* name = page.find("Vārds");
        const kv::report::TextItem* kind = page.find("Kontroles veids :");
        const kv::report::TextItem* kindValue = page.findNamed("ShVeids");
        ASSERT_TRUE(first && name && kind && kindValue);
        EXPECT_EQ(first->text, admission ? "Pielaists" : "Nr.");
        EXPECT_DOUBLE_EQ(first->rect.top(), name->rect.top());
        // Equal boxes are not enough: the text could sit at another height inside its box, so the
        // drawn block is compared as well.
        EXPECT_DOUBLE_EQ(kv::report::textBlock(*first).top(), kv::report::textBlock(*name).top());
        EXPECT_EQ(first->font.bold, name->font.bold);
        EXPECT_EQ(first->font.pointSize, name->font.pointSize);
        // the table's top rule: the last across the page above the headings
        double rule = -1;
        for (const kv::report::LineItem& l : page.lines)
            if (l.from.y() == l.to.y() && l.from.y() <= name->rect.top())
                rule = std::max(rule, l.from.y());
        ASSERT_GT(rule, kind->rect.top());
        for (const kv::report::TextItem* t : {kind, kindValue})
            EXPECT_LE(t->rect.bottom() + 1, rule) << t->text.toStdString();
    }
}

} // namespace kv::test
