// A local database shared by the clerks of one group, each clerk an
// ordinary user of the computer running the program itself. The engine
// opens a database file by its name twice: the program opens one only when
// nobody but the clerk and root can put another file under that name
// between the two, so the group's folder is root's and lets each member
// rename only the member's own files (3770), and the database is root's.
#include "ProgramRun.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "support/FileBytes.h"
#include "support/FolderWatch.h"
#include "support/OtherUser.h"
#include "support/QStringPrinting.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <optional>

#include <fcntl.h>
#include <grp.h>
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
        group = owner->gid;
        ASSERT_TRUE(m_dir.isValid());
        // others may pass through the test's folder to theirs
        ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0711), 0);
        college = m_dir.filePath(QStringLiteral("koledza"));
        ASSERT_TRUE(QDir().mkpath(college));
        database = college + QStringLiteral("/STUDENTS.FDB");
    }

    // The group's folder, whose and with which mode.
    void shareFolder(uid_t uid, mode_t mode)
    {
        ASSERT_TRUE(chownAll(college, uid, group));
        ASSERT_EQ(::chmod(QFile::encodeName(college).constData(), mode), 0);
    }

    // The database as an older program left it (the workstation-role
    // migration not yet in), `by`'s, readable and writable by the group.
    // Made in a folder of root's own and then moved into the group's.
    void placeOlderDatabase(uid_t by, mode_t mode = 0660)
    {
        const QString made = m_dir.filePath(QStringLiteral("veca.FDB"));
        QFile::remove(made);
        ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), made));
        {
            kv::db::Connection c;
            c.open(made);
            kv::db::UnitOfWork unit(c);
            kv::db::Query::execute(unit.transaction(), QStringLiteral("DELETE FROM KV_SCHEMA_VERSION WHERE NR = 600"));
            kv::db::Query::execute(unit.transaction(), QStringLiteral("DROP ROLE KOLVARA_DARBS"));
            unit.commit();
            c.close();
        }
        ASSERT_TRUE(chownAll(made, by, group));
        ASSERT_EQ(::chmod(QFile::encodeName(made).constData(), mode), 0);
        ASSERT_EQ(::rename(QFile::encodeName(made).constData(), QFile::encodeName(database).constData()), 0);
    }

    // Whether the database holds the upgrade; read on a copy in a folder of
    // root's own (root opens no database in another user's folder either).
    bool upgraded()
    {
        const QString look = m_dir.filePath(QStringLiteral("skats.FDB"));
        QFile::remove(look);
        if (!QFile::copy(database, look))
            return false;
        kv::db::Connection c;
        c.open(look);
        kv::db::Transaction tr(c, kv::db::Transaction::Access::ReadOnly);
        return kv::db::Query::scalar(tr, QStringLiteral("SELECT COUNT(*) FROM KV_SCHEMA_VERSION WHERE NR = 600")).toInt() == 1;
    }

    using Run = kv::test::RunResult;

    // `kolvara --upgrade-database` run by `who` alone, the group of the
    // college among its groups.
    Run upgradeAs(const Account& who)
    {
        return kv::test::runAs(who, group, m_dir.path(), kv::test::buildPath(QStringLiteral(KV_PROGRAM)),
                               {QStringLiteral("--upgrade-database"), database});
    }

    // The login's confirmation (kv_login_probe) by `who`, as ADMIN.
    Run loginAs(const Account& who)
    {
        return kv::test::runAs(who, group, m_dir.path(), kv::test::buildPath(QStringLiteral(KV_LOGIN_PROBE)),
                               {database, QStringLiteral("ADMIN")});
    }

    // A database of `who`'s own in a folder of `who`'s alone.
    QString placePrivateDatabase(const Account& who)
    {
        const QString folder = m_dir.filePath(QStringLiteral("sava-") + who.name);
        const QString file = folder + QStringLiteral("/PRIVATA.FDB");
        EXPECT_TRUE(QDir().mkpath(folder));
        EXPECT_TRUE(QFile::copy(kv::test::templateDatabase(), file));
        for (const QString& own : {folder, file})
            EXPECT_TRUE(chownAll(own, who.uid, who.gid));
        EXPECT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
        EXPECT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
        return file;
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    std::optional<Account> owner, clerk, secondClerk, outsider;
    gid_t group = 0;
    QString college;
    QString database;

private:
    QTemporaryDir m_dir;
};

