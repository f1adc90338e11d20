// Clerks of one group, each an ordinary user of the computer running the
// program itself. What a database holds runs as whoever opens it, so no
// clerk's program opens a database another user may write or owns (a
// group shares one through the Firebird server). The engine opens a
// database file by its name twice: the program opens one only when nobody
// but the clerk and root can put another file under that name between the
// two, so in a folder the group shares (root's, each member renaming only
// the member's own files: 3770) each clerk keeps and upgrades her own.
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

// The group's folder as the program's earliest setup had it: a member's,
// the group's to write, setgid (2770). A second member of the group
// exchanges the database's name with a link to the first clerk's own
// private database over and over (what corrupted that database's header
// when the engine opened the name a second time) while the clerk logs in
// and upgrades: neither opens anything, each names the folder, who may
// replace the file there and what helps (the database moved away from the
// folder, which is not the clerk's, or the server); the private database
// stays as it was, byte for byte, and nobody opened it.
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
        for (const QString& help : {QStringLiteral("Pārvietojiet datu bāzi uz savu mapi, kuras ceļā %1 nav").arg(college),
                                    QStringLiteral("scripts/server-setup")})
            EXPECT_TRUE(r.said.contains(help)) << help.toStdString() << " not in: " << r.said.toStdString();
        EXPECT_EQ(opens.names(), QStringList()) << "the clerk's own database was opened";
        EXPECT_TRUE(kv::test::fileBytes(own) == ownBytes) << "the clerk's own database was changed";
    }
    EXPECT_FALSE(upgraded());
    EXPECT_EQ(kv::test::workNamesBeside(database), QStringList());
}

// The group's folder root's, the group's to write, each member renaming
// only the member's own files (3770), the database a clerk's own, which the
// group may read (0640): another member can put nothing under its name (the
// system refuses the exchange), and opens nothing of it (another user's
// entry there); the clerk's upgrade keeps it hers, the group's to read,
// 0640, and she logs in. The administrator opens nothing of it either.
TEST_F(GroupSharedDatabase, InTheGroupsStickyFolderEachMemberUpgradesAndOpensOnlyTheMembersOwn)
{
    shareFolder(0, 03770);
    placeOlderDatabase(clerk->uid, 0640);
    const FileOwner hers{clerk->uid, group, 0640};
    ASSERT_EQ(ownerOf(database), hers);
    const QString other = college + QStringLiteral("/CITS.FDB");
    ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), other));
    ASSERT_TRUE(chownAll(other, secondClerk->uid, group));
    {
        kv::test::NameExchanger swaps(secondClerk->uid, {secondClerk->gid}, database, other);
        ASSERT_TRUE(swaps.isRunning());
        EXPECT_EQ(swaps.stop(), EPERM) << "another member exchanged the database's name";
    }

    const Account root{kv::test::loginName(0), 0, 0};
    const QString told = QStringLiteral("Kolvara neatver datu bāzi %1 !!!\n%1 pieder lietotājam %2, un mapē %3 drīkst "
                                        "rakstīt arī citi")
                             .arg(database, clerk->name, college);
    for (const Account& who : {*secondClerk, root}) {
        SCOPED_TRACE(who.name.toStdString());
        kv::test::FolderWatch made(college, IN_CREATE | IN_MOVED_TO | IN_OPEN);
        ASSERT_TRUE(made.isWatching());
        for (const Run& r : {loginAs(who), upgradeAs(who)}) {
            EXPECT_EQ(r.exitCode, 1) << r.said.toStdString();
            EXPECT_TRUE(r.said.contains(told)) << r.said.toStdString();
        }
        EXPECT_EQ(made.names(), QStringList()) << "something was opened or made beside the database";
        EXPECT_EQ(ownerOf(database), hers);
        EXPECT_FALSE(upgraded());
    }

    const Run byClerk = upgradeAs(*clerk);
    ASSERT_EQ(byClerk.exitCode, 0) << byClerk.said.toStdString();
    EXPECT_TRUE(upgraded());
    EXPECT_EQ(ownerOf(database), hers);
    EXPECT_EQ(kv::test::workNamesBeside(database), QStringList());
    const Run in = loginAs(*clerk);
    EXPECT_EQ(in.exitCode, 0) << in.said.toStdString();
}

// A database file the clerk may not have opened (another user's: of
// somebody outside the group, or of a member, which the group may only
// read), or cannot upgrade (her own, in a folder she may not write in, or
// one she may not write herself): her login and her upgrade command say so
// in Latvian with what helps, before anything is done, and nothing
// changes.
TEST_F(GroupSharedDatabase, ADatabaseTheClerkMayNotOpenOrReplaceIsLeftAsItIs)
{
    const struct {
        const char* what;
        std::optional<Account> owner;
        mode_t mode;
        QString told; // %1 the database, %2 its folder
    } cases[] = {
        {"a file of somebody outside the group", outsider, 0600,
         QStringLiteral("Kolvara neatver datu bāzi %1 !!!\nDatu bāzes fails %1 pieder lietotājam bin: tajā drīkst rakstīt "
                        "bin.\n")},
        {"a member's file the group may only read", owner, 0644,
         QStringLiteral("Kolvara neatver datu bāzi %1 !!!\nDatu bāzes fails %1 pieder lietotājam nobody: tajā drīkst "
                        "rakstīt nobody.\n")},
        {"her own file in a folder she may not write in", clerk, 0600,
         QStringLiteral("Datu bāzes %1 struktūru nevar atjaunot: atjaunotā datu bāze jānovieto tās faila vietā, bet "
                        "mapē %2 jums nav tiesību rakstīt.\nPārvietojiet datu bāzi uz savu mapi un atjaunojiet to tur. "
                        "Nekas nav mainīts.")},
        {"her own file she may only read", clerk, 0400,
         QStringLiteral("Jums nav tiesību rakstīt šīs datu bāzes failā, tāpēc datu bāzi nevar atvērt !!!\n%1\n"
                        "Datu bāzu dzinējs datu bāzi atver tikai rakstīšanai. Fails ir jūsu: rakstīt tajā sev "
                        "atļaujiet ar\n  chmod u+w %1")},
    };
    shareFolder(0, 0755);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        placeOlderDatabase(c.owner->uid, c.mode);
        const FileOwner before = ownerOf(database);
        kv::test::FolderWatch made(college, IN_CREATE | IN_MOVED_TO);
        ASSERT_TRUE(made.isWatching());
        const struct {
            const char* what;
            Run run;
        } runs[] = {{"the login", loginAs(*clerk)}, {"the upgrade command", upgradeAs(*clerk)}};
        for (const auto& r : runs) {
            EXPECT_EQ(r.run.exitCode, 1) << r.what << ": " << r.run.said.toStdString();
            EXPECT_TRUE(r.run.said.contains(c.told.arg(database, college))) << r.what << ": " << r.run.said.toStdString();
            for (const QString& never : {QStringLiteral("sudo"), QStringLiteral("g+rw"), QStringLiteral("chown")})
                EXPECT_FALSE(r.run.said.contains(never)) << r.what << ": " << r.run.said.toStdString();
        }
        EXPECT_EQ(made.names(), QStringList()) << "something was made beside the database";
        EXPECT_EQ(ownerOf(database), before);
        EXPECT_FALSE(upgraded());
        EXPECT_EQ(kv::test::workNamesBeside(database), QStringList());
    }
}

} // namespace
