// A database on a memory stick mounted for the clerk (FAT, as a desktop
// mounts one): its file system keeps no modes of its own (the mount gives
// every file and folder theirs, chmod is not there) and no second names
// (link() is refused). A folder there that nobody but the clerk may write
// in is as good as one of the clerk's own anywhere else: the program makes,
// upgrades and opens a database there as it does elsewhere, and leaves
// nothing of its work behind, on the stick or in its temporary folder (what
// a create killed half-way left there goes with the next create). As
// the test's own user and as an ordinary one, with the program itself.
#include "ProgramRun.h"
#include "platform/db/Migrations.h"
#include "support/FatStick.h"
#include "support/QStringPrinting.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

using kv::test::Account;
using kv::test::RunResult;

// The mount's umask: as a desktop mounts a stick (others may read it), and
// as fusefat does by itself (the user's alone).
class StickDatabase : public ::testing::TestWithParam<mode_t> {};

TEST_P(StickDatabase, IsMadeUpgradedAndOpenedThereAsAnywhereElseTheUserAloneMayWrite)
{
    const mode_t mask = GetParam();
    QList<Account> users{{kv::test::loginName(::getuid()), ::getuid(), ::getgid()}};
    if (::getuid() == 0)
        users << Account{QStringLiteral("kvclerk"), kv::test::kClerk, gid_t(kv::test::kClerk)};
    else
        std::printf("(an ordinary user other than the test's own needs root; the test's own user is one)\n");
    const QString program = kv::test::buildPath(QStringLiteral(KV_PROGRAM));
    const QString login = kv::test::buildPath(QStringLiteral(KV_LOGIN_PROBE));
    for (const Account& who : users) {
        SCOPED_TRACE(who.name.toStdString());
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
        kv::test::FatStick stick(dir.path(), who.uid, who.gid, mask);
        if (!stick.isMounted())
            GTEST_SKIP() << "a FAT stick needs root, fusefat and mkfs.vfat";
        const auto run = [&](const QString& what, const QStringList& args) {
            return kv::test::runAs(who, who.gid, dir.path(), what, args);
        };

        const QString made = stick.path() + QStringLiteral("/JAUNA.FDB");
        // a create killed half-way (as a pulled plug ends it) leaves its
        // work behind; the next one takes it away before it begins
        run(kv::test::buildPath(QStringLiteral(KV_UPGRADE_PROBE)),
            {QStringLiteral("create"), made, QStringLiteral("400"), QStringLiteral("3")});
        EXPECT_FALSE(QFileInfo::exists(made));
        EXPECT_NE(kv::test::workLeftUnder(dir.filePath(QStringLiteral("tmp-") + who.name)), QStringList())
            << "the killed create left nothing where it built the database";
        const RunResult create = run(program, {QStringLiteral("--create-database"), made});
        EXPECT_EQ(create.exitCode, 0) << create.said.toStdString();
        const RunResult opened = run(login, {made, QStringLiteral("ADMIN")});
        EXPECT_EQ(opened.exitCode, 0) << opened.said.toStdString();

        // two databases an older program made: one upgraded by the
        // command, one by the login
        const QString older = dir.filePath(QStringLiteral("veca.FDB"));
        kv::db::Connection::createDatabase(older, {}, true, {kv::db::schemaVersionTableStatement()});
        const QString byCommand = stick.path() + QStringLiteral("/VECA.FDB");
        const QString byLogin = stick.path() + QStringLiteral("/PIETEIKSANAS.FDB");
        ASSERT_TRUE(QFile::copy(older, byCommand));
        ASSERT_TRUE(QFile::copy(older, byLogin));
        const RunResult upgrade = run(program, {QStringLiteral("--upgrade-database"), byCommand});
        EXPECT_EQ(upgrade.exitCode, 0) << upgrade.said.toStdString();
        EXPECT_TRUE(upgrade.said.contains(QStringLiteral("Pievienotas "))) << upgrade.said.toStdString();
        EXPECT_FALSE(upgrade.said.contains(QStringLiteral("Pievienotas 0 "))) << upgrade.said.toStdString();
        const RunResult upgradedLogin = run(login, {byLogin, QStringLiteral("ADMIN")});
        EXPECT_EQ(upgradedLogin.exitCode, 0) << upgradedLogin.said.toStdString();
        // both up to date now: there is nothing left to add
        for (const QString& database : {byCommand, byLogin}) {
            const RunResult again = run(program, {QStringLiteral("--upgrade-database"), database});
            EXPECT_EQ(again.exitCode, 0) << again.said.toStdString();
            EXPECT_TRUE(again.said.contains(QStringLiteral("Pievienotas 0 izmaiņas."))) << again.said.toStdString();
        }

        QStringList onStick = kv::test::FatStick::namesIn(stick.path());
        onStick.sort();
        EXPECT_EQ(onStick, (QStringList{QStringLiteral("JAUNA.FDB"), QStringLiteral("PIETEIKSANAS.FDB"),
                                        QStringLiteral("VECA.FDB")}));
        EXPECT_EQ(kv::test::workLeftUnder(dir.filePath(QStringLiteral("tmp-") + who.name)), QStringList());
    }
}

INSTANTIATE_TEST_SUITE_P(Mounts, StickDatabase, ::testing::Values(mode_t(022), mode_t(077)),
                         [](const ::testing::TestParamInfo<mode_t>& mount) {
                             return mount.param == 022 ? std::string("desktop") : std::string("userAlone");
                         });
