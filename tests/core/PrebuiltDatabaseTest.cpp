#include "core/Login.h"
#include "core/Schema.h"
#include "platform/db/Migrations.h"
#include "platform/db/Query.h"
#include "platform/settings/Settings.h"
#include "support/ProgramSeams.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using kv::core::CreateDatabaseFromPrebuilt;

namespace {

// Read from a copy: a folder an older version left open to everyone is not
// one a database is opened in.
QList<int> appliedIn(const QString& file)
{
    QTemporaryDir own;
    const QString copy = kv::test::ownCopy(file, own);
    if (copy.isEmpty())
        return {-1};
    kv::db::Connection c;
    c.open(copy);
    const QList<int> applied = kv::db::appliedMigrations(c);
    c.close();
    return applied;
}

QList<int> allNumbers()
{
    QList<int> out;
    for (const kv::db::Migration& m : kv::db::loadMigrations(QStringLiteral(":/migrations")))
        out << m.number;
    return out;
}

} // namespace

// The first start copies the build's empty database: the copy has every
// migration, belongs to its user alone and leaves no building file behind.
TEST(PrebuiltDatabase, ACopyOfThePrebuiltDatabaseIsComplete)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("STUDENTS.FDB");
    ASSERT_TRUE(CreateDatabaseFromPrebuilt(kv::test::templateDatabase(), target));
    EXPECT_EQ(appliedIn(target), allNumbers());
    EXPECT_EQ(QFileInfo(target).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    EXPECT_EQ(kv::test::workNamesBeside(target), QStringList());
    EXPECT_THROW(CreateDatabaseFromPrebuilt(kv::test::templateDatabase(), target), kv::db::DbError)
        << "an existing database is never overwritten";
}

// A prebuilt database older than the program (left beside a newer one) is
// copied as it is, and the upgrade the login runs on every database
// completes it; a missing file or one that is no Firebird database is not
// used, and nothing is left where the database was to be.
TEST(PrebuiltDatabase, AnOlderOneIsCompletedByTheUpgradeAndAnUnusableOneIsRefused)
{
    QTemporaryDir dir;
    const QList<kv::db::Migration> migrations = kv::db::loadMigrations(QStringLiteral(":/migrations"));
    const QString older = dir.filePath("older.fdb");
    kv::db::Connection::createDatabase(older, {}, false);
    {
        kv::db::Connection c;
        c.open(older);
        kv::db::createSchemaVersionTable(c);
        kv::db::applyMigrations(c, migrations.mid(0, migrations.size() - 2));
        c.close();
    }
    const QString copied = dir.filePath("COPIED.FDB");
    ASSERT_TRUE(CreateDatabaseFromPrebuilt(older, copied));
    EXPECT_EQ(appliedIn(copied).size(), migrations.size() - 2);
    {
        kv::db::Connection c;
        c.open(copied);
        ASSERT_TRUE(kv::core::IsKolvaraDatabase(c));
        EXPECT_EQ(kv::core::UpgradeDatabase(c).size(), 2);
        c.close();
    }
    EXPECT_EQ(appliedIn(copied), allNumbers());

    QFile garbage(dir.filePath("garbage.fdb"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(8192, 'x'));
    garbage.close();
    for (const QString& prebuilt : {dir.filePath("missing.fdb"), garbage.fileName(), dir.path()}) {
        SCOPED_TRACE(prebuilt.toStdString());
        const QString target = dir.filePath("NEW.FDB");
        EXPECT_FALSE(CreateDatabaseFromPrebuilt(prebuilt, target));
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_EQ(kv::test::workNamesBeside(target), QStringList());
    }
}

// The first start with no file-creation mask: the default database and
// every folder made for it are the user's alone, the database made from the
// ready-made copy or by every migration; a data folder an older program left
// open to everyone is closed again.
TEST(PrebuiltDatabase, TheFirstStartsDatabaseAndItsFoldersAreTheOwnersAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        QString prebuilt;
        bool olderOpenFolder;
    } cases[] = {
        {"from the ready-made copy", kv::test::templateDatabase(), false},
        {"by every migration", dir.filePath("missing.fdb"), false},
        {"into a folder an older program left open", kv::test::templateDatabase(), true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString home = dir.filePath(QStringLiteral("home%1").arg(++n));
        const QString data = home + "/.local/share/ORVELIN/Kolvara";
        kv::test::NoFileMask noMask;
        if (c.olderOpenFolder) {
            ASSERT_TRUE(QDir().mkpath(data));
            ASSERT_EQ(kv::test::FileMode(data), 0777);
            // the folders above it as a home has them: one open to everyone
            // there is refused as the place of any database
            for (const QString& above : {home, home + "/.local", home + "/.local/share", home + "/.local/share/ORVELIN"})
                ASSERT_EQ(::chmod(QFile::encodeName(above).constData(), 0700), 0);
        }
        kv::core::CreateDefaultDatabase(data + "/STUDENTS.FDB", c.prebuilt);
        EXPECT_EQ(kv::test::FileMode(data + "/STUDENTS.FDB"), 0600);
        EXPECT_EQ(appliedIn(data + "/STUDENTS.FDB"), allNumbers());
        EXPECT_EQ(kv::test::FileMode(data), 0700);
        for (const QString& made : {home + "/.local", home + "/.local/share", home + "/.local/share/ORVELIN"})
            EXPECT_EQ(kv::test::FileMode(made), 0700) << made.toStdString();
    }
}

// Every start, before the login, closes the data folder an older version
// left open to everyone, also when the database is already in it or the
// login list names only a server's database; the database is made only on a
// new installation's first start.
TEST(PrebuiltDatabase, EveryStartClosesTheDataFolderAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        bool olderFolder;   // left at 0777 by an older version
        bool databaseThere; // STUDENTS.FDB already in it
        bool onlyServer;    // the login list names only a server's database
        bool made;
    } cases[] = {
        {"an older version's folder with the database", true, true, false, false},
        {"an older version's folder, a server's database", true, false, true, false},
        {"a new installation", false, false, false, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString home = dir.filePath(QStringLiteral("home%1").arg(++n));
        const QString data = home + "/.local/share/ORVELIN/Kolvara";
        kv::test::setSettingsRoot(home + "/.config/ORVELIN");
        kv::test::setDataFolder(data);
        kv::test::NoFileMask noMask;
        if (c.olderFolder) {
            ASSERT_TRUE(QDir().mkpath(data));
            ASSERT_EQ(kv::test::FileMode(data), 0777);
        }
        if (c.databaseThere) {
            ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), data + "/STUDENTS.FDB"));
        }
        if (c.onlyServer)
            kv::settings::kolvara()->setValue("Bazes/Serveris", "serveris:/dati/STUDENTS.FDB");
        int creating = 0;

        EXPECT_EQ(kv::core::PrepareDefaultDatabase(kv::test::templateDatabase(), [&] { ++creating; }), c.made);
        EXPECT_EQ(kv::test::FileMode(data), c.made || c.olderFolder ? 0700 : -1);
        EXPECT_EQ(creating, c.made ? 1 : 0);
        EXPECT_EQ(QFileInfo::exists(data + "/STUDENTS.FDB"), c.made || c.databaseThere);
    }
    kv::test::setSettingsRoot({});
    kv::test::setDataFolder({});
}

