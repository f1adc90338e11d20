/*
 * Checks two printouts against rows the tests insert: a student's study plan and a programme's
 * course list. Texts are read back by cell name in reading order, and cell positions are compared
 * to see how the rows are arranged. Study plans go through PrintStudyPlans and the fixture's
 * recorded previews, while the course list is laid out straight from its form, which adds nothing
 * to the previews. Codes are inserted as numbers and expected as short texts. A student or
 * programme with nothing to print must give a message and no preview.
 */
#include "PrintoutFixture.h"

#include "affairs/printouts/StudentPrintouts.h"
#include "affairs/printouts/TPrO_StudPlans.h"
#include "affairs/printouts/TPrStudProgrKurss.h"

using namespace kv::affairs;
using namespace kv::affairs::test;

namespace {

class Plans : public PrintoutTest {
protected:
    // The plan row carries its own control kind and credits, so a test can set them without giving
    // the course any. Returns the key of the new row.
    int planRow(int studentIsn, int courseIsn, const QString& year, int semesterNumber, int kind, double credits,
                double ects) const
    {
        return insertInto("O_STUDPLANI", {{"ISSTUDENTS", studentIsn}, {"ISSTUDKURSS", courseIsn}, {"MAC_GADS", year},
                                      {"SEMESTRIS", semesterNumber}, {"KONTR_VEIDS", kind}, {"KREDITPUNKTI", credits},
                                      {"ECTS_PUNKTI", ects}});
    }
};

} // namespace

