// The engine opens a local database file by its name twice, the second time
// to write: every entry that hands a local database to the engine (the
// login, --create-database, --upgrade-database) first follows the name from
// "/" as the system does, and where another user than the user and root
// could put another file under it on the way, opens and makes nothing, and
// names the place. As the test's own user and as an ordinary one.
#include "ProgramRun.h"
#include "support/Accounts.h"
#include "support/FileBytes.h"
#include "support/FolderWatch.h"
#include "support/OtherUser.h"
#include "support/QStringPrinting.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <tuple>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using kv::test::Account;

bool setOwner(const QString& path, uid_t uid, gid_t gid, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::chown(name.constData(), uid, gid) == 0 && ::chmod(name.constData(), mode) == 0;
}

struct Entry {
    const char* name;
    QString program;
    QStringList args; // %1: the database
};

} // namespace

TEST(LocalDatabasePath, WhereAnotherUserCouldPutAFileUnderTheNameNothingIsOpenedOrMade)
{
    QList<Account> users{{kv::test::loginName(::getuid()), ::getuid(), ::getgid()}};
    std::optional<Account> another = kv::test::account("bin");
    if (::getuid() == 0) {
        if (const auto clerk = kv::test::account("sync"))
            users << *clerk;
    }
    if (!another)
        GTEST_SKIP() << "the user bin is not there";
    enum class Expect { Refused, Opened };
    const struct {
        const char* what;
        QString database; // in the test's folder
        QString told;     // the line after the headline; %1 the test's folder
        QString help;     // a line of what helps: the database moved (each place here is another user's)
        Expect expect;
    } cases[] = {
        {"a link on the way to a folder every user may write", QStringLiteral("sava/uz-kopigo/DB.FDB"),
         QStringLiteral("Mapē %1/visiem drīkst rakstīt visi datora lietotāji, un tai nav t bita (sticky): katrs no "
                        "viņiem tajā var pārdēvēt failus un to vietā ielikt citus."),
         QStringLiteral("Pārvietojiet datu bāzi uz savu mapi, kuras ceļā %1/visiem nav"), Expect::Refused},
        {"a folder every user may write in higher up the path",
         QStringLiteral("visiem/sava/DB.FDB"),
         QStringLiteral("Mapē %1/visiem drīkst rakstīt visi datora lietotāji, un tai nav t bita (sticky): katrs no "
                        "viņiem tajā var pārdēvēt failus un to vietā ielikt citus."),
         QStringLiteral("Pārvietojiet datu bāzi uz savu mapi, kuras ceļā %1/visiem nav"), Expect::Refused},
        {"a folder of another user higher up the path", QStringLiteral("bin-mape/sava/DB.FDB"),
         QStringLiteral("Mape %1/bin-mape pieder lietotājam bin: tas tajā var pārdēvēt failus un to vietā ielikt citus."),
         QStringLiteral("Pārvietojiet datu bāzi uz savu mapi, kuras ceļā %1/bin-mape nav"), Expect::Refused},
        {"a folder of another user", QStringLiteral("bin-mape/DB.FDB"),
         QStringLiteral("Mape %1/bin-mape pieder lietotājam bin: tas tajā var pārdēvēt failus un to vietā ielikt citus."),
         QStringLiteral("Pārvietojiet datu bāzi uz savu mapi, kuras ceļā %1/bin-mape nav"), Expect::Refused},
        {"another user's folder in a folder every user may write in with the sticky bit",
         QStringLiteral("kopiga/bin-mape/DB.FDB"),
         QStringLiteral("%1/kopiga/bin-mape pieder lietotājam bin, un mapē %1/kopiga drīkst rakstīt arī citi: bin to var "
                        "pārdēvēt un tā vietā ielikt citu failu vai saiti."),
         QStringLiteral("Pārvietojiet datu bāzi uz savu mapi, kuras ceļā %1/kopiga/bin-mape nav"), Expect::Refused},
        {"the user's own folder in a folder every user may write in with the sticky bit",
         QStringLiteral("kopiga/sava/DB.FDB"), {}, {}, Expect::Opened},
    };
    for (const Account& who : users) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + who.name.toStdString());
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
            const QString at = dir.path();
            for (const auto& [folder, uid, mode] :
                 {std::tuple{QStringLiteral("sava"), who.uid, mode_t(0700)},
                  std::tuple{QStringLiteral("visiem"), another->uid, mode_t(0777)},
                  std::tuple{QStringLiteral("visiem/sava"), who.uid, mode_t(0700)},
                  std::tuple{QStringLiteral("bin-mape"), another->uid, mode_t(0755)},
                  std::tuple{QStringLiteral("bin-mape/sava"), who.uid, mode_t(0700)},
                  std::tuple{QStringLiteral("kopiga"), uid_t(0), mode_t(01777)},
                  std::tuple{QStringLiteral("kopiga/bin-mape"), another->uid, mode_t(0755)},
                  std::tuple{QStringLiteral("kopiga/sava"), who.uid, mode_t(0700)}}) {
                ASSERT_TRUE(QDir().mkpath(at + u'/' + folder));
                ASSERT_TRUE(setOwner(at + u'/' + folder, uid, uid == who.uid ? who.gid : uid, mode));
            }
            ASSERT_TRUE(QFile::link(at + QStringLiteral("/visiem"), at + QStringLiteral("/sava/uz-kopigo")));
            ASSERT_EQ(::lchown(QFile::encodeName(at + QStringLiteral("/sava/uz-kopigo")).constData(), who.uid, who.gid), 0);
            const QString database = at + u'/' + c.database;
            const QString created = QFileInfo(database).absolutePath() + QStringLiteral("/JAUNA.FDB");
            ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), database));
            ASSERT_TRUE(setOwner(database, who.uid, who.gid, 0600));
            const QByteArray before = kv::test::fileBytes(database);
            const QString real = QFileInfo(database).canonicalPath();

            const Entry entries[] = {
                {"the login", kv::test::buildPath(QStringLiteral(KV_LOGIN_PROBE)), {database, QStringLiteral("ADMIN")}},
                {"--upgrade-database", kv::test::buildPath(QStringLiteral(KV_PROGRAM)),
                 {QStringLiteral("--upgrade-database"), database}},
                {"--create-database", kv::test::buildPath(QStringLiteral(KV_PROGRAM)),
                 {QStringLiteral("--create-database"), created}},
            };
            for (const Entry& e : entries) {
                SCOPED_TRACE(e.name);
                kv::test::FolderWatch opens(real, IN_OPEN | IN_CREATE);
                ASSERT_TRUE(opens.isWatching());
                const kv::test::RunResult r = kv::test::runAs(who, who.gid, at, e.program, e.args);
                if (c.expect == Expect::Opened) {
                    EXPECT_EQ(r.exitCode, 0) << r.said.toStdString();
                    continue;
                }
                const QString named = e.args.contains(created) ? created : database;
                EXPECT_EQ(r.exitCode, 1) << r.said.toStdString();
                EXPECT_TRUE(r.said.contains(QStringLiteral("Kolvara neatver datu bāzi %1 !!!\n%2\n")
                                                .arg(named, c.told.arg(at))))
                    << r.said.toStdString();
                EXPECT_TRUE(r.said.contains(c.help.arg(at))) << r.said.toStdString();
                EXPECT_FALSE(r.said.contains(QStringLiteral("sudo"))) << r.said.toStdString();
                EXPECT_EQ(opens.names(), QStringList()) << "opened or made in the folder of the database";
                EXPECT_TRUE(kv::test::fileBytes(database) == before) << "the database was changed";
                EXPECT_FALSE(QFileInfo::exists(created));
            }
        }
    }
}

