// Following a local database's path from "/" as the system does, before the
// engine is given it: where another user than the user and root could put
// another file under the name on the way, the place and why; else the path
// the name leads to. A table of paths, followed by the test's own user and
// by an ordinary one (in a child of the test with only that user's ids).
#include "platform/db/BackupRights.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabaseFileCopy.h"
#include "platform/db/DatabasePath.h"
#include "platform/db/DbError.h"
#include "platform/db/Migrations.h"
#include "support/Accounts.h"
#include "support/FileBytes.h"
#include "support/OtherUser.h"
#include "support/QStringPrinting.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using kv::db::PathRefusal;
using Reason = kv::db::PathRefusal::Reason;

namespace {

// An ordinary user and another one, ids no account of the machine has.
constexpr uid_t kClerk = 4711;
constexpr uid_t kOther = 4712;

bool setOwner(const QString& path, uid_t uid, gid_t gid, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::lchown(name.constData(), uid, gid) == 0 && (mode == 0 || ::chmod(name.constData(), mode) == 0);
}

// What the walk found, in a line a test compares: "refused <reason> <place>"
// or "file <path> <there|missing>", the test's folder written as "~".
QString told(const kv::db::WalkedPath& walked, const QString& dir)
{
    const auto shown = [&dir](QString path) { return path.replace(dir, QStringLiteral("~")); };
    if (walked.refused) {
        static const char* const names[] = {"others-may-write", "others-folder", "others-entry", "too-many-links",
                                            "not-looked", "others-file", "file-open-to-others"};
        QString line = QStringLiteral("refused %1 %2").arg(QLatin1String(names[int(walked.refused->reason)]),
                                                           shown(walked.refused->place));
        if (walked.refused->reason == Reason::OthersEntry)
            line += u' ' + shown(walked.refused->folder);
        return line;
    }
    return QStringLiteral("file %1 %2").arg(shown(walked.file), walked.exists ? QStringLiteral("there")
                                                                                : QStringLiteral("missing"));
}

// Sets an ACL on `folder` that lets the user `uid` write in it (mode bits as
// they were for its owner and others); false where the file system keeps none.
bool letWriteByAcl(const QString& folder, uid_t uid)
{
    struct Entry {
        quint16 tag;
        quint16 perm;
        quint32 id;
    };
    struct Acl {
        quint32 version = 2;
        Entry entries[5];
    } acl{2, {{0x01, 7, quint32(-1)}, {0x02, 7, uid}, {0x04, 0, quint32(-1)}, {0x10, 7, quint32(-1)}, {0x20, 0, quint32(-1)}}};
    return ::setxattr(QFile::encodeName(folder).constData(), "system.posix_acl_access", &acl, sizeof acl, 0) == 0;
}

} // namespace