// A first start cut off while it copied the default database (a half copy
// in its work folder), or once the whole copy had taken its name (the
// folder left empty): the next start removes the folder, makes the
// database in the first case and keeps the one there in the second.
TEST(PrebuiltDatabase, WhatACutOffFirstStartLeftBesideTheDatabaseIsRemovedByTheNext)
{
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "the copy had its name" : "a half copy");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString data = dir.filePath("home/.local/share/ORVELIN/Kolvara");
        const QString database = data + "/STUDENTS.FDB";
        kv::test::setSettingsRoot(dir.filePath("home/.config/ORVELIN"));
        kv::test::setDataFolder(data);
        ASSERT_TRUE(QDir().mkpath(data));
        ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0700), 0);
        // as the cut-off start left it: its own owner-only folder, no program holding it
        const QString left = data + "/.STUDENTS.FDB.k3x9q.kvtmp";
        ASSERT_TRUE(QDir().mkdir(left));
        ASSERT_EQ(::chmod(QFile::encodeName(left).constData(), 0700), 0);
        if (whole)
            ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), database));
        else
            ASSERT_TRUE(QFile(left + "/STUDENTS.FDB").open(QIODevice::WriteOnly));
        ASSERT_EQ(kv::test::workNamesBeside(database), QStringList{left});

        EXPECT_EQ(kv::core::PrepareDefaultDatabase(kv::test::templateDatabase(), {}), !whole);
        EXPECT_EQ(kv::test::workNamesBeside(database), QStringList());
        EXPECT_TRUE(QFileInfo(database).isFile());
        kv::test::setSettingsRoot({});
        kv::test::setDataFolder({});
    }
}

// A data folder that became a link to another place (their database in
// it) is refused before anything is made or opened there.
TEST(PrebuiltDatabase, ADataFolderThatIsALinkIsRefusedUntouched)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString theirs = dir.filePath("theirs");
    ASSERT_TRUE(QDir().mkpath(theirs));
    const QString data = dir.filePath("home/.local/share/ORVELIN/Kolvara");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(data).path()));
    ASSERT_TRUE(QFile::link(theirs, data));
    kv::test::setSettingsRoot(dir.filePath("home/.config/ORVELIN"));
    kv::test::setDataFolder(data);
    int creating = 0;
    try {
        kv::core::PrepareDefaultDatabase(kv::test::templateDatabase(), [&] { ++creating; });
        ADD_FAILURE() << "the link was taken for the data folder";
    } catch (const kv::settings::FolderRefused& e) {
        EXPECT_EQ(e.refusal().folder, data);
        EXPECT_EQ(e.refusal().reason, kv::settings::FolderRefusal::Reason::Link);
    }
    EXPECT_EQ(creating, 0);
    EXPECT_TRUE(QDir(theirs).isEmpty());
    kv::test::setSettingsRoot({});
    kv::test::setDataFolder({});
}

// A database the engine creates with no file-creation mask is its owner's
// alone (the engine itself would give the group its file).
TEST(PrebuiltDatabase, ACreatedDatabaseIsTheOwnersAloneWhateverTheMask)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    kv::test::NoFileMask noMask;
    const QString file = dir.filePath("NEW.FDB");
    kv::db::Connection::createDatabase(file);
    EXPECT_EQ(kv::test::FileMode(file), 0600);
}
