// Every attach of the program (an open, a create, the question whether a
// login may make a backup) goes through one place: a
// database file in the program's own folders is opened or made only as the
// user's own, and the login is decided there. An entry that opens a
// database by itself, with nothing but the layer's own calls, can forget
// neither.
#include "platform/db/BackupRights.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Migrations.h"
#include "platform/db/Query.h"
#include "platform/settings/Settings.h"
#include "support/FileBytes.h"
#include "support/QStringPrinting.h"
#include "support/ServerUser.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace kv::db;

namespace {

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Who the open connection is to the database: "user/role".
QString whoIs(Connection& c)
{
    Transaction tr(c, Transaction::Access::ReadOnly);
    const QString who = Query::scalar(tr, QStringLiteral("SELECT TRIM(CURRENT_USER) || '/' || TRIM(CURRENT_ROLE) "
                                                         "FROM RDB$DATABASE")).toString();
    tr.commit();
    return who;
}

} // namespace

class Attach : public kv::test::DbTest {
protected:
    Attach() { openSession = false; }
};

// What another user left under a database's name in the data folder (a
// link to a database of theirs, a second name of it, a file of theirs) is
// neither opened nor made over by a plain open or create; the refusal names
// the file and why, and their file stays byte for byte. The user's own file
// there opens.
TEST_F(Attach, APlainOpenOrCreateOfADatabasePlantedInTheDataFolderIsRefused)
{
    const bool root = ::getuid() == 0;
    ASSERT_TRUE(kv::settings::makePrivateFolder(kv::settings::dataFolder()));
    const QString name = QDir(kv::settings::dataFolder()).filePath(QStringLiteral("CITA.FDB"));
    const QString theirs = tempPath(QStringLiteral("VINU.FDB"));
    ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), theirs));
    const QByteArray before = contents(theirs);
    enum class Plant { Link, LinkToNowhere, SecondName, Theirs };
    const struct {
        const char* name;
        Plant plant;
        const char* why;
    } cases[] = {
        {"a link to their database", Plant::Link, "Tā vietā ir saite uz citu vietu."},
        {"a link to nowhere", Plant::LinkToNowhere, "Tā vietā ir saite uz citu vietu."},
        {"a second name of their database", Plant::SecondName, "Tam ir vēl cits nosaukums"},
        {"another user's file", Plant::Theirs, "Tas pieder citam lietotājam (nobody)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.plant == Plant::Theirs && !root) {
            std::printf("(%s: another user's file is made by root only; left out)\n", c.name);
            continue;
        }
        QFile::remove(name);
        switch (c.plant) {
        case Plant::Link:
            ASSERT_TRUE(QFile::link(theirs, name));
            break;
        case Plant::LinkToNowhere:
            ASSERT_TRUE(QFile::link(tempPath(QStringLiteral("NAV.FDB")), name));
            break;
        case Plant::SecondName:
            ASSERT_EQ(::link(QFile::encodeName(theirs).constData(), QFile::encodeName(name).constData()), 0);
            break;
        case Plant::Theirs:
            ASSERT_TRUE(QFile::copy(theirs, name));
            ASSERT_EQ(::chown(QFile::encodeName(name).constData(), 65534, 65534), 0);
            break;
        }
        const QString told = QStringLiteral("Kolvara neizmanto failu %1 !!!\n%2").arg(name, QString::fromUtf8(c.why));
        Connection opened;
        try {
            opened.open(name);
            ADD_FAILURE() << "opened";
        } catch (const Refused& e) {
            EXPECT_TRUE(e.serverText().startsWith(told)) << e.serverText().toStdString();
        }
        EXPECT_FALSE(opened.isOpen());
        try {
            Connection::createDatabase(name);
            ADD_FAILURE() << "created";
        } catch (const Refused& e) {
            EXPECT_TRUE(e.serverText().startsWith(told)) << e.serverText().toStdString();
        }
        try {
            checkBackupAllowed(name, {});
            ADD_FAILURE() << "attached for a backup";
        } catch (const Refused& e) {
            EXPECT_TRUE(e.serverText().startsWith(told)) << e.serverText().toStdString();
        } catch (const DbError& e) {
            ADD_FAILURE() << "the engine was asked: " << e.serverText().toStdString();
        }
        EXPECT_EQ(contents(theirs), before) << "their database was written";
        EXPECT_FALSE(QFileInfo::exists(tempPath(QStringLiteral("NAV.FDB")))) << "made through the link";
    }

    QFile::remove(name);
    ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), name));
    ASSERT_TRUE(QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    Connection own;
    own.open(name);
    EXPECT_TRUE(hasSchemaVersion(own));
    own.close();
}

