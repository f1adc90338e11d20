/*
 * Checks that seeding the order kinds fills an empty table with the expected 32 rows and links old
 * order headers to them, and that a table with rows is left as it is. The seeding is called
 * directly in the first tests. The last one goes through the registry and the whole start-up work,
 * to show that a later failure undoes the seeding as well and that the work can then be run again.
 */
#include "core/Registry.h"
#include "affairs/OrderKinds.h"
#include "affairs/RegisterAffairs.h"
#include "core/Startup.h"
#include "core/Session.h"
#include "platform/db/Query.h"
#include "support/TestSupport.h"

using namespace kv::affairs;
using kv::test::DbTest;

class OrderKinds : public DbTest {};

namespace {

// What a new database must hold, written out here rather than read from the
// seeder's own table, so a kind or flag lost there shows.
struct ExpectedKind {
    int isn;
    const char* name;
    QStringList flags;
};

// The order matters twice: it is compared with the seeder's own column list, and the flags read
// from a row are collected in this order, so the flags of each expected kind must be listed in it
// too.
const QStringList kFlagColumns = {"MAINA_DATUMS", "MAINA_UZVARDS", "MAINA_PROGR", "MAINA_KURSS", "MAINA_GRUPA",
                                  "IMATRIKULACIJA", "EXMATRIKULACIJA", "AKADEMATVALIN_UZ", "AKADEMATVALIN_NO",
                                  "PROGRAMMASMAINA"};

// Row i of the sorted table is compared with entry i, so the entries must stay in key order. The
// double blank in the name of kind 28 is part of the expected text.
const ExpectedKind kExpectedKinds[] = {
    {1, "Rīkojums par imatrikulāciju", {"IMATRIKULACIJA"}},
    {2, "Rīkojums par eksmatrikulāciju", {"EXMATRIKULACIJA"}},
    {3, "Rīkojums par akadēmiskā atvaļinājuma piešķiršanu", {"MAINA_DATUMS", "AKADEMATVALIN_UZ"}},
    {4, "Rīkojums par atjaunošanos pēc akadēmiskā atvaļinājuma", {"AKADEMATVALIN_NO"}},
    {5, "Rīkojums par pielaišanu pie Valsts Eksāmeniem", {}},
    {6, "Rīkojums par atjaunošanu uz Valsts Eksāmeniem", {}},
    {7, "Rīkojums par uzvārda maiņu", {"MAINA_UZVARDS"}},
    {8, "Rīkojums par programmas maiņu", {"MAINA_PROGR", "PROGRAMMASMAINA"}},
    {9, "Rīkojums par pārcelšanu nākošajā kursā", {"MAINA_KURSS"}},
    {10, "Rīkojums par dienesta viesnīcas piešķiršanu", {}},
    {11, "Rīkojums par transporta kompensācijas piešķiršanu", {}},
    {12, "Rīkojums par stipendijas piešķiršanu", {}},
    {13, "Rīkojums par semestra pagarināšanu sakarā ar akad. parādiem", {}},
    {14, "Rīkojums par diploma izsniegšanu", {}},
    {15, "Rīkojums par pabalsta piešķiršanu", {}},
    {16, "Rīkojums par grupas maiņu", {"MAINA_GRUPA"}},
    {17, "Rīkojums par studiju maksu", {}},
    {18, "Rīkojums par skolas kredītu", {}},
    {19, "Rīkojums par sesijas kārtošanu", {}},
    {20, "Rīkojums par pirmsdiploma praksi", {}},
    {21, "Rīkojums par mācību praksi", {}},
    {22, "Rīkojums par valsts finansētajām studiju vietām", {}},
    {23, "Rīkojums par individuālo grafiku", {}},
    {24, "Rīkojums par studijām partneraugstskolā", {}},
    {25, "Rīkojums par pārbaudījumu kārtošanu", {}},
    {26, "Rīkojums par sesijas pagarinājumu", {}},
    {27, "Rīkojums par recenzenta apstiprināšanu", {}},
    {28, "Rīkojums par diplomdarba/ diplomprojekta tēmu un  diplomdarba/ diplomprojekta vadītāja apstiprināšanu", {}},
    {29, "Rīkojums par recenzenta maiņu", {}},
    {30, "Rīkojums par diplomdarba/ diplomprojekta tēmas maiņu", {}},
    {31, "Rīkojums par diplomdarba/ diplomprojekta vadītāja maiņu", {}},
    {32, "Rīkojums par pārcelšanu nākamā semestrī", {}},
};

} // namespace

