#include "StateFixture.h"

#include "platform/report/Printout.h"
#include "statereports/AgeTables.h"
#include "statereports/OtherTables.h"
#include "statereports/ProgrammeTables.h"
#include "statereports/StatPages.h"

using namespace kv::statereports;
using namespace kv::statereports::test;

namespace {

// Three admissions around 1 October 2025: every table of the form that
// counts admitted students puts each into the same report year.
class AdmissionWindowTest : public StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        const int jurmala = insertInto("N_RAJONS", {{"GNOS", "Jūrmala"}, {"STAT_2400_1", "13002"}});
        const auto admitted = [&](const char* name, const QDate& day) {
            student(name, {{"ISSTUDPROGR", progA}, {"IMATRIK_NR", "I-1"}, {"IMATRIK_DAT", day}, {"KURSS", 1},
                           {"DZIM_DAT", QDate(2005, 5, 5)}, {"ISRAJONS", jurmala}, {"IEPR_IZGLIT", 0},
                           {"STUDIJU_FINANSEJUMS", 0}});
        };
        admitted("Sep30", QDate(2025, 9, 30));
        admitted("Oct1", QDate(2025, 10, 1));
        admitted("Oct2", QDate(2025, 10, 2));
    }

    // The admitted count of each admission table for a report year:
    // tables 1 (column 1), 2 (both pages), 4 and 13.
    static QList<qint64> admittedIn(int year)
    {
        return committed([year](kv::db::Transaction& tr) {
            const ResidenceTable t13 = AdmittedByResidence(tr, 0, year);
            return QList<qint64>{StudentsByProgramme(tr, 0, year).total.value(0),
                                 AdmittedByProgramme(tr, 0, year).total.value(0),
                                 AdmittedByPreviousEducation(tr, 0, year).total.value(0),
                                 AgeCounts(tr, AgeSelection::Admitted, 0, year, false).totals.value(0), t13.total,
                                 t13.regions[1]};
        });
    }
};

} // namespace

TEST_F(AdmissionWindowTest, OneWindowForEveryAdmissionTable)
{
    //                 t1 t2 t2p2 t4 t13 13002
    // 30 September and 1 October 2025 belong to report year 2025, 2 October to 2026
    EXPECT_EQ(admittedIn(2025), (QList<qint64>{2, 2, 2, 2, 2, 2}));
    EXPECT_EQ(admittedIn(2026), (QList<qint64>{1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(admittedIn(2024), (QList<qint64>{0, 0, 0, 0, 0, 0}));
}

TEST_F(AdmissionWindowTest, HeadingsStateThePeriodCounted)
{
    // today is 13 December 2026: report year 2026
    TPrParskatsTabula1 t1;
    const kv::report::LayoutResult r1 = t1.layout();
    ASSERT_TRUE(r1.ok());
    EXPECT_EQ(namedTexts(r1.document, "Imatrikuleti"), QStringList{"Imatrikulēti (uzņemti) (02.10.2025. - 01.10.2026.)"});
    EXPECT_EQ(namedTexts(r1.document, "Total1").value(0), "1 ");

    TPrParskatsTabula3 t2;
    t2.Gads = 2025;
    const kv::report::LayoutResult r2 = t2.layout();
    ASSERT_TRUE(r2.ok());
    EXPECT_EQ(namedTexts(r2.document, "Virsraksts"),
              QStringList{"2.Imatrikulācijas(uzņemšanas) rezultāti (02.10.2024.-01.10.2025.)"});
    EXPECT_EQ(namedTexts(r2.document, "Total1").value(0), "2 ");

    TPrParskatsTabula4 t2p2;
    t2p2.Gads = 2026;
    const kv::report::LayoutResult r3 = t2p2.layout();
    ASSERT_TRUE(r3.ok());
    EXPECT_EQ(namedTexts(r3.document, "Virsraksts"),
              QStringList{"2.Imatrikulācijas(uzņemšanas) rezultāti (02.10.2025.-01.10.2026.) (turpinājums)"});
    EXPECT_EQ(namedTexts(r3.document, "Total1").value(0), "1 ");

    TPrParskatsTabula14 t13;
    t13.Gads = 2025;
    const kv::report::LayoutResult r4 = t13.layout();
    ASSERT_TRUE(r4.ok());
    EXPECT_EQ(namedTexts(r4.document, "SKAITS"), QStringList{"2"});
    EXPECT_EQ(namedTexts(r4.document, "STAT_17002"), QStringList{"2"});

    // the graduates' title states their leaving window
    EXPECT_EQ(GraduatesByProgrammeTitle(2026), "3. Grādu vai kvalifikāciju ieguvušie (01.09.2025.- 31.08.2026.)");
}