TEST_F(Plans, StudyPlanIsGroupedByYearAndSemesterAndNumberedInEachGroup)
{
    const int s = student("Līga", "Ābele");
    // Inserted out of order, the latest year first and K-02 before K-01, so the order expected
    // below has to come from the printout.
    planRow(s, course("K-04", "Tīkli"), "2023/2024", 3, 1, 3, 4.5);
    planRow(s, course("K-02", "Fizika"), "2022/2023", 1, 0, 2, 3);
    planRow(s, course("K-01", "Algebra"), "2022/2023", 1, 4, 2.4, 3);
    planRow(s, course("K-03", "Ķīmija"), "2022/2023", 2, 3, 1, 1.5);
    // Another student's plan in the same year and semester, which must not appear in the document.
    planRow(student("Cits", "Students"), course("K-09", "Cits kurss"), "2022/2023", 1, 0, 1, 1);

    previews.clear();
    PrintStudyPlans({s});
    ASSERT_EQ(previews.size(), 1);
    const Document& doc = previews.first();
    EXPECT_EQ(one(doc, "ORGNOS"), "Rīgas Biznesa koledža");
    EXPECT_EQ(one(doc, "StudVardsUzvards"), "Līga Ābele");
    // Semester 1 is listed in the programme's KURSS1_SEM, "|1|2|", which gives 1 although the
    // student row says 2.
    EXPECT_EQ(one(doc, "ShKurss"), "1"); // the first row's semester by the programme, not KURSS 2
    EXPECT_EQ(one(doc, "STUDPROGR"), "Datorsistēmas");
    // One year per group, not per row: 2022/2023 stands twice because it has groups for semesters
    // 1 and 2.
    EXPECT_EQ(namedTexts(doc, "MAC_GADS"), (QStringList{"2022/2023", "2022/2023", "2023/2024"}));
    EXPECT_EQ(namedTexts(doc, "SEMESTRIS"), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(namedTexts(doc, "Prieksmets"), (QStringList{"K-01 Algebra", "K-02 Fizika", "K-03 Ķīmija", "K-04 Tīkli"}));
    EXPECT_EQ(namedTexts(doc, "Nr"), (QStringList{"1", "2", "1", "1"}));
    // The plan row of K-01 holds 2.4 credits and must show "2".
    EXPECT_EQ(namedTexts(doc, "KREDITPUNKTI"), (QStringList{"2", "2", "1", "3"})); // whole numbers
    // These are kinds 4, 0, 3 and 1, in the printed order K-01 to K-04.
    EXPECT_EQ(namedTexts(doc, "KontrVeids"), (QStringList{"Atzīts", "Eksāmens", "Ieskaite", "Iesk.ar atz."}));
    EXPECT_NE(doc.pages.last().find("Metodiķe:"), nullptr);

    // each group header stands above its rows
    const auto& page = doc.pages.first();
    const auto headers = page.findAllNamed("SEMESTRIS");
    const auto rows = page.findAllNamed("Prieksmets");
    ASSERT_EQ(headers.size(), 3);
    // headers[1] is semester 2: rows[1], Fizika, ends semester 1 above it, and rows[2], Ķīmija,
    // follows below.
    EXPECT_LT(headers[1]->rect.top(), rows[2]->rect.top());
    EXPECT_GT(headers[1]->rect.top(), rows[1]->rect.top());

    // The two calls differ in their message: a selected student without a plan is named, an empty
    // selection is not. Neither adds to the one preview made earlier.
    PrintStudyPlans({student("Bez", "Plāna")});
    EXPECT_EQ(prompts.lastMessage(), "Studentam Bez Plāna nav studiju plāna !!!");
    PrintStudyPlans({});
    EXPECT_EQ(prompts.lastMessage(), "Nav izvēlēti studenti, kuriem drukāt studiju plānu !!!");
    EXPECT_EQ(previews.size(), 1);
}

TEST_F(Plans, ProgrammeCourseListShowsCodesAsShortTexts)
{
    // Pairs each code with its expected text. An empty text means that the cell stays blank, as
    // for choice 6 and controls 4 and 9.
    const struct {
        int choice;
        int control;
        const char* choiceText;
        const char* controlText;
    } codes[] = {{0, 0, "Vispārizgl.", "E"}, {1, 1, "Nozares", "I-ar atz."}, {2, 2, "Izvēles", "D"},
                 {3, 3, "Prakse-D", "I-bez atz."}, {4, 4, "Nosl.pārbaud.", ""}, {5, 0, "Prakse-A", "E"},
                 {6, 9, "", ""}};
    int n = 0;
    for (const auto& c : codes) {
        // Numbers the courses K-1 to K-7, so the table's order is also the order of the codes and
        // the texts can be compared as lists.
        ++n;
        course(QStringLiteral("K-%1").arg(n), QStringLiteral("Kurss %1").arg(n),
               {{"SEMESTRIS", 1}, {"IZVELE", c.choice}, {"KONTR_VEIDS", c.control}, {"KREDITPUNKTI", 2.5},
                {"ECTS_PUNKTI", 3.75}, {"STUNDAS", 32}, {"PASNIEDZEJI", "P. Ozols"},
                {"DIPL_ORDER_BY", "Nozares kursi"}, {"DIPL_ORDER_BY_EN", "Field courses"}});
    }

    TPrStudProgrKurss form;
    form.IsStudProgr = programme;
    const auto r = form.layout();
    ASSERT_TRUE(r.ok());
    const Document& doc = r.document;
    EXPECT_EQ(doc.pages.first().orientation, QPageLayout::Landscape);
    EXPECT_EQ(one(doc, "shORGNOS"), "Rīgas Biznesa koledža");
    EXPECT_EQ(one(doc, "STUDPROGR_GNOS"), "Datorsistēmas");
    EXPECT_EQ(one(doc, "STUDPROGR_INOS"), "DS");
    EXPECT_EQ(one(doc, "STUDPROGR_KODS"), "41481");
    EXPECT_EQ(one(doc, "STUDPROGR_KREDITP"), "80");
    QStringList choice, control;
    for (const auto& c : codes) {
        choice << QString::fromUtf8(c.choiceText);
        control << QString::fromUtf8(c.controlText);
    }
    // empty cells leave no text on the page: compare the texts that are there
    choice.removeAll(QString());
    // Six choice texts and five control texts remain of the seven rows.
    control.removeAll(QString());
    EXPECT_EQ(namedTexts(doc, "ShIzvele"), choice);
    EXPECT_EQ(namedTexts(doc, "ShKontrVeids"), control);
    // Two decimals here, 2.5 as "2.50", unlike the whole numbers of the study plan.
    EXPECT_EQ(namedTexts(doc, "KREDITPUNKTI").first(), "2.50");
    EXPECT_EQ(namedTexts(doc, "ECTS_PUNKTI").first(), "3.75");
    EXPECT_EQ(namedTexts(doc, "DIPL_ORDER_BY").size(), 7);
    EXPECT_EQ(namedTexts(doc, "DIPL_ORDER_BY_EN").first(), "Field courses");

    // each course takes three lines, the grouping captions under the choice and control columns
    const auto& page = doc.pages.first();
    const auto* code = page.findNamed("KODS");
    const auto* lv = page.findNamed("DIPL_ORDER_BY");
    const auto* en = page.findNamed("DIPL_ORDER_BY_EN");
    EXPECT_LT(code->rect.top(), lv->rect.top());
    EXPECT_LT(lv->rect.top(), en->rect.top());
    EXPECT_NE(page.find("Grupēšana LV"), nullptr);

    const int empty = insertInto("N_STUDPROGR", {{"GNOS", "Tukša"}});
    PrintProgrammeCourses(empty);
    EXPECT_EQ(prompts.lastMessage(), "Studiju programmai nav studiju kursu !!!");
    PrintProgrammeCourses(0);
    // The form above was laid out directly, so a preview here could come only from the two calls
    // for an empty programme and for key 0.
    EXPECT_TRUE(previews.isEmpty());
}

TEST_F(Plans, LongCourseNamesAndTeachersWrapInsideTheirColumns)
{
    const QString name = QStringLiteral("Informācijas sistēmu projektēšana un programmatūras kvalitāte II");
    const QString teachers = QStringLiteral("Prof. Jānis Bērziņš, doc. Anna Kalniņa, lekt. Pēteris Ozols, lekt. Ilze Čakste, asist. Žanis Ēcis, Ģ. Ļ.");
    // These guard the test's own data: a shorter text might fit on one line and no longer exercise
    // the wrapping.
    ASSERT_GE(name.size(), 61);
    ASSERT_GE(teachers.size(), 99);
    // The code is "K-" and twenty digits, and the grouping text is 100 letters without a space, so
    // neither has a space to wrap at. For both, only staying inside the cell is checked.
    course(QStringLiteral("K-%1").arg(QString(20, u'9')), name,
           {{"SEMESTRIS", 1}, {"PASNIEDZEJI", teachers}, {"DIPL_ORDER_BY", QString(100, u'g')},
            {"DIPL_ORDER_BY_EN", "Field courses"}});
    // Has no teachers or grouping texts. Empty cells leave no text on the page, so the lookups by
    // name below find those of the long course.
    course(QStringLiteral("K-2"), QStringLiteral("Īss"), {{"SEMESTRIS", 2}});
    TPrStudProgrKurss form;
    form.IsStudProgr = programme;
    const auto r = form.layout();
    ASSERT_TRUE(r.ok());
    const Document& doc = r.document;
    expectTextsKeepToTheirCells(doc);
    const auto& page = doc.pages.first();
    const auto names = page.findAllNamed("STUDKURSS_GNOS");
    ASSERT_EQ(names.size(), 2);
    // Told apart by position, so the test does not depend on the order in which findAllNamed
    // returns them.
    const auto* first = names[0]->rect.top() < names[1]->rect.top() ? names[0] : names[1];
    const auto* second = first == names[0] ? names[1] : names[0];
    EXPECT_GT(first->lines.size(), 1);
    // This cell holds the name without the code, so the joined lines must equal it in full.
    EXPECT_EQ(first->lines.join(u' '), name);
    const auto* t = page.findNamed("PASNIEDZEJI");
    ASSERT_NE(t, nullptr);
    EXPECT_GT(t->lines.size(), 1);
    EXPECT_EQ(t->lines.join(u' '), teachers);
    // the grouping line moves below the wrapped teachers, and the next course below all of it
    const auto* lv = page.findNamed("DIPL_ORDER_BY");
    // The 0.01 allows for rounding where the two cells touch.
    EXPECT_GE(lv->rect.top(), t->rect.bottom() - 0.01);
    EXPECT_GT(second->rect.top(), page.findNamed("DIPL_ORDER_BY_EN")->rect.top());
}