TEST(DatabasePath, AWalkFromTheRootFindsWhereAnotherUserCouldPutAFileUnderTheName)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "folders and files of other users of the computer need root";
    if (::getpwuid(kClerk) || ::getpwuid(kOther))
        GTEST_SKIP() << "the ids " << kClerk << " and " << kOther << " are taken on this computer";
    // a group another user is in besides the folder's owner
    const gid_t kShared = kv::test::Accounts::freeIds(1, 4713).first();
    kv::test::Accounts accounts({}, {{QStringLiteral("kvkopa"), kShared, {QStringLiteral("kvcits")}}});
    ASSERT_TRUE(accounts.isReady());
    // what stands in the test's folder: a folder (made with those above it),
    // a file, or a link, whose and with which mode
    struct Made {
        enum Kind { Folder, File, Link } kind;
        QString name;   // in the test's folder
        int owner;      // -1: the user who follows the path, -2: another user
        mode_t mode;    // nothing for a link
        QString target; // of a link ("~/…" or relative)
        bool shared = false; // of a group another user is in (else of the owner's number)
    };
    constexpr int kMe = -1;
    constexpr int kAnother = -2;
    const auto sava = Made{Made::Folder, "sava", kMe, 0700, {}};
    const auto kopiga = Made{Made::Folder, "kopiga", 0, 01777, {}};
    const auto visiem = Made{Made::Folder, "visiem", 0, 0777, {}};
    const auto chain = [](int links) {
        QList<Made> made{Made{Made::Folder, "sava", kMe, 0700, {}}};
        for (int i = 0; i < links; ++i)
            made << Made{Made::Link, QStringLiteral("sava/l%1").arg(i), kMe, 0, QStringLiteral("l%1").arg(i + 1)};
        made << Made{Made::Folder, QStringLiteral("sava/l%1").arg(links), kMe, 0700, {}};
        return made;
    };
    const struct Case {
        const char* what;
        QList<Made> made;
        QString path; // "~/…", or relative to "~"
        QString expected;
    } cases[] = {
        {"the user's own folder and file", {sava, {Made::File, "sava/DB.FDB", kMe, 0600, {}}}, "~/sava/DB.FDB",
         "file ~/sava/DB.FDB there"},
        {"a file not there yet in the user's own folder", {sava}, "~/sava/JAUNA.FDB", "file ~/sava/JAUNA.FDB missing"},
        {"a folder on the way not there", {sava}, "~/sava/nav/../DB.FDB", "file ~/sava/nav/../DB.FDB missing"},
        {"a folder of another user", {{Made::Folder, "cita", kAnother, 0755, {}}, {Made::File, "cita/DB.FDB", kMe, 0600, {}}},
         "~/cita/DB.FDB", "refused others-folder ~/cita"},
        {"a folder the group may write in, no sticky bit",
         {{Made::Folder, "grupa", kMe, 02770, {}, true}, {Made::File, "grupa/DB.FDB", kMe, 0600, {}}}, "~/grupa/DB.FDB",
         "refused others-may-write ~/grupa"},
        {"a folder every user may write in, no sticky bit", {visiem}, "~/visiem/JAUNA.FDB",
         "refused others-may-write ~/visiem"},
        {"a file not there yet in a folder others may write in, with the sticky bit", {kopiga}, "~/kopiga/JAUNA.FDB",
         "file ~/kopiga/JAUNA.FDB missing"},
        {"the user's file in a sticky folder others may write in", {kopiga, {Made::File, "kopiga/DB.FDB", kMe, 0600, {}}},
         "~/kopiga/DB.FDB", "file ~/kopiga/DB.FDB there"},
        {"the user's file in root's sticky folder its group may write in",
         {{Made::Folder, "grupas", 0, 03775, {}, true}, {Made::File, "grupas/DB.FDB", kMe, 0600, {}}}, "~/grupas/DB.FDB",
         "file ~/grupas/DB.FDB there"},
        {"another user's file in a sticky folder others may write in",
         {kopiga, {Made::File, "kopiga/DB.FDB", kAnother, 0666, {}}}, "~/kopiga/DB.FDB",
         "refused others-entry ~/kopiga/DB.FDB ~/kopiga"},
        {"another user's folder in a sticky folder others may write in",
         {kopiga, {Made::Folder, "kopiga/cita", kAnother, 0755, {}}}, "~/kopiga/cita/DB.FDB",
         "refused others-entry ~/kopiga/cita ~/kopiga"},
        {"another user's link in a sticky folder others may write in",
         {kopiga, sava, {Made::File, "sava/DB.FDB", kMe, 0600, {}}, {Made::Link, "kopiga/saite.FDB", kAnother, 0, "~/sava/DB.FDB"}},
         "~/kopiga/saite.FDB", "refused others-entry ~/kopiga/saite.FDB ~/kopiga"},
        {"the user's link in a sticky folder others may write in",
         {kopiga, sava, {Made::File, "sava/DB.FDB", kMe, 0600, {}}, {Made::Link, "kopiga/saite.FDB", kMe, 0, "~/sava/DB.FDB"}},
         "~/kopiga/saite.FDB", "file ~/sava/DB.FDB there"},
        {"a link in the user's folder through a folder every user may write in",
         {sava, visiem, {Made::Link, "sava/uz", kMe, 0, "~/visiem"}}, "~/sava/uz/DB.FDB",
         "refused others-may-write ~/visiem"},
        {"a link and \"..\" after it, from where the link led",
         {{Made::Folder, "a", kMe, 0700, {}}, {Made::Folder, "x/y", kMe, 0700, {}}, {Made::Folder, "x", kMe, 0700, {}},
          {Made::File, "x/KOLEDZA.FDB", kMe, 0600, {}}, {Made::Link, "a/l2", kMe, 0, "~/x/y"}},
         "~/a/l2/../KOLEDZA.FDB", "file ~/x/KOLEDZA.FDB there"},
        {"a relative link and \".\"",
         {sava, {Made::Folder, "sava/dati", kMe, 0700, {}}, {Made::File, "sava/dati/DB.FDB", kMe, 0600, {}},
          {Made::Link, "sava/rel", kMe, 0, "dati/../dati"}},
         "~/sava/rel/./DB.FDB", "file ~/sava/dati/DB.FDB there"},
        {"a path relative to the working folder", {sava, {Made::File, "sava/DB.FDB", kMe, 0600, {}}},
         "sava/../sava/DB.FDB", "file ~/sava/DB.FDB there"},
        {"two links that lead to each other",
         {sava, {Made::Link, "sava/a", kMe, 0, "b"}, {Made::Link, "sava/b", kMe, 0, "a"}}, "~/sava/a/DB.FDB",
         "refused too-many-links ~/sava/a"},
        {"40 links one after another", chain(40), "~/sava/l0/JAUNA.FDB", "file ~/sava/l40/JAUNA.FDB missing"},
        {"41 links one after another", chain(41), "~/sava/l0/JAUNA.FDB", "refused too-many-links ~/sava/l40"},
    };
    for (const uid_t me : {uid_t(0), kClerk}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (me == 0 ? ", root" : ", an ordinary user"));
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            // passed through by everybody, written by nobody else
            ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
            const QString d = QFileInfo(dir.path()).canonicalFilePath();
            for (const Made& m : c.made) {
                const QString at = d + u'/' + m.name;
                const uid_t uid = m.owner == kMe ? me : m.owner == kAnother ? (me == kOther ? kClerk : kOther) : uid_t(m.owner);
                if (m.kind == Made::Folder) {
                    ASSERT_TRUE(QDir().mkpath(at));
                } else if (m.kind == Made::File) {
                    QFile f(at);
                    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                } else {
                    ASSERT_TRUE(QFile::link(QString(m.target).replace(QStringLiteral("~"), d), at));
                }
                ASSERT_TRUE(setOwner(at, uid, m.shared ? kShared : uid, m.kind == Made::Link ? 0 : m.mode))
                    << m.name.toStdString();
            }
            const QString path = QString(c.path).replace(QStringLiteral("~"), d);
            const std::optional<QString> said = kv::test::saidAs(me, [&] {
                if (::chdir(QFile::encodeName(d).constData()) != 0)
                    return QStringLiteral("no working folder");
                return told(kv::db::walkPath(path), d);
            });
            ASSERT_TRUE(said.has_value());
            EXPECT_EQ(*said, c.expected);
        }
    }
}

