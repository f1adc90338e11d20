// The list generator's dictionaries ("KALTEP.FDB") beside a database on a
// memory stick mounted for the clerk (FAT, as a desktop mounts one: no modes
// of its own, no second names): made there when they are not, brought up to
// date there when an older program made them, and opened, as beside a
// database anywhere else the clerk alone may write; nothing of the work is
// left on the stick or in the temporary folder. As the test's own user and
// as an ordinary one, each in a process of its own.
#include "platform/db/Connection.h"
#include "platform/db/Migrations.h"
#include "support/FatStick.h"
#include "support/OtherUser.h"
#include "support/QStringPrinting.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using kv::test::Account;

TEST(StickDictionary, BesideADatabaseOnAStickTheyAreMadeUpgradedAndOpenedThere)
{
    QList<Account> users{{kv::test::loginName(::getuid()), ::getuid(), ::getgid()}};
    if (::getuid() == 0)
        users << Account{QStringLiteral("kvclerk"), 4711, 4711}; // no account needs to exist
    const QString probe = kv::test::buildPath(QStringLiteral(KV_DICTIONARY_PROBE));
    for (const Account& who : users) {
        SCOPED_TRACE(who.name.toStdString());
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
        // as a desktop mounts a stick
        kv::test::FatStick stick(dir.path(), who.uid, who.gid, 022);
        if (!stick.isMounted())
            GTEST_SKIP() << "a FAT stick needs root, fusefat and mkfs.vfat";
        // dictionaries an older program made: nothing but the table of
        // what the database holds
        const QString older = dir.filePath(QStringLiteral("KALTEP.FDB"));
        kv::db::Connection::createDatabase(older, {}, true, {kv::db::schemaVersionTableStatement()});
        for (const bool olderThere : {false, true}) {
            SCOPED_TRACE(olderThere ? "older dictionaries there" : "none there");
            const QString folder = stick.path() + (olderThere ? QStringLiteral("/veca") : QStringLiteral("/jauna"));
            ASSERT_TRUE(QDir().mkpath(folder));
            const QString main = folder + QStringLiteral("/KOLEDZA.FDB");
            ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), main));
            if (olderThere) {
                ASSERT_TRUE(QFile::copy(older, folder + QStringLiteral("/KALTEP.FDB")));
            }
            for (const char* time : {"first", "again"}) {
                SCOPED_TRACE(time);
                const kv::test::RunResult r = kv::test::runAs(who, who.gid, dir.path(), probe, {main});
                EXPECT_EQ(r.exitCode, 0) << r.said.toStdString();
            }
            QStringList there = kv::test::FatStick::namesIn(folder);
            there.sort();
            EXPECT_EQ(there, (QStringList{QStringLiteral("KALTEP.FDB"), QStringLiteral("KOLEDZA.FDB")}));
        }
        EXPECT_EQ(kv::test::workLeftUnder(stick.path()), QStringList());
        EXPECT_EQ(kv::test::workLeftUnder(dir.filePath(QStringLiteral("tmp-") + who.name)), QStringList());
    }
}
