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
    // today is 13 December 2026: table 1 counts report year 2026, the
    // others the year the window gives them
    TPrParskatsTabula1 t1;
    TPrParskatsTabula3 t2;
    TPrParskatsTabula4 t2p2;
    const struct {
        StatPage* page;
        int year;
        const char* heading;
        QString headingText;
        const char* total;
    } cases[] = {
        {&t1, 0, "Imatrikuleti", "Imatrikulēti (uzņemti) (02.10.2025. - 01.10.2026.)", "1 "},
        {&t2, 2025, "Virsraksts", "2.Imatrikulācijas(uzņemšanas) rezultāti (02.10.2024.-01.10.2025.)", "2 "},
        {&t2p2, 2026, "Virsraksts", "2.Imatrikulācijas(uzņemšanas) rezultāti (02.10.2025.-01.10.2026.) (turpinājums)", "1 "},
    };
    for (const auto& c : cases) {
        c.page->Gads = c.year;
        const kv::report::LayoutResult r = c.page->layout();
        ASSERT_TRUE(r.ok()) << c.heading;
        EXPECT_EQ(namedTexts(r.document, c.heading), QStringList{c.headingText});
        EXPECT_EQ(namedTexts(r.document, "Total1").value(0), c.total) << c.headingText.toStdString();
    }

    TPrParskatsTabula14 t13;
    t13.Gads = 2025;
    const kv::report::LayoutResult r13 = t13.layout();
    ASSERT_TRUE(r13.ok());
    EXPECT_EQ(namedTexts(r13.document, "SKAITS"), QStringList{"2"});
    EXPECT_EQ(namedTexts(r13.document, "STAT_17002"), QStringList{"2"});

    // the graduates' title states their leaving window
    EXPECT_EQ(GraduatesByProgrammeTitle(2026), "3. Grādu vai kvalifikāciju ieguvušie (01.09.2025.- 31.08.2026.)");
}
