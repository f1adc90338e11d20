/*
 * Checks the residence, mobility, dormitory and language tables of the state reports, and the
 * staff and floor-space forms. One set of students is inserted before every test, and the count
 * tests compare the query results with totals worked out from it. The page tests lay out the
 * report classes over the same data and look texts up by item name or by position on the page.
 * Since the tests share these students, adding or changing one can shift the totals of several
 * tests at once.
 */
#include "StateFixture.h"

#include "statereports/OtherTables.h"
#include "statereports/StatPages.h"

using namespace kv::statereports;
using namespace kv::statereports::test;

namespace {

using Cells = QVector<qint64>;

// Eight students have a matriculation date and can fall into an admission year. The other five
// have none and serve the country, graduate and language counts.
class OtherTables : public StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        const int riga = insertInto("N_RAJONS", {{"GNOS", "Rīga"}, {"STAT_2400_1", "13001"}});
        const int jurmala = insertInto("N_RAJONS", {{"GNOS", "Jūrmala"}, {"STAT_2400_1", "13002"}});
        const int noCode = insertInto("N_RAJONS", {{"GNOS", "Bez koda"}});
        // A filled-in code without a row in the form, as opposed to no code at all above; both
        // must end among the unplaced.
        const int odd = insertInto("N_RAJONS", {{"GNOS", "Cits kods"}, {"STAT_2400_1", "99999"}});
        // The map is taken by value so that the common fields can be added to it. The number I-1
        // makes all eight count as matriculated, which the dormitory count needs for Oct1Before.
        const auto admitted = [](const char* name, int prog, const QDate& day, QVariantMap more) {
            more.insert("ISSTUDPROGR", prog);
            more.insert("IMATRIK_NR", "I-1");
            more.insert("IMATRIK_DAT", day);
            return student(name, more);
        };
        // The dates sit on the edges of the 2026 window: starting it a day early would add
        // Oct1Before, ending it a day early would lose Oct1.
        admitted("Oct1Before", progA, QDate(2025, 10, 1), {{"ISRAJONS", riga}, {"KOPMITNE", "1"}});
        admitted("LastDay", progA, QDate(2026, 9, 30), {{"ISRAJONS", jurmala}, {"APMAC_VALODA", "Krievu"}});
        admitted("Oct1", progA, QDate(2026, 10, 1), {{"ISRAJONS", riga}});
        admitted("NoDistrict", progB, QDate(2026, 1, 1), {{"APMAC_VALODA", "Angļu"}});
        admitted("NoCode", progB, QDate(2026, 1, 1), {{"ISRAJONS", noCode}, {"APMAC_VALODA", "Vācu"}});
        admitted("OddCode", progB, QDate(2026, 1, 1), {{"ISRAJONS", odd}, {"APMAC_VALODA", ""}});
        // Has a district as well as the foreign mark, so it counts both under Rīga and as abroad.
        // Abroad49 has no district and goes to the unplaced.
        admitted("Abroad42", progC, QDate(2026, 2, 1), {{"ISRAJONS", riga}, {"ARZEMNIEKS", "1"}});
        admitted("Abroad49", progF, QDate(2026, 2, 1), {{"ARZEMNIEKS", "1"}});
        // mobile students by their country of previous education
        student("Lt1", {{"ISSTUDPROGR", progA}, {"ARZEMNIEKS", "1"}, {"DZIMUMS", 1}, {"IEPR_VALSTS", "Lietuva"},
                        {"PILSONIBA", "LT"}, {"IMATRIK_NR", "I-2"}});
        student("Lt2", {{"ISSTUDPROGR", progC}, {"ARZEMNIEKS", "1"}, {"IEPR_VALSTS", "Lietuva"}, {"PILSONIBA", "BY"},
                        {"IMATRIK_NR", "I-3"}});
        // Without a matriculation number Ee still counts in the first country column and in the
        // language table, but not in the dormitory figure.
        student("Ee", {{"ISSTUDPROGR", progF}, {"ARZEMNIEKS", "1"}, {"DZIMUMS", 1}, {"IEPR_VALSTS", "Igaunija"},
                       {"KOPMITNE", "1"}});
        student("Fi", {{"ISSTUDPROGR", progA}, {"ARZEMNIEKS", "1"}, {"DZIMUMS", 1}, {"IEPR_VALSTS", "Somija"},
                       {"IMATRIK_NR", "I-4"}, {"EKSMATRIK_NR", "E-1"}, {"DIPL_NR", "D-1"}, {"EKSMATRIK_DAT", QDate(2026, 1, 15)}});
        student("FiLastYear", {{"ISSTUDPROGR", progA}, {"ARZEMNIEKS", "1"}, {"IEPR_VALSTS", "Somija"}, {"IMATRIK_NR", "I-5"},
                               {"EKSMATRIK_NR", "E-2"}, {"DIPL_NR", "D-2"}, {"EKSMATRIK_DAT", QDate(2025, 12, 31)}});
    }
};

} // namespace