namespace {

// A clerk and another user, each with a group of their own (a user-private
// group), and a group of the two: accounts of the test's own.
struct Office {
    Office()
        : ids(kv::test::Accounts::freeIds(3, 63200))
        , clerk{QStringLiteral("kvklerks"), ids[0], ids[0]}
        , other(ids[1])
        , group(ids[2])
        , accounts(users(), kv::test::Accounts::ownGroups(users())
                                + QList<kv::test::Accounts::Group>{{QStringLiteral("kvbirojs"), group,
                                                                    {QStringLiteral("kvklerks"), QStringLiteral("kvcits")}}})
    {
    }
    QList<kv::test::Accounts::User> users() const
    {
        return {{clerk.name, clerk.uid, clerk.gid}, {QStringLiteral("kvcits"), other, other}};
    }

    QList<uid_t> ids;
    Account clerk;
    uid_t other;
    gid_t group;
    kv::test::Accounts accounts;
};

// Runs a command line of what a refusal says helps ("  chmod go-w /x") as
// `who`: its words split at blanks (the test's paths have none).
kv::test::RunResult follow(const Account& who, gid_t group, const QString& dir, const QString& line)
{
    const QStringList words = line.trimmed().split(u' ', Qt::SkipEmptyParts);
    return kv::test::runAs(who, group, dir, QStringLiteral("/usr/bin/") + words.first(), words.mid(1));
}

} // namespace