// The installation file's server login (a workstation of a college on a
// server) is taken by a plain open of a server's database made without
// options, and by nothing local: a local file opens with the embedded
// engine's own login whatever the file holds. Options given are used as
// given; an installation file that is not the user's own is named, and no
// login is tried with it.
TEST_F(Attach, AServersDatabaseOpenedWithoutOptionsTakesTheInstallationsLogin)
{
    ASSERT_TRUE(kv::settings::saveDatabaseCredentials({"ANNA", "annas-parole", "KOLVARA_DARBS"}));
    {
        Connection local;
        local.open(databaseFile());
        EXPECT_EQ(whoIs(local), QStringLiteral("SYSDBA/NONE"));
        local.close();
    }

    if (kv::test::testServer().isEmpty()) {
        std::printf("(KV_TEST_SERVER is not set: the server's part is left out; scripts/test starts a server)\n");
        return;
    }
    const QString served = kv::test::testServer() + u':' + databaseFile();
    const kv::test::ServerUser user(served, kv::test::testServerOptions(), QStringLiteral("KV_PIESLEGUMS"),
                                    QStringLiteral("Darbs-1"));
    const QString worker = user.name();
    ASSERT_TRUE(kv::settings::saveDatabaseCredentials({worker, user.password(), QString::fromLatin1(kWorkstationRole)}));

    Connection plain;
    plain.open(served);
    EXPECT_EQ(whoIs(plain), worker + u'/' + QString::fromLatin1(kWorkstationRole));
    plain.close();
    Connection given;
    given.open(served, kv::test::testServerOptions());
    EXPECT_EQ(whoIs(given), kv::test::testServerOptions().user + QStringLiteral("/NONE"));
    given.close();
    // the backup's question goes as the installation's server user too: the
    // server answers that user (a workstation's may make none), not a login
    // of its own
    try {
        checkBackupAllowed(served, {});
        ADD_FAILURE() << "a workstation user may make a backup";
    } catch (const DbError& e) {
        EXPECT_TRUE(isOwnerOrAdministratorTask(e)) << e.serverText().toStdString();
    }
    checkBackupAllowed(served, kv::test::testServerOptions());

    const QString file = kv::settings::credentialsFile();
    const QString theirs = tempPath(QStringLiteral("ViņuDatabase.ini"));
    ASSERT_TRUE(QFile::rename(file, theirs));
    ASSERT_TRUE(QFile::link(theirs, file));
    const QString told = QStringLiteral("Kolvara neizmanto failu %1 !!!\nTā vietā ir saite uz citu vietu.").arg(file);
    Connection refused;
    try {
        refused.open(served);
        ADD_FAILURE() << "opened";
    } catch (const Refused& e) {
        EXPECT_TRUE(e.serverText().startsWith(told)) << e.serverText().toStdString();
    }
    EXPECT_FALSE(refused.isOpen());
    try {
        checkBackupAllowed(served, {});
        ADD_FAILURE() << "asked the server";
    } catch (const Refused& e) {
        EXPECT_TRUE(e.serverText().startsWith(told)) << e.serverText().toStdString();
    }
}