TEST_F(OtherTables, AdmittedByResidence)
{
    // admitted 2 October 2025 to 1 October 2026: Oct1Before is last year's
    const ResidenceTable t = committed([](kv::db::Transaction& tr) { return AdmittedByResidence(tr, 0, 2026); });
    // The eight admitted students less Oct1Before. Regions and unplaced split them without
    // overlap, 2 + 1 + 4 = 7, while abroad repeats a student already placed and is not part of
    // that sum.
    EXPECT_EQ(t.total, 7);
    // Starts as all zeros, so comparing whole arrays also proves that the other twelve regions got
    // nobody.
    std::array<qint64, 14> regions{};
    regions[0] = 2; // Rīga: a district coded 13001 only
    regions[1] = 1;
    EXPECT_EQ(t.regions, regions);
    EXPECT_EQ(t.abroad, 1);   // code 42; code 49 is not in the row
    EXPECT_EQ(t.unplaced, 4); // no district, a district without a code or with a code the form has no row for
    const ResidenceTable none = committed([](kv::db::Transaction& tr) { return AdmittedByResidence(tr, 1, 2026); });
    EXPECT_EQ(none.total, 0);
    EXPECT_EQ(none.regions[0], 0);
}

TEST_F(OtherTables, MobileStudentsAndGraduatesByCountry)
{
    const QList<CountryRow> s = committed([](kv::db::Transaction& tr) { return MobileStudentsByCountry(tr, 0); });
    ASSERT_EQ(s.size(), 3); // graduates are exmatriculated: never a row here
    // the admitted mobile students of the residence fixture have no country
    EXPECT_EQ(s[0].country, QString());
    // After the overall count and its women, the cells go in pairs of all and women by kind of
    // programme. Counted from 0, Abroad42 adds to cells 0 and 4, Abroad49 to cells 0 and 6.
    EXPECT_EQ(s[0].cells, (Cells{2, 0, 0, 0, 1, 0, 1, 0, 0, 0}));
    EXPECT_EQ(s[1].country, QStringLiteral("Igaunija"));
    EXPECT_EQ(s[1].cells, (Cells{1, 0, 0, 0, 0, 0, 0, 0, 0, 0})); // not matriculated: column 1 only
    EXPECT_EQ(s[2].country, QStringLiteral("Lietuva"));             // once, whatever the citizenships
    // Lt1, a woman on progA, adds 1 to each of cells 0 to 3; Lt2, on progC with no sex set, adds 1
    // to cells 0 and 4.
    EXPECT_EQ(s[2].cells, (Cells{2, 1, 1, 1, 1, 0, 0, 0, 0, 0}));
    // graduates of the calendar year: January in, last December out
    const QList<CountryRow> g = committed([](kv::db::Transaction& tr) { return MobileGraduatesByCountry(tr, 0, 2026); });
    ASSERT_EQ(g.size(), 1);
    EXPECT_EQ(g[0].country, QStringLiteral("Somija"));
    EXPECT_EQ(g[0].cells, (Cells{1, 1, 1, 1, 0, 0, 0, 0, 0, 0}));
}