// A folder whose mode lets only its owner write, but whose ACL lets another
// user write too: the group's bits of its mode show the ACL's mask, and the
// folder is refused as one its group may write in.
TEST(DatabasePath, AFolderAnAclLetsAnotherUserWriteInIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = QFileInfo(dir.path()).canonicalFilePath() + QStringLiteral("/acl");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
    ASSERT_FALSE(kv::db::walkPath(folder + QStringLiteral("/DB.FDB")).refused);
    if (!letWriteByAcl(folder, kOther))
        GTEST_SKIP() << "the file system of the temporary folder keeps no ACL";
    const kv::db::WalkedPath walked = kv::db::walkPath(folder + QStringLiteral("/DB.FDB"));
    ASSERT_TRUE(walked.refused);
    EXPECT_EQ(walked.refused->reason, Reason::OthersMayWrite);
    EXPECT_EQ(walked.refused->place, folder);
}

// Every entry of the layer that gives a local database to the engine or
// copies one (an open, a create, forced writes, the backup's question, the
// upgrade's copy, a new database made or copied)
// refuses a path through a folder others may write in, naming it, and
// neither opens, makes nor copies anything there. A server's database is
// not followed: its path is the server's (the test's server runs as this
// user, so it opens a file in that folder).
TEST(DatabasePath, EveryEntryRefusesAPathOthersCouldChangeAndAServersIsNotFollowed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString open = QFileInfo(dir.path()).canonicalFilePath() + QStringLiteral("/visiem");
    ASSERT_TRUE(QDir().mkpath(open));
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    const QString database = open + QStringLiteral("/DB.FDB");
    ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), database));
    const QString made = open + QStringLiteral("/JAUNA.FDB");
    const QByteArray before = kv::test::fileBytes(database);
    const QString told = QStringLiteral("Kolvara neatver datu bāzi %1 !!!\nMapē %2 drīkst rakstīt visi datora lietotāji, "
                                        "un tai nav t bita (sticky)");
    const struct {
        const char* what;
        QString path;
        std::function<void()> enter;
    } entries[] = {
        {"an open", database, [&] { kv::db::Connection c; c.open(database); }},
        {"a create", made, [&] { kv::db::Connection::createDatabase(made); }},
        {"forced writes", database, [&] { kv::db::Connection::setForcedWrites(database, {}, true); }},
        {"the backup's question", database, [&] { kv::db::checkBackupAllowed(database, {}); }},
        {"the upgrade's copy", database, [&] { kv::db::DatabaseFileCopy copy(database); }},
        {"a new database made", made,
         [&] { kv::db::createMigratedDatabase(made, {}, kv::db::loadMigrations(QStringLiteral(":/migrations"))); }},
        {"a new database copied", made, [&] { kv::db::copyToNewDatabaseFile(kv::test::templateDatabase(), made); }},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.what);
        try {
            e.enter();
            ADD_FAILURE() << "not refused";
        } catch (const kv::db::Refused& r) {
            EXPECT_TRUE(r.serverText().startsWith(told.arg(e.path, open))) << r.serverText().toStdString();
        }
        EXPECT_EQ(QDir(open).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("DB.FDB")});
        EXPECT_TRUE(kv::test::fileBytes(database) == before) << "the database was changed";
    }

    const QString server = kv::test::testServer();
    if (server.isEmpty())
        GTEST_SKIP() << "no test server (KV_TEST_SERVER)";
    kv::db::Connection c;
    c.open(server + u':' + database, kv::test::testServerOptions());
    EXPECT_TRUE(c.isOpen());
}