// What a refusal says helps fits the place at fault and takes nothing from
// anybody: for the user's own folder or file, closing it to the others
// named (chmod go-w, or the ACL's entry for the user it lets write taken
// away), and done so, the database opens (a file, told before the command
// that what others wrote into it meanwhile stays); for another user's file (in a folder
// everybody may write in, as /tmp, or in the user's own; root's that its
// group may write, as the earlier setup of a group left it), its owner or
// the administrator putting it in the user's folder, told that what its
// owner or whoever else may write it put into it stays there and runs as
// the user; for another user's folder or a folder everybody may write in
// higher up that is not the user's, the database moved to the user's own
// folder. Never anything done to the
// place for the group (chown root, chmod 3770, the sticky bit). A folder
// only others (not its group) may write in (0757) is refused as well. And
// the server is named for a database several users share. As a clerk.
TEST(LocalDatabasePath, WhatHelpsFitsThePlaceAndTakesNothingFromAnybody)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "folders and files of other users of the computer need root";
    const Office people;
    ASSERT_TRUE(people.accounts.isReady());
    const Account& clerk = people.clerk;
    const uid_t clerkId = clerk.uid;
    const uid_t otherId = people.other;
    const gid_t office = people.group;
    const QString moved = QStringLiteral("Pārvietojiet datu bāzi uz savu mapi, kuras ceļā %1 nav");
    const QString notOwn = QStringLiteral("Kolvara atver tikai jūsu pašu datu bāzes failu. Ja šī datu bāze ir jūsu, lai "
                                          "tās īpašnieks (%1) vai datora administrators to novieto jūsu mapē kā "
                                          "jūsu failu.");
    // taken as the user's own, another's file keeps what was put into it,
    // which then runs as the user
    const QString keeps = QStringLiteral("Tas, ko tajā ielicis tās īpašnieks (%1)%2, tur paliek arī jūsu mapē: pieņemiet "
                                         "to kā savu tikai tad, ja zināt, ka tā nav noticis.");
    const QString alsoOthers = QStringLiteral(" vai kāds cits, kas tajā drīkst rakstīt");
    struct FileOf {
        uid_t uid;
        gid_t gid;
        mode_t mode;
    };
    const FileOf own{clerkId, clerkId, 0600};
    const FileOf others{otherId, otherId, 0644};
    const struct {
        const char* what;
        QString database;      // in the test's folder
        FileOf file;           // whose the database is, and its mode
        QString told;          // the line after the headline; %1 the test's folder
        QStringList help;      // lines of what helps; %1 the test's folder
        bool followed = false; // done as said, the database opens
    } cases[] = {
        {"another user's file in a folder everybody may write in, with the sticky bit (as /tmp)",
         QStringLiteral("kopiga/CITA.FDB"), others,
         QStringLiteral("%1/kopiga/CITA.FDB pieder lietotājam kvcits, un mapē %1/kopiga drīkst rakstīt arī citi: kvcits to "
                        "var pārdēvēt un tā vietā ielikt citu failu vai saiti."),
         {notOwn.arg(QStringLiteral("kvcits")), keeps.arg(QStringLiteral("kvcits"), QString())}},
        {"another user's file its group may write, in a folder everybody may write in, with the sticky bit",
         QStringLiteral("kopiga/CITA-GRUPAS.FDB"), FileOf{otherId, office, 0660},
         QStringLiteral("%1/kopiga/CITA-GRUPAS.FDB pieder lietotājam kvcits, un mapē %1/kopiga drīkst rakstīt arī citi: "
                        "kvcits to var pārdēvēt un tā vietā ielikt citu failu vai saiti."),
         {notOwn.arg(QStringLiteral("kvcits")), keeps.arg(QStringLiteral("kvcits"), alsoOthers)}},
        {"another user's file in the user's own folder", QStringLiteral("sava/CITA.FDB"), others,
         QStringLiteral("Datu bāzes fails %1/sava/CITA.FDB pieder lietotājam kvcits: tajā drīkst rakstīt kvcits."),
         {notOwn.arg(QStringLiteral("kvcits")), keeps.arg(QStringLiteral("kvcits"), QString())}},
        {"root's file its group may write, as the earlier setup of a group left it", QStringLiteral("sava/ROOTA.FDB"),
         FileOf{0, office, 0660},
         QStringLiteral("Datu bāzes fails %1/sava/ROOTA.FDB pieder lietotājam root: tajā drīkst rakstīt root un grupas "
                        "kvbirojs dalībnieki."),
         {notOwn.arg(QStringLiteral("root")), keeps.arg(QStringLiteral("root"), alsoOthers)}},
        {"another user's folder", QStringLiteral("cita-mape/DB.FDB"), own,
         QStringLiteral("Mape %1/cita-mape pieder lietotājam kvcits: tas tajā var pārdēvēt failus un to vietā ielikt citus."),
         {moved.arg(QStringLiteral("%1/cita-mape"))}},
        {"a folder everybody may write in higher up, another user's", QStringLiteral("visiem/sava/DB.FDB"), own,
         QStringLiteral("Mapē %1/visiem drīkst rakstīt visi datora lietotāji, un tai nav t bita (sticky): katrs no "
                        "viņiem tajā var pārdēvēt failus un to vietā ielikt citus."),
         {moved.arg(QStringLiteral("%1/visiem"))}},
        {"the user's own folder everybody may write in higher up", QStringLiteral("sava-visiem/sava/DB.FDB"), own,
         QStringLiteral("Mapē %1/sava-visiem drīkst rakstīt visi datora lietotāji, un tai nav t bita (sticky): katrs no "
                        "viņiem tajā var pārdēvēt failus un to vietā ielikt citus."),
         {QStringLiteral("  chmod go-w %1/sava-visiem")}, true},
        {"the user's own folder only others (not its group) may write in (0757)", QStringLiteral("citiem/DB.FDB"), own,
         QStringLiteral("Mapē %1/citiem drīkst rakstīt visi datora lietotāji, un tai nav t bita (sticky): katrs no "
                        "viņiem tajā var pārdēvēt failus un to vietā ielikt citus."),
         {QStringLiteral("  chmod go-w %1/citiem")}, true},
        {"the user's own folder its group may write in", QStringLiteral("grupas/DB.FDB"), own,
         QStringLiteral("Mapē %1/grupas drīkst rakstīt arī grupas kvbirojs dalībnieki, un tai nav t bita (sticky): katrs "
                        "no viņiem tajā var pārdēvēt failus un to vietā ielikt citus."),
         {QStringLiteral("  chmod go-w %1/grupas")}, true},
        {"the user's own file its group may write", QStringLiteral("sava/GRUPAS.FDB"), FileOf{clerkId, office, 0660},
         QStringLiteral("Datu bāzes failā %1/sava/GRUPAS.FDB drīkst rakstīt arī grupas kvbirojs dalībnieki."),
         {QStringLiteral("Ja citi tajā jau ir rakstījuši, tas, ko viņi tajā ielikuši, tur paliek"),
          QStringLiteral("  chmod go-w %1/sava/GRUPAS.FDB")},
         true},
        {"the user's own folder an ACL lets another user write in", QStringLiteral("acl/DB.FDB"), own,
         QStringLiteral("Mapē %1/acl drīkst rakstīt arī lietotājs kvcits (to atļauj ACL), un tai nav t bita (sticky): "
                        "tas tajā var pārdēvēt failus un to vietā ielikt citus."),
         {QStringLiteral("  setfacl -x u:kvcits %1/acl")}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
        const QString at = QFileInfo(dir.path()).canonicalFilePath();
        for (const auto& [folder, uid, gid, mode] :
             {std::tuple{QStringLiteral("sava"), clerkId, clerkId, mode_t(0700)},
              std::tuple{QStringLiteral("kopiga"), uid_t(0), gid_t(0), mode_t(01777)},
              std::tuple{QStringLiteral("cita-mape"), otherId, otherId, mode_t(0755)},
              std::tuple{QStringLiteral("visiem"), otherId, otherId, mode_t(0777)},
              std::tuple{QStringLiteral("visiem/sava"), clerkId, clerkId, mode_t(0700)},
              std::tuple{QStringLiteral("sava-visiem"), clerkId, clerkId, mode_t(0777)},
              std::tuple{QStringLiteral("sava-visiem/sava"), clerkId, clerkId, mode_t(0700)},
              std::tuple{QStringLiteral("citiem"), clerkId, clerkId, mode_t(0757)},
              std::tuple{QStringLiteral("grupas"), clerkId, office, mode_t(0770)},
              std::tuple{QStringLiteral("acl"), clerkId, clerkId, mode_t(0700)}}) {
            ASSERT_TRUE(QDir().mkpath(at + u'/' + folder));
            ASSERT_TRUE(setOwner(at + u'/' + folder, uid, gid, mode));
        }
        const kv::test::RunResult acl = kv::test::runAs(clerk, clerkId, at, QStringLiteral("/usr/bin/setfacl"),
                                                        {QStringLiteral("-m"), QStringLiteral("u:kvcits:rwx"), at + QStringLiteral("/acl")});
        ASSERT_EQ(acl.exitCode, 0) << "no ACL set (the package acl, scripts/install-deps): " << acl.said.toStdString();
        const QString database = at + u'/' + c.database;
        ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), database));
        ASSERT_TRUE(setOwner(database, c.file.uid, c.file.gid, c.file.mode));
        const QByteArray before = kv::test::fileBytes(database);

        kv::test::FolderWatch opens(QFileInfo(database).absolutePath(), IN_OPEN);
        ASSERT_TRUE(opens.isWatching());
        const QStringList login{database, QStringLiteral("ADMIN")};
        const QString probe = kv::test::buildPath(QStringLiteral(KV_LOGIN_PROBE));
        const kv::test::RunResult r = kv::test::runAs(clerk, office, at, probe, login);
        EXPECT_EQ(r.exitCode, 1) << r.said.toStdString();
        EXPECT_TRUE(r.said.contains(QStringLiteral("Kolvara neatver datu bāzi %1 !!!\n%2\n").arg(database, c.told.arg(at))))
            << r.said.toStdString();
        // in their order: what warns before what is done
        QStringList commands;
        qsizetype told = 0;
        for (const QString& help : c.help) {
            const QString line = help.contains(QStringLiteral("%1")) ? help.arg(at) : help;
            const bool command = line.startsWith(QStringLiteral("  "));
            const qsizetype found = r.said.indexOf(command ? line + u'\n' : line, told);
            EXPECT_GE(found, 0) << line.toStdString() << " not in, or not after what comes before it: " << r.said.toStdString();
            told = std::max(told, found);
            if (command)
                commands << line;
        }
        EXPECT_TRUE(r.said.contains(QStringLiteral("Datu bāzi, ko lieto vairāki lietotāji, glabā Firebird datu bāzu "
                                                   "serverī, ko sagatavo scripts/server-setup")))
            << r.said.toStdString();
        // nothing done to a place for the group, nothing taken from others
        for (const QString& never : {QStringLiteral("chown"), QStringLiteral("3770"), QStringLiteral("+t"),
                                     QStringLiteral("sudo"), QStringLiteral("g+rw")})
            EXPECT_FALSE(r.said.contains(never)) << never.toStdString() << " in: " << r.said.toStdString();
        EXPECT_EQ(opens.names(), QStringList()) << "opened in the folder of the database";
        EXPECT_TRUE(kv::test::fileBytes(database) == before) << "the database was changed";
        if (!c.followed)
            continue;
        for (const QString& command : commands) {
            const kv::test::RunResult done = follow(clerk, office, at, command);
            ASSERT_EQ(done.exitCode, 0) << command.toStdString() << ": " << done.said.toStdString();
        }
        const kv::test::RunResult again = kv::test::runAs(clerk, office, at, probe, login);
        EXPECT_EQ(again.exitCode, 0) << again.said.toStdString();
    }
}