TEST_F(OtherTables, DormitoryAndLanguage)
{
    const DormitoryAndLanguage d = committed([](kv::db::Transaction& tr) { return DormitoryAndLanguageCounts(tr, 0); });
    EXPECT_EQ(d.dormitory, 1); // the unmatriculated dormitory resident is left out
    // The eight admitted plus Lt1, Lt2 and Ee; the two exmatriculated students are out.
    EXPECT_EQ(d.all, 11);
    // The language rows add up to 7 + 1 + 1 + 1 = 10, one short of all, because OddCode has an
    // empty language. Null and empty must therefore stay distinct in the query.
    EXPECT_EQ(d.latvian, 7); // no language counts as Latvian; an empty one in no language row
    EXPECT_EQ(d.russian, 1);
    EXPECT_EQ(d.english, 1);
    EXPECT_EQ(d.other, 1);
    const DormitoryAndLanguage none = committed([](kv::db::Transaction& tr) { return DormitoryAndLanguageCounts(tr, 1); });
    EXPECT_EQ(none.all, 0);
}

TEST_F(OtherTables, PagesLaidOut)
{
    // The digits in the class names are not the table numbers: TPrParskatsTabula12 prints rows
    // 14001 and 15001, TPrParskatsTabula10 the headings 9 and 10. The variables follow the printed
    // numbers.
    TPrParskatsTabula14 t13;
    t13.Gads = 2026;
    const kv::report::LayoutResult r13 = t13.layout();
    ASSERT_TRUE(r13.ok());
    EXPECT_EQ(namedTexts(r13.document, "SKAITS"), QStringList{"7"});
    EXPECT_EQ(namedTexts(r13.document, "STAT_17001"), QStringList{"2"});
    EXPECT_EQ(namedTexts(r13.document, "STAT_17014"), QStringList{"0"});
    EXPECT_EQ(namedTexts(r13.document, "UznemtiAtskGdaArz"), QStringList{"1"});
    EXPECT_EQ(namedTexts(r13.document, "Nenoteikti"), QStringList{"Dzīvesvieta nav nosakāma (nav rajona vai tā reģiona koda): 4"});
    EXPECT_EQ(namedTexts(r13.document, "FormFooter"), QStringList{"1-augstskola, koledža 2026"});

    // No year is set here, yet the expected Somija row is a graduate of 2026, so the result rests
    // on the year the page takes by default.
    TPrParskatsTabula12 t14;
    const kv::report::LayoutResult r14 = t14.layout();
    ASSERT_TRUE(r14.ok());
    EXPECT_EQ(namedTexts(r14.document, "T14Kods"), (QStringList{"14001", "14002", "14003"}));
    EXPECT_EQ(namedTexts(r14.document, "T14Valsts"), (QStringList{"", "Igaunija", "Lietuva"}));
    EXPECT_EQ(namedTexts(r14.document, "T15Kods"), QStringList{"15001"});
    EXPECT_EQ(namedTexts(r14.document, "T15Valsts"), QStringList{"Somija"});
    EXPECT_EQ(namedTexts(r14.document, "T15C3"), QStringList{"1"});

    TPrParskatsTabula11 t11;
    const kv::report::LayoutResult r11 = t11.layout();
    ASSERT_TRUE(r11.ok());
    EXPECT_EQ(namedTexts(r11.document, "DienVKopa"), QStringList{"1"});
    EXPECT_EQ(namedTexts(r11.document, "ValKopa"), QStringList{"11"});
    EXPECT_EQ(namedTexts(r11.document, "ValCita"), QStringList{"1"});

    TPrParskatsTabula10 t9;
    const kv::report::LayoutResult r9 = t9.layout();
    ASSERT_TRUE(r9.ok());
    EXPECT_EQ(namedTexts(r9.document, "Virsraksts9"), QStringList{"9. Iestādes ieņēmumi 2025. gadā"});
    EXPECT_EQ(namedTexts(r9.document, "Virsraksts10"), QStringList{"10. Iestādes budžeta izdevumi 2025. gadā"});

}

