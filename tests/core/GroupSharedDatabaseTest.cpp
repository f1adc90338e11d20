// A local database shared by the clerks of one group (the file of one of
// them, readable and writable by the group, in a folder of the group), each
// clerk an ordinary user of the computer running the program itself.
#include "ProgramRun.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "support/OtherUser.h"
#include "support/QStringPrinting.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <optional>

#include <sys/stat.h>

namespace {

using kv::test::Account;
using kv::test::account;
using kv::test::chownAll;
using kv::test::FileOwner;
using kv::test::ownerOf;

class GroupSharedDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::getuid() != 0)
            GTEST_SKIP() << "acting as other users of the computer needs root";
        // three users of one group (their primary group, as the user
        // database gives it) and one outside it
        owner = account("nobody");
        clerk = account("sync");
        secondClerk = account("_apt");
        outsider = account("bin");
        if (!owner || !clerk || !secondClerk || !outsider || clerk->gid != owner->gid || secondClerk->gid != owner->gid
            || outsider->gid == owner->gid)
            GTEST_SKIP() << "the users nobody, sync and _apt of one group and bin of another are not there";
        ASSERT_TRUE(m_dir.isValid());
        // others may pass through the test's folder to theirs
        ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0711), 0);
        college = m_dir.filePath(QStringLiteral("koledza"));
        ASSERT_TRUE(QDir().mkpath(college));
        ASSERT_TRUE(chownAll(college, owner->uid, owner->gid));
        ASSERT_EQ(::chmod(QFile::encodeName(college).constData(), 02770), 0);
        database = college + QStringLiteral("/STUDENTS.FDB");
    }

    // The database as an older program left it (the workstation-role
    // migration not yet in), owned as given, readable and writable by the
    // group.
    void placeOlderDatabase(const Account& by)
    {
        QFile::remove(database);
        ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), database));
        {
            kv::db::Connection c;
            c.open(database);
            kv::db::UnitOfWork unit(c);
            kv::db::Query::execute(unit.transaction(), QStringLiteral("DELETE FROM KV_SCHEMA_VERSION WHERE NR = 600"));
            kv::db::Query::execute(unit.transaction(), QStringLiteral("DROP ROLE KOLVARA_DARBS"));
            unit.commit();
            c.close();
        }
        ASSERT_TRUE(chownAll(database, by.uid, owner->gid));
        ASSERT_EQ(::chmod(QFile::encodeName(database).constData(), 0660), 0);
    }

    bool upgraded()
    {
        kv::db::Connection c;
        c.open(database);
        kv::db::Transaction tr(c, kv::db::Transaction::Access::ReadOnly);
        return kv::db::Query::scalar(tr, QStringLiteral("SELECT COUNT(*) FROM KV_SCHEMA_VERSION WHERE NR = 600")).toInt() == 1;
    }

    using Run = kv::test::RunResult;

    // `kolvara --upgrade-database` run by `who` alone, the group of the
    // college among its groups.
    Run upgradeAs(const Account& who)
    {
        return kv::test::runAs(who, owner->gid, m_dir.path(), kv::test::buildPath(QStringLiteral(KV_PROGRAM)),
                               {QStringLiteral("--upgrade-database"), database});
    }

    // The login's confirmation (kv_login_probe) by `who`, as ADMIN.
    Run loginAs(const Account& who)
    {
        return kv::test::runAs(who, owner->gid, m_dir.path(), kv::test::buildPath(QStringLiteral(KV_LOGIN_PROBE)),
                               {database, QStringLiteral("ADMIN")});
    }

    std::optional<Account> owner, clerk, secondClerk, outsider;
    QString college;
    QString database;

private:
    QTemporaryDir m_dir;
};

} // namespace