// A clerk whose group is her own (a user-private group: no other user's
// primary group, nobody else listed), with the file-creation mask 002 some
// desktops give: the folders she makes are her group's to write as well
// ("~/Koplietot", 0775), and so is a database she copies there (0664); the
// program makes and opens databases there, as in any folder of hers. The
// same folder whose group holds another user too is refused.
TEST(LocalDatabasePath, AFolderOfAUserPrivateGroupIsTheUsersAlone)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "other users of the computer need root";
    const Office people;
    ASSERT_TRUE(people.accounts.isReady());
    const Account& clerk = people.clerk;
    const uid_t clerkId = clerk.uid;
    const gid_t office = people.group;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
    const QString at = QFileInfo(dir.path()).canonicalFilePath();
    for (const auto& [gid, works] : {std::pair{gid_t(clerkId), true}, std::pair{office, false}}) {
        SCOPED_TRACE(works ? "her own group" : "a group another user is in");
        const QString shared = at + (works ? QStringLiteral("/Koplietot") : QStringLiteral("/Birojs"));
        ASSERT_TRUE(QDir().mkpath(shared));
        ASSERT_TRUE(setOwner(shared, clerkId, gid, 0775));
        const QString copied = shared + QStringLiteral("/KOPIJA.FDB");
        ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), copied));
        ASSERT_TRUE(setOwner(copied, clerkId, gid, 0664));
        const QString made = shared + QStringLiteral("/JAUNA.FDB");
        // under the mask 002, as her desktop starts it
        const QString program = kv::test::buildPath(QStringLiteral(KV_PROGRAM));
        const QStringList sh{QStringLiteral("-c"), QStringLiteral("umask 002 && exec \"$0\" \"$@\"")};
        const kv::test::RunResult create =
            kv::test::runAs(clerk, clerkId, at, QStringLiteral("/bin/sh"), sh + QStringList{program, QStringLiteral("--create-database"), made});
        const kv::test::RunResult upgrade =
            kv::test::runAs(clerk, clerkId, at, QStringLiteral("/bin/sh"), sh + QStringList{program, QStringLiteral("--upgrade-database"), copied});
        const kv::test::RunResult login = kv::test::runAs(clerk, clerkId, at, QStringLiteral("/bin/sh"),
            sh + QStringList{kv::test::buildPath(QStringLiteral(KV_LOGIN_PROBE)), copied, QStringLiteral("ADMIN")});
        if (works) {
            EXPECT_EQ(create.exitCode, 0) << create.said.toStdString();
            EXPECT_EQ(kv::test::ownerOf(made), (kv::test::FileOwner{clerkId, gid, 0600}));
            EXPECT_EQ(upgrade.exitCode, 0) << upgrade.said.toStdString();
            EXPECT_EQ(login.exitCode, 0) << login.said.toStdString();
            continue;
        }
        const QString told = QStringLiteral("Mapē %1 drīkst rakstīt arī grupas kvbirojs dalībnieki").arg(shared);
        for (const kv::test::RunResult& r : {create, upgrade, login}) {
            EXPECT_EQ(r.exitCode, 1) << r.said.toStdString();
            EXPECT_TRUE(r.said.contains(told)) << r.said.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(made));
    }
}