// The group's folder as the program's earlier setup had it: a member's,
// the group's to write, setgid (2770). A second member of the group
// exchanges the database's name with a link to the first clerk's own
// private database over and over (what corrupted that database's header
// when the engine opened the name a second time) while the clerk logs in
// and upgrades: neither opens anything, each names the folder, who may
// replace the file there and what helps; the private database stays as it
// was, byte for byte, and nobody opened it.
TEST_F(GroupSharedDatabase, AFolderAnotherMemberMayRenameInIsRefusedBeforeAnythingIsOpened)
{
    shareFolder(owner->uid, 02770);
    placeOlderDatabase(owner->uid);
    const QString own = placePrivateDatabase(*clerk);
    const QByteArray ownBytes = kv::test::fileBytes(own);
    const QString link = college + QStringLiteral("/saite.FDB");
    const Run planted = kv::test::runAs(*secondClerk, group, path({}), QStringLiteral("/usr/bin/ln"),
                                        {QStringLiteral("-s"), own, link});
    ASSERT_EQ(planted.exitCode, 0) << planted.said.toStdString();

    const QString groupName = QString::fromLocal8Bit(::getgrgid(group)->gr_name);
    const QString told = QStringLiteral("Kolvara neatver datu bāzi %1 !!!\n"
                                        "Mapē %2 drīkst rakstīt arī grupas %3 dalībnieki, un tai nav t bita (sticky)")
                             .arg(database, college, groupName);
    const struct {
        const char* what;
        std::function<Run()> run;
    } entries[] = {{"the login", [&] { return loginAs(*clerk); }},
                   {"the upgrade command", [&] { return upgradeAs(*clerk); }}};
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.what);
        kv::test::FolderWatch opens(QFileInfo(own).absolutePath(), IN_OPEN);
        ASSERT_TRUE(opens.isWatching());
        kv::test::NameExchanger swaps(secondClerk->uid, {secondClerk->gid}, database, link);
        ASSERT_TRUE(swaps.isRunning());
        const Run r = entry.run();
        EXPECT_EQ(swaps.stop(), 0) << "the other member could not exchange the names";
        // the names as they were, whichever way the last exchange left them
        if (QFileInfo(database).isSymLink()) {
            ASSERT_EQ(::renameat2(AT_FDCWD, QFile::encodeName(database).constData(), AT_FDCWD,
                                  QFile::encodeName(link).constData(), RENAME_EXCHANGE),
                      0);
        }
        EXPECT_EQ(r.exitCode, 1) << r.said.toStdString();
        EXPECT_TRUE(r.said.contains(told)) << r.said.toStdString();
        for (const QString& help : {QStringLiteral("sudo chown root:%1 %2 && sudo chmod 3770 %2").arg(groupName, college),
                                    QStringLiteral("sudo chown root:%1 %2 && sudo chmod 660 %2").arg(groupName, database),
                                    QStringLiteral("scripts/server-setup")})
            EXPECT_TRUE(r.said.contains(help)) << help.toStdString() << " not in: " << r.said.toStdString();
        EXPECT_EQ(opens.names(), QStringList()) << "the clerk's own database was opened";
        EXPECT_TRUE(kv::test::fileBytes(own) == ownBytes) << "the clerk's own database was changed";
    }
    EXPECT_FALSE(upgraded());
    EXPECT_EQ(kv::test::workNamesBeside(database), QStringList());
}

