// Long names, programmes, courses and teachers in the student printouts: every
// text stays inside its cell (wrapped where the row may grow, else cut), the
// wrapped cell keeps its whole text, and the next row starts below it.
#include "PrintoutFixture.h"

#include "affairs/printouts/Certificates.h"
#include "affairs/printouts/TPrAtzGramTab.h"
#include "affairs/printouts/TPrO_StudPlans.h"
#include "affairs/printouts/TPrStudijuKarte.h"
#include "affairs/printouts/TPrStudijuKarteVLB.h"

#include <functional>

using namespace kv::affairs;
using namespace kv::affairs::test;

namespace {

// Single spaces between the words, so the wrapped lines joined with one space give back exactly
// this text.
const QString kCourse = QStringLiteral(
    "Informācijas sistēmu projektēšana un programmatūras kvalitātes nodrošināšana uzņēmumu vidē ar praktiskiem darbiem");
const QString kProgramme = QStringLiteral(
    "Datorsistēmu, datubāzu un datortīklu programmēšana un administrēšana profesionālās vidējās izglītības "
    "pēctecībā ar padziļinātu svešvalodu apguvi");
const QString kSurname = QStringLiteral("Jankovska-Bērziņa-Kalniņa-Ozoliņa-Vītoliņa-Liepiņa-Krūmiņa");
const QString kFirst = QStringLiteral("Anna Marija Elizabete Katrīna Luīze Ērika Ģertrūde Ieva Kristīne Laura");

// One student with a long name in a long-named programme, graded and planned in two courses: a
// long one that must wrap and a short one to show where the neighbouring row lies.
class LongValues : public PrintoutTest {
protected:
    void SetUp() override
    {
        PrintoutTest::SetUp();
        // The base SetUp has already inserted these two rows, and the rows added below refer to
        // them by key, so changing them in place is enough to bring the long names in.
        exec("UPDATE N_STUDPROGR SET GNOS = :G WHERE ISN = :P", {{"G", kProgramme}, {"P", programme}});
        exec("UPDATE N_PASNIEDZEJS SET UZVARDS = :U, VARDS = :V WHERE ISN = :T",
             {{"U", QStringLiteral("Grīnberga-Zariņa-Ozoliņa")}, {"V", QStringLiteral("Pēteris Jānis")}, {"T", teacher}});
        s = student(kFirst, kSurname, {{"IMATRIK_DAT", QDate(2022, 8, 31)}, {"STUDIJU_FORMA", 0}});
        longCourse = course("K-01", kCourse, {{"SEMESTRIS", 1}, {"KREDITPUNKTI", 2}, {"ECTS_PUNKTI", 3}});
        shortCourse = course("K-02", QStringLiteral("Fizika"), {{"SEMESTRIS", 1}, {"KREDITPUNKTI", 2}, {"ECTS_PUNKTI", 3}});
        grade(s, longCourse, sem1, 8, 0, 2, 3, QDate(2023, 1, 10));
        grade(s, shortCourse, sem1, 7, 0, 2, 3, QDate(2023, 1, 11));
        // Grades alone would leave the study plan without rows: it is printed from O_STUDPLANI, so
        // both courses need an entry there too.
        for (int c : {longCourse, shortCourse})
            insertInto("O_STUDPLANI", {{"ISSTUDENTS", s}, {"ISSTUDKURSS", c}, {"MAC_GADS", "2022/2023"}, {"SEMESTRIS", 1},
                                   {"KONTR_VEIDS", 0}, {"KREDITPUNKTI", 2}, {"ECTS_PUNKTI", 3}});
    }
    int s = 0;
    int longCourse = 0;
    int shortCourse = 0;
};

// The cell named `field` holding `text` (after the code, where the cell shows "code name").
const kv::report::TextItem* cellHolding(const Document& doc, const QString& field, const QString& text)
{
    // The first match in page order wins. The pointer comes from the document's own page, so the
    // document must outlive it.
    for (const auto& page : doc.pages)
        for (const auto* t : page.findAllNamed(field))
            if (t->text.contains(text))
                return t;
    return nullptr;
}

TEST_F(LongValues, EveryStudentPrintoutWrapsItsLongCoursesAndKeepsTextsInTheirCells)
{
    const QString sem = QString::number(sem1);
    struct Case {
        const char* name;
        // Null where no course cell is looked up; such a case gets the check of the cell bounds
        // alone.
        const char* courseField; // the cell of a course's name in a row
        std::function<kv::report::LayoutResult()> layout;
    };
    // Each lambda builds a fresh form, so no property set for one printout reaches the next. They
    // capture s and sem by reference and must run within this test.
    const QList<Case> cases = {
        {"study plan", "Prieksmets",
         [&] {
             TPrO_StudPlans f;
             f.IsStudents = s;
             return f.layout();
         }},
        {"study card by semester", "Prieksmets",
         [&] {
             TPrStudijuKarteVLB f;
             f.IsStudents = s;
             f.IsSemestris = sem;
             return f.layout();
         }},
        {"semester grade book", "Prieksmets",
         [&] {
             TPrAtzGramTab f;
             f.IsStudents = s;
             f.IsSemestris = sem;
             // The same form gives two printouts: 1 here for the grade book, 2 below for the
             // individual plan.
             f.Veids = 1;
             return f.layout();
         }},
        {"individual study plan", "Prieksmets",
         [&] {
             TPrAtzGramTab f;
             f.IsStudents = s;
             f.IsSemestris = sem;
             f.Veids = 2;
             return f.layout();
         }},
        {"completed part certificate", "STUDKURSS",
         [&] {
             TPrIzzinaApgProgr f;
             f.IsStudents = s;
             return f.layout();
         }},
        {"study progress certificate", "STUDKURSS",
         [&] {
             TPrZinasParStudGaitu f;
             f.IsStudents = s;
             return f.layout();
         }},
        {"study card", {}, [&] {
             TPrStudijuKarte f;
             f.IsStudents = s;
             return f.layout();
         }},
    };
    for (const Case& c : cases) {
        // Adds the printout's name to a failure message. A failed ASSERT ends the whole test, so
        // the cases after it do not run.
        SCOPED_TRACE(c.name);
        const auto r = c.layout();
        ASSERT_TRUE(r.ok());
        const Document& doc = r.document;
        expectTextsKeepToTheirCells(doc);
        if (!c.courseField)
            continue;
        const auto* longCell = cellHolding(doc, QString::fromLatin1(c.courseField), QStringLiteral("Informācijas"));
        const auto* shortCell = cellHolding(doc, QString::fromLatin1(c.courseField), QStringLiteral("Fizika"));
        ASSERT_NE(longCell, nullptr);
        ASSERT_NE(shortCell, nullptr);
        // wrapped whole over several lines, the row grown to hold them
        EXPECT_GT(longCell->lines.size(), 1);
        // The cell may begin with the course code, as in "K-01 Informācijas …", so only its end is
        // compared with the full name.
        EXPECT_TRUE(longCell->lines.join(u' ').endsWith(kCourse)) << longCell->lines.join(u'|').toStdString();
        // The two courses may come in either order. Whichever row is lower must start no higher
        // than the bottom of the upper one, with 0.01 allowed for rounding.
        if (shortCell->rect.top() > longCell->rect.top()) {
            EXPECT_GE(shortCell->rect.top(), longCell->rect.bottom() - 0.01);
        } else {
            EXPECT_LE(shortCell->rect.bottom(), longCell->rect.top() + 0.01);
        }
    }
}

} // namespace