// Covers the rows, their flags, the links from old headers and the next free key in one run on a
// fresh table.
TEST_F(OrderKinds, EmptyTableGetsTheThirtyTwoKindsWithTheirFlags)
{
    // The headers must exist before the seeding, since it is the seeding that links them. One
    // carries the old number 7, the other has none and must stay unlinked.
    exec("INSERT INTO O_PAVELE_HD (ISN, PAVELES_VEIDS) VALUES (100, 7)");
    exec("INSERT INTO O_PAVELE_HD (ISN) VALUES (101)");
    committed([](kv::db::Transaction& tr) { SeedOrderKinds(tr); });
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_PAVELES").toInt(), 32);
    // With the count of 32 and unique keys, a range of 1 to 32 leaves no room for a gap.
    EXPECT_EQ(scalar("SELECT MIN(ISN) || '-' || MAX(ISN) FROM N_PAVELES").toString(), "1-32");
    const kv::db::RowSet rows = kv::db::Query::select(kv::core::MainFormDati().STUDENTS_DB_TRAN,
                                                      "SELECT * FROM N_PAVELES ORDER BY ISN");
    // An assertion, not an expectation, because the loop below indexes kExpectedKinds by row and
    // would run past its end if there were more rows.
    ASSERT_EQ(rows.size(), int(std::size(kExpectedKinds)));
    QStringList seededColumns;
    for (const char* c : SeededFlagColumns())
        seededColumns << QLatin1String(c);
    EXPECT_EQ(seededColumns, kFlagColumns);
    for (int i = 0; i < rows.size(); ++i) {
        const ExpectedKind& k = kExpectedKinds[i];
        EXPECT_EQ(rows.value(i, "ISN").toInt(), k.isn);
        EXPECT_EQ(rows.value(i, "GNOS").toString(), QString::fromUtf8(k.name));
        QStringList set;
        for (const QString& c : kFlagColumns) {
            const QString v = rows.value(i, c).toString();
            // A flag column left NULL fails here, where otherwise it would pass for a flag that is
            // not set.
            ASSERT_TRUE(v == "T" || v == "F") << c.toStdString();
            if (v == "T")
                set << c;
        }
        EXPECT_EQ(set, k.flags) << k.isn;
    }
    // Rows count from 0, so row 2 is kind 3, row 7 is kind 8 and row 27 is kind 28.
    EXPECT_EQ(rows.value(2, "MAINA_DATUMS").toString(), "T");
    EXPECT_EQ(rows.value(2, "AKADEMATVALIN_UZ").toString(), "T");
    EXPECT_EQ(rows.value(7, "PROGRAMMASMAINA").toString(), "T");
    EXPECT_TRUE(rows.value(27, "GNOS").toString().contains("un  diplomdarba"));
    EXPECT_FALSE(rows.value(26, "MAINA_DIPL_TEMA").isValid()); // not given: the database's default
    // old headers linked to the kind of their old number
    EXPECT_EQ(scalar("SELECT ISPAVELE FROM O_PAVELE_HD WHERE ISN = 100").toInt(), 7);
    EXPECT_FALSE(scalar("SELECT ISPAVELE FROM O_PAVELE_HD WHERE ISN = 101").isValid());
    // a kind added later follows on from the seeded keys
    EXPECT_EQ(kv::test::DbTest::insertRow("INSERT INTO N_PAVELES (GNOS) VALUES ('Jauns') RETURNING ISN"), 33);
}

// A single row of the user's own is enough to stop the seeding. It runs twice to show that
// repeating it adds nothing, and the header with old number 7 stays unlinked although its number
// would match a seeded kind.
TEST_F(OrderKinds, TableWithRowsIsLeftAlone)
{
    exec("INSERT INTO N_PAVELES (GNOS) VALUES ('Savs')");
    exec("INSERT INTO O_PAVELE_HD (ISN, PAVELES_VEIDS) VALUES (100, 7)");
    committed([](kv::db::Transaction& tr) { SeedOrderKinds(tr); });
    committed([](kv::db::Transaction& tr) { SeedOrderKinds(tr); });
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_PAVELES").toInt(), 1);
    EXPECT_FALSE(scalar("SELECT ISPAVELE FROM O_PAVELE_HD WHERE ISN = 100").isValid());
}

// The start-up work as the program composes it: the order kinds' seeding is a
// registered step inside the one unit of start-up work.
class StartupComposition : public DbTest {};

// The seeding succeeds first and a later step then fails, so the empty tables show that all of it
// was rolled back and not merely never begun.
TEST_F(StartupComposition, AFailureAfterTheSeedingLeavesNothingAndARetryCompletes)
{
    // The registry is shared by the whole process. It is cleared first so that only the affairs
    // steps are registered, and again at the end so that they do not reach other tests.
    kv::core::Registry::instance().clear();
    RegisterAffairs(kv::core::Registry::instance());
    // the semester migration (after the registered steps) cannot write its placeholder
    exec("ALTER TABLE N_SEMESTRI ADD MUST_HAVE INTEGER NOT NULL");
    EXPECT_THROW(kv::core::RunStartupWork(), kv::db::DbError);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_PAVELES").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_ISI").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_TELPA").toInt(), 0);

    // With the obstacle gone the same call must complete. Exactly 32 kinds and one row in each of
    // the other tables show that nothing of the failed run was kept or doubled.
    exec("ALTER TABLE N_SEMESTRI DROP MUST_HAVE");
    kv::core::RunStartupWork();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_PAVELES").toInt(), 32);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_ISI").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_SEMESTRI").toInt(), 1);
    kv::core::Registry::instance().clear();
}