// The group's folder root's, the group's to write, each member renaming
// only the member's own files (3770), the database root's, the group's to
// read and write (660): another member can put nothing under its name (the
// system refuses the exchange), and every member logs in. An upgrade must
// put a new file in the database's place, which only root may there: a
// member's login and upgrade command say so before anything is done, with
// the administrator's command, and nothing changes; the administrator's
// upgrade keeps the file root's, the group's, 660, and the members log in.
TEST_F(GroupSharedDatabase, InTheGroupsStickyFolderEveryMemberOpensItAndTheAdministratorUpgradesIt)
{
    shareFolder(0, 03770);
    placeOlderDatabase(0);
    const FileOwner shared{0, group, 0660};
    ASSERT_EQ(ownerOf(database), shared);
    const QString other = college + QStringLiteral("/CITS.FDB");
    ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), other));
    ASSERT_TRUE(chownAll(other, secondClerk->uid, group));
    {
        kv::test::NameExchanger swaps(secondClerk->uid, {secondClerk->gid}, database, other);
        ASSERT_TRUE(swaps.isRunning());
        EXPECT_EQ(swaps.stop(), EPERM) << "another member exchanged the database's name";
    }

    const QString told = QStringLiteral("Šīs datu bāzes struktūru var atjaunot tikai datora administrators: failu %1 "
                                        "aizstāt drīkst tikai root.\n"
                                        "Lūdziet administratoru to atjaunot ar komandu\n"
                                        "  sudo kolvara --upgrade-database %1\n"
                                        "Nekas nav mainīts.")
                             .arg(database);
    for (const Account& who : {*clerk, *secondClerk}) {
        SCOPED_TRACE(who.name.toStdString());
        kv::test::FolderWatch made(college);
        ASSERT_TRUE(made.isWatching());
        for (const Run& r : {loginAs(who), upgradeAs(who)}) {
            EXPECT_EQ(r.exitCode, 1) << r.said.toStdString();
            EXPECT_TRUE(r.said.contains(told)) << r.said.toStdString();
        }
        EXPECT_EQ(made.names(), QStringList()) << "something was made beside the database";
        EXPECT_EQ(ownerOf(database), shared);
        EXPECT_FALSE(upgraded());
    }

    const Account root{kv::test::loginName(0), 0, 0};
    const Run byAdministrator = upgradeAs(root);
    ASSERT_EQ(byAdministrator.exitCode, 0) << byAdministrator.said.toStdString();
    EXPECT_TRUE(upgraded());
    EXPECT_EQ(ownerOf(database), shared);
    EXPECT_EQ(kv::test::workNamesBeside(database), QStringList());
    for (const Account& who : {*clerk, *secondClerk}) {
        const Run in = loginAs(who);
        EXPECT_EQ(in.exitCode, 0) << who.name.toStdString() << ": " << in.said.toStdString();
    }
}

// A file whose owner is not of the group, in a folder only root may write:
// not taken from that owner; the clerk is told in Latvian who may upgrade
// it, and nothing changes.
TEST_F(GroupSharedDatabase, AFileOfSomebodyOutsideTheGroupIsLeftToItsOwner)
{
    shareFolder(0, 0750);
    placeOlderDatabase(outsider->uid);
    const FileOwner before = ownerOf(database);
    const Run r = upgradeAs(*clerk);
    EXPECT_EQ(r.exitCode, 1) << r.said.toStdString();
    EXPECT_TRUE(r.said.contains(QStringLiteral("Šīs datu bāzes struktūru var atjaunot tikai tās faila īpašnieks (bin) "
                                               "vai administrators: ") + database)) << r.said.toStdString();
    EXPECT_FALSE(r.said.contains(QStringLiteral("Operation not permitted"))) << r.said.toStdString();
    EXPECT_FALSE(r.said.contains(QStringLiteral("Permission denied"))) << r.said.toStdString();
    EXPECT_EQ(ownerOf(database), before);
    EXPECT_FALSE(upgraded());
    EXPECT_EQ(kv::test::workNamesBeside(database), QStringList());
}

// A file of another clerk of the group that the group may only read (0644),
// in a folder only root may write: the engine opens a database for writing
// only, so a clerk of the group can open it neither at the login nor with
// the command. Each says in Latvian that the clerk may not write the file
// and who owns it, the engine's words after that; nothing changes.
TEST_F(GroupSharedDatabase, AFileTheGroupMayOnlyReadNamesItsOwner)
{
    shareFolder(0, 0750);
    placeOlderDatabase(owner->uid, 0644);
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

} // namespace
