#include "StateFixture.h"

#include "statereports/OtherTables.h"
#include "statereports/StatPages.h"

using namespace kv::statereports;
using namespace kv::statereports::test;

namespace {

using Cells = QVector<qint64>;

class OtherTables : public StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        const int riga = insertInto("N_RAJONS", {{"GNOS", "Rīga"}, {"STAT_2400_1", "13001"}});
        const int jurmala = insertInto("N_RAJONS", {{"GNOS", "Jūrmala"}, {"STAT_2400_1", "13002"}});
        const int noCode = insertInto("N_RAJONS", {{"GNOS", "Bez koda"}});
        const int odd = insertInto("N_RAJONS", {{"GNOS", "Cits kods"}, {"STAT_2400_1", "99999"}});
        const auto admitted = [](const char* name, int prog, const QDate& day, QVariantMap more) {
            more.insert("ISSTUDPROGR", prog);
            more.insert("IMATRIK_NR", "I-1");
            more.insert("IMATRIK_DAT", day);
            return student(name, more);
        };
        admitted("FirstDay", progA, QDate(2025, 10, 1), {{"ISRAJONS", riga}, {"KOPMITNE", "1"}});
        admitted("LastDay", progA, QDate(2026, 9, 30), {{"ISRAJONS", jurmala}, {"APMAC_VALODA", "Krievu"}});
        admitted("NextYear", progA, QDate(2026, 10, 1), {{"ISRAJONS", riga}});
        admitted("NoDistrict", progB, QDate(2026, 1, 1), {{"APMAC_VALODA", "Angļu"}});
        admitted("NoCode", progB, QDate(2026, 1, 1), {{"ISRAJONS", noCode}, {"APMAC_VALODA", "Vācu"}});
        admitted("OddCode", progB, QDate(2026, 1, 1), {{"ISRAJONS", odd}, {"APMAC_VALODA", ""}});
        admitted("Abroad42", progC, QDate(2026, 2, 1), {{"ISRAJONS", riga}, {"ARZEMNIEKS", "1"}});
        admitted("Abroad49", progF, QDate(2026, 2, 1), {{"ARZEMNIEKS", "1"}});
        // mobile students by their country of previous education
        student("Lt1", {{"ISSTUDPROGR", progA}, {"ARZEMNIEKS", "1"}, {"DZIMUMS", 1}, {"IEPR_VALSTS", "Lietuva"},
                        {"PILSONIBA", "LT"}, {"IMATRIK_NR", "I-2"}});
        student("Lt2", {{"ISSTUDPROGR", progC}, {"ARZEMNIEKS", "1"}, {"IEPR_VALSTS", "Lietuva"}, {"PILSONIBA", "BY"},
                        {"IMATRIK_NR", "I-3"}});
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
    const ResidenceTable t = committed([](kv::db::Transaction& tr) { return AdmittedByResidence(tr, 0, 2026); });
    EXPECT_EQ(t.total, 7);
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
    EXPECT_EQ(s[0].cells, (Cells{2, 0, 0, 0, 1, 0, 1, 0, 0, 0}));
    EXPECT_EQ(s[1].country, QStringLiteral("Igaunija"));
    EXPECT_EQ(s[1].cells, (Cells{1, 0, 0, 0, 0, 0, 0, 0, 0, 0})); // not matriculated: column 1 only
    EXPECT_EQ(s[2].country, QStringLiteral("Lietuva"));             // once, whatever the citizenships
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
    EXPECT_EQ(d.all, 11);
    EXPECT_EQ(d.latvian, 7); // no language counts as Latvian; an empty one in no language row
    EXPECT_EQ(d.russian, 1);
    EXPECT_EQ(d.english, 1);
    EXPECT_EQ(d.other, 1);
    const DormitoryAndLanguage none = committed([](kv::db::Transaction& tr) { return DormitoryAndLanguageCounts(tr, 1); });
    EXPECT_EQ(none.all, 0);
}

TEST_F(OtherTables, PagesLaidOut)
{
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

    // the staff and floor-space grids read nothing and print with any study mode
    for (int mode : {0, 1}) {
        TPrParskatsTabula8 t7;
        t7.StudLaiks = mode;
        const kv::report::LayoutResult r7 = t7.layout();
        ASSERT_TRUE(r7.ok());
        EXPECT_EQ(namedTexts(r7.document, "FormFooter"), QStringList{"1-augstskola, koledža 2026"});
        TPrParskatsTabula9 t8;
        t8.StudLaiks = mode;
        ASSERT_TRUE(t8.layout().ok());
    }
}
