#include "affairs/OrderKinds.h"
#include "affairs/RegisterAffairs.h"
#include "core/Startup.h"
#include "core/Session.h"
#include "platform/db/Query.h"
#include "support/TestSupport.h"

using namespace kv::affairs;
using kv::test::DbTest;

class OrderKinds : public DbTest {};

TEST_F(OrderKinds, EmptyTableGetsTheThirtyTwoKindsWithTheirFlags)
{
    exec("INSERT INTO O_PAVELE_HD (ISN, PAVELES_VEIDS) VALUES (100, 7)");
    exec("INSERT INTO O_PAVELE_HD (ISN) VALUES (101)");
    committed([](kv::db::Transaction& tr) { SeedOrderKinds(tr); });
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_PAVELES").toInt(), 32);
    EXPECT_EQ(scalar("SELECT MIN(ISN) || '-' || MAX(ISN) FROM N_PAVELES").toString(), "1-32");
    const kv::db::RowSet rows = kv::db::Query::select(kv::core::MainFormDati().STUDENTS_DB_TRAN,
                                                      "SELECT * FROM N_PAVELES ORDER BY ISN");
    for (int i = 0; i < rows.size(); ++i) {
        const DefaultOrderKind& k = DefaultOrderKinds()[i];
        EXPECT_EQ(rows.value(i, "ISN").toInt(), k.isn);
        EXPECT_EQ(rows.value(i, "GNOS").toString(), k.name);
        QStringList set;
        for (const char* c : SeededFlagColumns()) {
            const QString v = rows.value(i, QLatin1String(c)).toString();
            ASSERT_TRUE(v == "T" || v == "F") << c;
            if (v == "T")
                set << QLatin1String(c);
        }
        EXPECT_EQ(set, k.flags) << k.isn;
    }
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

TEST_F(StartupComposition, AFailureAfterTheSeedingLeavesNothingAndARetryCompletes)
{
    RegisterAffairs();
    // the semester migration (after the registered steps) cannot write its placeholder
    exec("ALTER TABLE N_SEMESTRI ADD MUST_HAVE INTEGER NOT NULL");
    EXPECT_THROW(kv::core::RunStartupWork(), kv::db::DbError);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_PAVELES").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_ISI").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_TELPA").toInt(), 0);

    exec("ALTER TABLE N_SEMESTRI DROP MUST_HAVE");
    kv::core::RunStartupWork();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_PAVELES").toInt(), 32);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_ISI").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_SEMESTRI").toInt(), 1);
}