// A database opened as the very file a check found under its name (the
// list generator's dictionaries, which another member of the group may
// swap for a link) is upgraded on a copy of that file alone, and opened
// again only as the copy that took its place: a link to a database of the
// user's own put under the name before the copy is made, or once the copy
// has taken the name, is refused as a link, and nothing is read or run in
// the database it leads to. With nothing put there it is upgraded and open.
TEST_F(Attach, AnUpgradeCopiesAndOpensAgainOnlyTheFileChecked)
{
    const QList<Migration> first{{1, QStringLiteral("a"), QStringLiteral("CREATE TABLE KV_A (X INTEGER)")}};
    const QList<Migration> both = first + QList<Migration>{{2, QStringLiteral("b"), QStringLiteral("CREATE TABLE KV_B (X INTEGER)")}};
    enum class Link { None, BeforeTheCopy, OnceTheCopyTookTheName, FileOnceTheCopyTookTheName };
    const QString linkWords = QStringLiteral("Tā vietā ir saite uz citu vietu.");
    const QString fileWords = QStringLiteral("Tā vietā tika ielikts cits fails.");
    const struct {
        const char* what;
        Link link;
        QString told; // what stands under the name then
    } cases[] = {{"nothing put under the name", Link::None, {}},
                 {"a link put there before the copy is made", Link::BeforeTheCopy, linkWords},
                 {"a link put there once the copy has taken the name", Link::OnceTheCopyTookTheName, linkWords},
                 {"a plain file put there once the copy has taken the name", Link::FileOnceTheCopyTookTheName,
                  fileWords}};
    for (const auto& w : cases) {
        SCOPED_TRACE(w.what);
        const QString folder = tempPath(QStringLiteral("atjauno-%1").arg(int(w.link)));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString name = folder + QStringLiteral("/KALTEP.FDB");
        const QString own = folder + QStringLiteral("/SAVA.FDB");
        const QString kept = folder + QStringLiteral("/vardnicas.FDB");
        createMigratedDatabase(name, {}, first);
        createMigratedDatabase(own, {}, first);
        const QByteArray ownBytes = kv::test::fileBytesButAttachCounters(own);
        std::optional<kv::settings::FileIdentity> checked;
        ASSERT_FALSE(kv::settings::checkSharedFile(name, &checked));
        ASSERT_TRUE(checked);
        Connection c;
        c.open(name, {}, checked);
        const auto putLink = [&] {
            ASSERT_TRUE(QFile::rename(name, kept));
            ASSERT_TRUE(QFile::link(own, name));
        };
        const auto putFile = [&] {
            ASSERT_TRUE(QFile::rename(name, kept));
            ASSERT_TRUE(QFile::copy(own, name));
        };
        MigrationOptions hooks;
        if (w.link == Link::OnceTheCopyTookTheName)
            hooks.afterReplace = putLink;
        else if (w.link == Link::FileOnceTheCopyTookTheName)
            hooks.afterReplace = putFile;
        else if (w.link == Link::BeforeTheCopy)
            putLink();
        try {
            const QList<int> applied = upgradeDatabase(c, both, hooks);
            EXPECT_EQ(w.link, Link::None) << "upgraded through the link";
            EXPECT_EQ(applied, QList<int>{2});
            ASSERT_TRUE(c.isOpen());
            EXPECT_EQ(appliedMigrations(c), (QList<int>{1, 2}));
            c.close();
        } catch (const Refused& e) {
            EXPECT_NE(w.link, Link::None) << e.serverText().toStdString();
            EXPECT_TRUE(e.serverText().startsWith(QStringLiteral("Kolvara neizmanto failu %1 !!!\n%2\n").arg(name, w.told)))
                << e.serverText().toStdString();
            EXPECT_FALSE(c.isOpen());
        }
        EXPECT_TRUE(kv::test::fileBytesButAttachCounters(own) == ownBytes) << "the user's own database was changed";
    }
}

// The file the engine holds is compared with the file checked by device and
// inode both: a file on another disk may have the same inode. Given as
// checked a file with the database's inode on another device, or its device
// and another inode, the open is refused and closed again; given the very
// file, it opens. What stands under the name is told as it is: a plain file
// put in place of the one checked is not told as a link.
TEST_F(Attach, TheEngineMustHoldTheFileCheckedByItsDeviceAndInodeBoth)
{
    const QString name = tempPath(QStringLiteral("KALTEP.FDB"));
    const QString other = tempPath(QStringLiteral("CITS.FDB"));
    ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), name));
    ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), other));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(name).constData(), &st), 0);
    const kv::settings::FileIdentity file{quint64(st.st_dev), quint64(st.st_ino)};
    const struct {
        const char* what;
        kv::settings::FileIdentity checked;
        bool opens;
    } cases[] = {
        {"the very file", file, true},
        {"its inode on another device", {file.device + 1, file.inode}, false},
        {"another inode on its device", {file.device, file.inode + 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Connection opened;
        try {
            opened.open(name, {}, c.checked);
            EXPECT_TRUE(c.opens) << "opened as another file than the one checked";
            EXPECT_TRUE(hasSchemaVersion(opened));
        } catch (const Refused& e) {
            EXPECT_FALSE(c.opens) << e.serverText().toStdString();
            EXPECT_TRUE(e.serverText().startsWith(
                QStringLiteral("Kolvara neizmanto failu %1 !!!\nTā vietā tika ielikts cits fails.\n").arg(name)))
                << e.serverText().toStdString();
            EXPECT_FALSE(opened.isOpen());
        }
    }

    // another plain file renamed over the one checked: a file, not a link
    ASSERT_EQ(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(name).constData()), 0);
    Connection swapped;
    try {
        swapped.open(name, {}, file);
        ADD_FAILURE() << "opened another file than the one checked";
    } catch (const Refused& e) {
        EXPECT_TRUE(e.serverText().startsWith(
            QStringLiteral("Kolvara neizmanto failu %1 !!!\nTā vietā tika ielikts cits fails.\n").arg(name)))
            << e.serverText().toStdString();
    }
    EXPECT_FALSE(swapped.isOpen());
}