// Who else may write a folder on the way or the file at its end, as the
// system's user database tells: a group that holds nobody but the owner (a
// user-private group) is the owner's alone; any other group another user is
// in, or that is nobody's or not there, lets others write; so does an ACL
// that names another user. The file must be the user's own as well. As a
// clerk whose own group is a user-private one.
TEST(DatabasePath, AGroupHoldingNobodyButTheOwnerIsTheOwnersAlone)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "accounts of the test's own need root";
    const QList<uid_t> ids = kv::test::Accounts::freeIds(8, 63400);
    const uid_t clerk = ids[0], other = ids[1], third = ids[2];
    const gid_t office = ids[3], empty = ids[4], listed = ids[5], othersPrimary = ids[6], none = ids[7];
    const QList<kv::test::Accounts::User> users{{QStringLiteral("kvklerks"), clerk, clerk},
                                                {QStringLiteral("kvcits"), other, other}};
    kv::test::Accounts accounts(
        users + QList<kv::test::Accounts::User>{{QStringLiteral("kvtresais"), third, othersPrimary}},
        kv::test::Accounts::ownGroups(users)
            + QList<kv::test::Accounts::Group>{
                {QStringLiteral("kvbirojs"), office, {QStringLiteral("kvklerks"), QStringLiteral("kvcits")}},
                {QStringLiteral("kvtuksa"), empty, {}},
                {QStringLiteral("kvsaraksts"), listed, {QStringLiteral("kvklerks")}},
                {QStringLiteral("kvtresa"), othersPrimary, {QStringLiteral("kvklerks")}}});
    ASSERT_TRUE(accounts.isReady());
    const struct {
        const char* what;
        gid_t folderGroup; // of "d", the clerk's
        mode_t folderMode;
        uid_t fileOwner;
        gid_t fileGroup;
        mode_t fileMode;
        bool acl;          // the folder's ACL lets the other user write too
        QString expected;
    } cases[] = {
        {"the folder's group the clerk's own", clerk, 0775, clerk, clerk, 0600, false, "file ~/d/DB.FDB there"},
        {"the folder's group lists only the clerk", listed, 0775, clerk, clerk, 0600, false, "file ~/d/DB.FDB there"},
        {"the folder's group another user is in", office, 0775, clerk, clerk, 0600, false, "refused others-may-write ~/d"},
        {"the folder's group is nobody's", empty, 0775, clerk, clerk, 0600, false, "refused others-may-write ~/d"},
        {"the folder's group is another user's primary group", othersPrimary, 0775, clerk, clerk, 0600, false,
         "refused others-may-write ~/d"},
        {"the folder's group is not there", none, 0775, clerk, clerk, 0600, false, "refused others-may-write ~/d"},
        {"the folder's group the clerk's own, its ACL lets another user write", clerk, 0775, clerk, clerk, 0600, true,
         "refused others-may-write ~/d"},
        {"the file its group may write, the group the clerk's own", clerk, 0755, clerk, clerk, 0664, false,
         "file ~/d/DB.FDB there"},
        {"the file its group may write, another user in the group", clerk, 0755, clerk, office, 0664, false,
         "refused file-open-to-others ~/d/DB.FDB"},
        {"the file every user may write", clerk, 0755, clerk, clerk, 0606, false, "refused file-open-to-others ~/d/DB.FDB"},
        {"the file another user's", clerk, 0755, other, other, 0600, false, "refused others-file ~/d/DB.FDB"},
        {"the file root's", clerk, 0755, 0, 0, 0600, false, "refused others-file ~/d/DB.FDB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
        const QString d = QFileInfo(dir.path()).canonicalFilePath();
        const QString folder = d + QStringLiteral("/d");
        const QString file = folder + QStringLiteral("/DB.FDB");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(setOwner(folder, clerk, c.folderGroup, c.folderMode));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        ASSERT_TRUE(setOwner(file, c.fileOwner, c.fileGroup, c.fileMode));
        if (c.acl && !letWriteByAcl(folder, other))
            GTEST_SKIP() << "the file system of the temporary folder keeps no ACL";
        const std::optional<QString> said = kv::test::saidAs(clerk, [&] { return told(kv::db::walkPath(file), d); });
        ASSERT_TRUE(said.has_value());
        EXPECT_EQ(*said, c.expected);
    }
}
