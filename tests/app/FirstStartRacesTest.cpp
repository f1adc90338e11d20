// Two workstations making the first login and the first start of one
// database at the same moment: the other workstation (a second connection)
// has made its rows and commits once this one, making the same, has come
// to them. Both get in and every row exists once. Each case runs on the
// embedded engine (two connections in one process) and on the test
// Firebird server.
#include "app/Registration.h"
#include "core/Login.h"
#include "core/Registry.h"
#include "core/Session.h"
#include "core/Startup.h"
#include "platform/db/Query.h"
#include "platform/settings/Settings.h"
#include "support/HeldRows.h"
#include "support/TestSupport.h"

#include <functional>

using kv::test::DbTest;

namespace {

class FirstStart : public DbTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        onServer = GetParam();
        DbTest::SetUp();
        if (IsSkipped())
            return;
        kv::core::Registry::instance().clear();
        kv::app::RegisterSubsystems();
        other.open(databasePath(), connectionOptions());
    }
    void TearDown() override
    {
        kv::core::Registry::instance().clear();
        try {
            other.close();
        } catch (...) {
        }
        DbTest::TearDown();
    }

    // The other workstation does `theirs` and holds it uncommitted while this
    // one runs `mine`; it commits once this one has met its rows (the two
    // meet where both insert the same key: this one's insert is refused).
    void atOnce(const std::function<void(kv::db::Transaction&)>& theirs, const std::function<void()>& mine)
    {
        kv::db::UnitOfWork unit(other);
        theirs(unit.transaction());
        kv::test::HeldRowsWatch watch = kv::test::HeldRowsWatch::WriteUndone(other);
        EXPECT_TRUE(kv::test::ReleaseWhenMet(watch, [&] { unit.commit(); }, mine));
    }

    static void expectEachRowOnce(int semesters)
    {
        const struct {
            const char* table;
            int rows;
        } expected[] = {
            {"N_ISI", 1},        {"N_PASNIEDZEJS", 1}, {"N_STUDENTS", 1}, {"N_TEMA", 1},
            {"N_STUDPROGR", 1},  {"N_STUDKURSS", 1},   {"N_RAJONS", 1},   {"N_USERGROUP", 1},
            {"N_TELPA", 1},      {"N_PRECE", 1},       {"N_PAVELES", 32}, {"N_SEMESTRI", semesters},
        };
        for (const auto& e : expected)
            EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(e.table))).toInt(), e.rows)
                << e.table;
    }

    kv::db::Connection other;
};

INSTANTIATE_TEST_SUITE_P(Db, FirstStart, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Server" : "Embedded"; });

} // namespace

TEST_P(FirstStart, TwoFirstLoginsAtOnceBothGetInAsTheOneAdministrator)
{
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM N_USER").toInt(), 0);
    kv::settings::kolvara()->setValue("Bazes/Test", databasePath());
    const kv::db::ConnectionOptions o = connectionOptions();
    ASSERT_TRUE(kv::settings::saveDatabaseCredentials({o.user, o.password, o.role}));
    kv::core::LoginModel login;
    login.load();

    int theirAdministrator = 0;
    kv::core::LoginModel::Result mine;
    atOnce([&](kv::db::Transaction& tr) { theirAdministrator = kv::core::TakeOrMakeFirstAdministrator(tr).isn; },
           [&] { mine = login.confirm(0, "ADMIN", ""); });

    ASSERT_TRUE(mine.ok) << mine.message.toStdString();
    ASSERT_GT(theirAdministrator, 0);
    EXPECT_EQ(kv::core::MainFormDati().UserIsn, theirAdministrator);
    EXPECT_EQ(kv::core::MainFormDati().UserName, "ADMIN");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_USER").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM O_LOGON WHERE ISUSER = :U", {{"U", theirAdministrator}}).toInt(), 1);
    for (const char* table : {"N_PASNIEDZEJS", "N_STUDPROGR", "N_STUDKURSS", "N_RAJONS", "N_STUDENTS", "N_TEMA",
                              "N_USERGROUP", "N_TELPA", "N_PRECE"})
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt(), 1) << table;
}

TEST_P(FirstStart, TwoFirstStartsAtOnceMakeEachRowOnce)
{
    atOnce([](kv::db::Transaction& tr) { kv::core::StartupWork(tr); }, [] { kv::core::RunStartupWork(); });
    expectEachRowOnce(1);
    EXPECT_EQ(scalar("SELECT ISN FROM N_ISI").toInt(), 10);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_SEMESTRI WHERE ISN = 1").toInt(), 1);
}

TEST_P(FirstStart, TwoStartsAtOnceMoveTheSemesterListOnce)
{
    // a database of the old program with everything but the semester rows:
    // its semesters only as the settings' text list
    exec("INSERT INTO N_ISI (ISN, SEMESTRI) VALUES (10, :S)",
         {{"S", "2025/2026|1|01.09.2025|31.01.2026\n2025/2026|2|01.02.2026|30.06.2026\n"}});
    exec("INSERT INTO N_STUDPROGR (ISN, GNOS, KLASIFNOS) VALUES (1, 'Nav noteikts', 'Nav noteikts')");
    exec("INSERT INTO N_TELPA (ISN, GNOS) VALUES (1, 'Nav noteikts')");
    exec("INSERT INTO N_PRECE (ISN, GNOS) VALUES (1, 'Nav noteikts')");
    exec("INSERT INTO N_PAVELES (ISN, GNOS) VALUES (1, 'Imatrikulācija')");
    atOnce([](kv::db::Transaction& tr) { kv::core::StartupWork(tr); }, [] { kv::core::RunStartupWork(); });
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_SEMESTRI WHERE MACIBU_GADS = '2025/2026'").toInt(), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_SEMESTRI").toInt(), 3);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_ISI").toInt(), 1);
}