namespace {

// One row of the staff or floor-space grid as printed: its code, caption,
// caption's left edge and bold, and its value cells.
struct GridRow {
    QString code, caption;
    // captionLeft doubles as the running maximum while gridRows looks for the rightmost caption
    // text, so it has to start at 0.
    double top = 0, captionLeft = 0;
    bool bold = false;
    QStringList values;
};

// Rebuilds the grid from loose text items: a code cell is known by its position, and the items
// with the same top edge form its row. Items starting at valuesFrom or further right are values,
// the rest compete for the caption. Headings share the geometry of the code column and are
// therefore excluded by text; cells with an empty code are kept as rows.
QList<GridRow> gridRows(const kv::report::Page& p, double valuesFrom)
{
    QList<GridRow> rows;
    for (const kv::report::TextItem& t : p.texts) {
        // the code column: 20 mm wide at the left margin, under the headings
        if (qAbs(t.rect.left() - 10) > 0.01 || qAbs(t.rect.width() - 20) > 0.01 || t.text == "Rindas kods" || t.text == "A")
            continue;
        GridRow r;
        r.code = t.text;
        r.top = t.rect.top();
        // The code cell is skipped by its address, so both loops must hold references into
        // p.texts; with copies the code could be taken for a caption.
        for (const kv::report::TextItem& o : p.texts) {
            if (qAbs(o.rect.top() - t.rect.top()) > 0.01 || &o == &t)
                continue;
            if (o.rect.left() >= valuesFrom) {
                r.values << o.text;
            } else if (o.rect.left() > r.captionLeft) {
                // the caption stands right of a lead text ("tai skaitā")
                r.caption = o.text;
                r.captionLeft = o.rect.left();
                r.bold = o.font.bold;
            }
        }
        rows << r;
    }
    // The expected code lists are in reading order, which the order of the items on the page need
    // not follow.
    std::stable_sort(rows.begin(), rows.end(), [](const GridRow& a, const GridRow& b) { return a.top < b.top; });
    return rows;
}

} // namespace