// A clerk of the group upgrades the database that another clerk of the group
// owns (what the login does after a newer program is installed); everybody
// of the group, its former owner among them, then still opens it, and the
// next upgrade is done by yet another clerk.
TEST_F(GroupSharedDatabase, AClerkOfTheGroupUpgradesItAndTheGroupKeepsItsAccess)
{
    placeOlderDatabase(*owner);
    const Run first = upgradeAs(*clerk);
    ASSERT_EQ(first.exitCode, 0) << first.said.toStdString();
    EXPECT_TRUE(upgraded());
    EXPECT_EQ(ownerOf(database), (FileOwner{clerk->uid, owner->gid, 0660}));
    for (const Account& who : {*owner, *secondClerk}) {
        const Run again = upgradeAs(who);
        EXPECT_EQ(again.exitCode, 0) << who.name.toStdString() << ": " << again.said.toStdString();
        EXPECT_TRUE(again.said.contains(QStringLiteral("Pievienotas 0 izmaiņas."))) << who.name.toStdString() << ": " << again.said.toStdString();
    }
    EXPECT_EQ(kv::test::workNamesBeside(database), QStringList());

    // the next newer program: upgraded by the second clerk, from the first
    placeOlderDatabase(*clerk);
    const Run second = upgradeAs(*secondClerk);
    ASSERT_EQ(second.exitCode, 0) << second.said.toStdString();
    EXPECT_TRUE(upgraded());
    EXPECT_EQ(ownerOf(database), (FileOwner{secondClerk->uid, owner->gid, 0660}));
    const Run byFirst = upgradeAs(*clerk);
    EXPECT_EQ(byFirst.exitCode, 0) << byFirst.said.toStdString();
}

// A file whose owner is not of the group is not taken from that owner: the
// clerk is told in Latvian who may upgrade it, and nothing changes.
TEST_F(GroupSharedDatabase, AFileOfSomebodyOutsideTheGroupIsLeftToItsOwner)
{
    placeOlderDatabase(*outsider);
    const FileOwner before = ownerOf(database);
    const Run r = upgradeAs(*clerk);
    EXPECT_EQ(r.exitCode, 1) << r.said.toStdString();
    EXPECT_TRUE(r.said.contains(QStringLiteral("Šīs datu bāzes struktūru var atjaunot tikai tās faila īpašnieks (bin) "
                                               "vai administrators: ") + database)) << r.said.toStdString();
    EXPECT_FALSE(r.said.contains(QStringLiteral("Operation not permitted"))) << r.said.toStdString();
    EXPECT_EQ(ownerOf(database), before);
    EXPECT_FALSE(upgraded());
    EXPECT_EQ(kv::test::workNamesBeside(database), QStringList());
}

// A file of another clerk of the group that the group may only read (0644):
// the engine opens a database for writing only, so a clerk of the group can
// open it neither at the login nor with the command. Each says in Latvian
// that the clerk may not write the file and who owns it, the engine's words
// after that; nothing changes.
TEST_F(GroupSharedDatabase, AFileTheGroupMayOnlyReadNamesItsOwner)
{
    placeOlderDatabase(*owner);
    ASSERT_EQ(::chmod(QFile::encodeName(database).constData(), 0644), 0);
    const FileOwner before = ownerOf(database);
    const QString told = QStringLiteral("Jums nav tiesību rakstīt šīs datu bāzes failā, tāpēc datu bāzi nevar atvērt !!!\n"
                                        "%1\nTiesības tajā rakstīt var dot tikai faila īpašnieks (nobody) vai "
                                        "administrators; ja datu bāzi lieto visa grupa, grupai jāļauj tajā rakstīt "
                                        "(chmod g+rw).\n").arg(database);
    const struct {
        const char* what;
        Run run;
    } runs[] = {{"the login", loginAs(*clerk)}, {"the upgrade command", upgradeAs(*clerk)}};
    for (const auto& r : runs) {
        EXPECT_EQ(r.run.exitCode, 1) << r.what << ": " << r.run.said.toStdString();
        EXPECT_TRUE(r.run.said.startsWith(told)) << r.what << ": " << r.run.said.toStdString();
        // then the engine's own words
        EXPECT_TRUE(r.run.said.mid(told.size()).contains(QStringLiteral("read-write"))) << r.what << ": " << r.run.said.toStdString();
    }
    EXPECT_EQ(ownerOf(database), before);
    EXPECT_FALSE(upgraded());
    EXPECT_EQ(kv::test::workNamesBeside(database), QStringList());
}