// The staff and floor-space pages print the form's grid: every row's code
// and caption, with the indents and bold type of the form, and empty value
// cells; they read nothing and print the same with either study mode.
TEST_F(OtherTables, StaffAndFloorSpacePagesPrintTheFormsGrid)
{
    // The two empty entries are rows with a blank code cell, ahead of 7301 and 7701.
    const QStringList staffCodes = {"7100", "7110", "7111", "7112", "7113", "7114", "7115", "7116", "7117", "7120", "7121",
                                    "7200", "7300", "", "7301", "7302", "7303", "7304", "7305", "7306", "7307", "7400",
                                    "7401", "", "7701", "7702", "7703", "7704", "7705", "7706", "7707", "7708", "7709", "7710"};
    for (int mode : {0, 1}) {
        TPrParskatsTabula8 t7;
        t7.StudLaiks = mode;
        const kv::report::LayoutResult r7 = t7.layout();
        ASSERT_TRUE(r7.ok());
        ASSERT_EQ(r7.document.pageCount(), 1);
        const kv::report::Page& p = r7.document.pages[0];
        EXPECT_NE(p.find("7. Augstskolas personāls pārskata gada 1.oktobrī"), nullptr);
        for (const char* head : {"Rindas kods", "Rādītāja nosaukums", "Pavisam", "tai skaitā sievietes", "B", "1", "2"})
            EXPECT_NE(p.find(QString::fromUtf8(head)), nullptr) << head;
        // Two value cells per row start at 139 or beyond; the floor-space page below has one, from
        // 169.
        const QList<GridRow> rows = gridRows(p, 139);
        QStringList codes;
        for (const GridRow& r : rows)
            codes << r.code;
        EXPECT_EQ(codes, staffCodes);
        // An unknown code gives an empty row, which fails the caption check below. The codes used
        // for the indents are all among those cases.
        const auto row = [&rows](const QString& code) {
            for (const GridRow& r : rows)
                if (r.code == code)
                    return r;
            return GridRow{};
        };
        const struct {
            const char* code;
            const char* caption;
            bool bold;
        } cases[] = {
            {"7100", "Augstskolas personāls pamatdarbā \n", true},
            {"7110", "akadēmiskais personāls", true},
            {"7111", "profesori", false},
            {"7120", "vispārējais personāls (ar algas nodokļu grāmatiņām)", true},
            {"7121", "tai skaitā augstkolas rektors/ koledžas direktors", false},
            {"7301", "mazāk kā 0.25 slodzes", false},
            {"7710", "65 gadi un vairāk", false},
            {"7200", "No akadēmiskā personāla personas ar zinātnisko grādu", false},
        };
        for (const auto& c : cases) {
            const GridRow r = row(c.code);
            EXPECT_EQ(r.caption, QString::fromUtf8(c.caption)) << c.code;
            EXPECT_EQ(r.bold, c.bold) << c.code;
            EXPECT_EQ(r.values, (QStringList{"", ""})) << c.code; // "Pavisam" and women, for the hand
        }
        EXPECT_NE(p.find("tai skaitā"), nullptr); // before the bold part of 7110
        // indents: the academic staff under 7110, the loads and ages one step in
        EXPECT_LT(row("7200").captionLeft, row("7301").captionLeft);
        // Together the checks fix three steps: 7301, then 7110 level with 7120, then 7111 level
        // with 7121.
        EXPECT_LT(row("7301").captionLeft, row("7110").captionLeft);
        EXPECT_EQ(row("7110").captionLeft, row("7120").captionLeft);
        EXPECT_LT(row("7110").captionLeft, row("7111").captionLeft);
        EXPECT_EQ(row("7111").captionLeft, row("7121").captionLeft);
        EXPECT_EQ(namedTexts(r7.document, "FormFooter"), QStringList{"1-augstskola, koledža 2026"});

        TPrParskatsTabula9 t8;
        t8.StudLaiks = mode;
        const kv::report::LayoutResult r8 = t8.layout();
        ASSERT_TRUE(r8.ok());
        // value() returns a copy of the page, which the const reference keeps alive until the end
        // of the loop pass.
        const kv::report::Page& q = r8.document.pages.value(0);
        EXPECT_NE(q.find("8. Telpu platība"), nullptr);
        EXPECT_NE(q.find("Platība m2"), nullptr);
        const QList<GridRow> space = gridRows(q, 169);
        QStringList spaceCodes, captions;
        for (const GridRow& r : space) {
            spaceCodes << r.code;
            captions << r.caption;
            EXPECT_EQ(r.values, QStringList{""}) << r.code.toStdString();
            EXPECT_EQ(r.bold, r.code == "800") << r.code.toStdString();
        }
        EXPECT_EQ(spaceCodes, (QStringList{"800", "801", "802", "803", "804", "805", "810"}));
        EXPECT_EQ(captions, (QStringList{"Kopējā platība:", "Tai skaitā: studiju un zinātniskā darba telpu platība",
                                         "sporta un atpūtas telpu platība", "saimnieciskās darbības telpu platība",
                                         "dienesta viesnīcu platība", "pārējo telpu platība",
                                         "No kopējās platības - citiem lietotājiem iznomāto telpu platība"}));
        // The caption of 801 contains its lead words instead of having them in a separate item, so
        // it begins further left than 802.
        EXPECT_LT(space[1].captionLeft, space[2].captionLeft);
        EXPECT_TRUE(q.textList().join(' ').contains("Printed : "));
        EXPECT_EQ(namedTexts(r8.document, "FormFooter"), QStringList{"1-augstskola, koledža 2026"});
    }
}
