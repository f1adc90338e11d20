// The list generator of clerks of one group, each an ordinary user of the
// computer. What the dictionaries ("KALTEP.FDB") hold runs as whoever opens
// them, as any database's does: they are always the clerk's own (0600),
// kept beside a database only in a folder nobody but the clerk may write
// in, else in the clerk's data folder; nothing another member made or put
// under their name is opened.
#include "listgen/DictionaryDatabase.h"
#include "support/FileBytes.h"
#include "support/FolderReader.h"
#include "support/FolderWatch.h"
#include "support/OtherUser.h"
#include "support/ProgramWait.h"
#include "support/QStringPrinting.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using kv::test::Account;
using kv::test::FileOwner;
using kv::test::ownerOf;

namespace {

class GroupSharedDictionaries : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::getuid() != 0)
            GTEST_SKIP() << "acting as other users of the computer needs root";
        owner = kv::test::account("nobody");
        clerk = kv::test::account("sync");
        secondClerk = kv::test::account("_apt");
        if (!owner || !clerk || !secondClerk || clerk->gid != owner->gid || secondClerk->gid != owner->gid)
            GTEST_SKIP() << "the users nobody, sync and _apt of one group are not there";
        ASSERT_TRUE(m_dir.isValid());
        // others may pass through the test's folder to theirs
        ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0711), 0);
    }

    // The main database in a folder of its own, the folder and the file as
    // given.
    QString placeDatabase(const QString& folder, const FileOwner& folderOwner, const FileOwner& fileOwner)
    {
        const QString path = m_dir.filePath(folder);
        const QString database = path + QStringLiteral("/STUDENTS.FDB");
        EXPECT_TRUE(QDir().mkpath(path));
        EXPECT_TRUE(QFile::copy(kv::test::templateDatabase(), database));
        for (const auto& [file, o] : {std::pair{path, folderOwner}, std::pair{database, fileOwner}}) {
            EXPECT_TRUE(kv::test::chownAll(file, o.uid, o.gid));
            EXPECT_EQ(::chmod(QFile::encodeName(file).constData(), mode_t(o.mode)), 0);
        }
        return database;
    }

    // The group's folder ("koledza": root's, the group may write in it, each
    // member renaming only the member's own files) with the clerk's own
    // database in it, and the clerk's own folder ("sava") with another.
    QString placeDatabaseInTheGroupsFolder()
    {
        return placeDatabase(QStringLiteral("koledza"), {0, owner->gid, 03770}, {clerk->uid, clerk->gid, 0600});
    }
    QString placeClerksOwnDatabase()
    {
        return placeDatabase(QStringLiteral("sava"), {clerk->uid, clerk->gid, 0700}, {clerk->uid, clerk->gid, 0600});
    }

    // The list generator's dictionaries opened (made when not there) and
    // read by `who`, the main database's group among its groups.
    kv::test::RunResult openListGeneratorAs(const Account& who, const QString& database)
    {
        return kv::test::runAs(who, owner->gid, m_dir.path(), kv::test::buildPath(QStringLiteral(KV_DICTIONARY_PROBE)),
                               {database});
    }

    // The same started with `more` arguments, for a test that talks with it
    // while it runs.
    bool startListGeneratorAs(QProcess& p, const Account& who, const QString& database, const QStringList& more)
    {
        return kv::test::startAs(p, who, owner->gid, m_dir.path(), kv::test::buildPath(QStringLiteral(KV_DICTIONARY_PROBE)),
                                 QStringList{database} + more);
    }

    // The commands (a program and its arguments each) run by `who` one
    // after the other, the main database's group among its groups; the
    // first that fails ends them.
    kv::test::RunResult runCommandsAs(const Account& who, const QList<QStringList>& commands)
    {
        kv::test::RunResult r;
        for (const QStringList& c : commands) {
            r = kv::test::runAs(who, owner->gid, m_dir.path(), c.first(), c.mid(1));
            if (r.exitCode != 0)
                break;
        }
        return r;
    }

    // The dictionaries `who` keeps in the data folder of the home runAs()
    // gives `who`.
    QString ownDictionaries(const Account& who) const
    {
        return m_dir.filePath(QStringLiteral("home-") + who.name) + QStringLiteral("/.local/share/ORVELIN/Kolvara/KALTEP.FDB");
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    std::optional<Account> owner, clerk, secondClerk;

private:
    QTemporaryDir m_dir;
};

} // namespace

// In the folder the group shares (each member may put files there) nobody
// but root and the member can rename a member's database, but any member
// could put another file under the dictionaries' name: each member keeps
// dictionaries of the member's own in the member's data folder, whatever
// another member put there first (a file of that member's under the name),
// which is never opened, and nothing is made in the group's folder. Beside
// a clerk's database in a folder of the clerk's alone they are made there,
// the clerk's alone.
TEST_F(GroupSharedDictionaries, InAFolderTheGroupMayWriteInEachMemberKeepsTheMembersOwn)
{
    const QString database = placeDatabaseInTheGroupsFolder();
    const QString folder = QFileInfo(database).absolutePath();
    const QString dictionaries = kv::listgen::DictionaryDatabaseName(database, {});
    // another member's, made as the list generator makes them, under the name
    {
        const QString made = path(QStringLiteral("KALTEP.FDB"));
        kv::db::Connection c;
        kv::listgen::OpenDictionaryDatabase(c, made, {});
        c.close();
        ASSERT_TRUE(kv::test::chownAll(made, secondClerk->uid, owner->gid));
        ASSERT_EQ(::chmod(QFile::encodeName(made).constData(), 0660), 0);
        ASSERT_EQ(::rename(QFile::encodeName(made).constData(), QFile::encodeName(dictionaries).constData()), 0);
    }
    const QByteArray theirs = kv::test::fileBytes(dictionaries);
    {
        kv::test::FolderWatch opens(folder, IN_OPEN | IN_CREATE | IN_MOVED_TO);
        ASSERT_TRUE(opens.isWatching());
        const kv::test::RunResult r = openListGeneratorAs(*clerk, database);
        EXPECT_EQ(r.exitCode, 0) << r.said.toStdString();
        const QStringList seen = opens.names();
        EXPECT_FALSE(seen.contains(QStringLiteral("KALTEP.FDB"))) << "another member's dictionaries were opened";
        EXPECT_EQ(seen.filter(QStringLiteral(".kvtmp")), QStringList()) << "something was made in the group's folder";
        EXPECT_EQ(ownerOf(ownDictionaries(*clerk)), (FileOwner{clerk->uid, clerk->gid, 0600}));
        EXPECT_TRUE(kv::test::fileBytes(dictionaries) == theirs) << "another member's dictionaries were changed";
    }
    // with nothing under the name, still nothing made there
    ASSERT_TRUE(QFile::remove(dictionaries));
    const kv::test::RunResult again = openListGeneratorAs(*clerk, database);
    EXPECT_EQ(again.exitCode, 0) << again.said.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dictionaries));
    EXPECT_EQ(kv::test::workNamesBeside(dictionaries), QStringList());

    const QString own = placeClerksOwnDatabase();
    const kv::test::RunResult alone = openListGeneratorAs(*clerk, own);
    ASSERT_EQ(alone.exitCode, 0) << alone.said.toStdString();
    EXPECT_EQ(ownerOf(kv::listgen::DictionaryDatabaseName(own, {})), (FileOwner{clerk->uid, clerk->gid, 0600}));
}

// Dictionaries made beside a database in a folder the group may look into
// (not write in: the maker's, setgid) are built where no other member of the
// group can open them: one who reads the folder from before the list
// generator opens opens nothing of them, neither while they are made nor
// when they are done (the maker's alone, 0600). Made by the test's own user
// and by a clerk.
TEST_F(GroupSharedDictionaries, NoOtherMemberOfTheGroupOpensThemBeforeTheyAreWhole)
{
    const gid_t group = owner->gid;
    const Account root{kv::test::loginName(0), 0, 0};
    for (const Account& maker : {root, *clerk}) {
        SCOPED_TRACE(maker.name.toStdString());
        const QString database = placeDatabase(maker.name + QStringLiteral("-grupai"), {maker.uid, group, 02750},
                                               {maker.uid, group, 0640});
        const QString dictionaries = kv::listgen::DictionaryDatabaseName(database, {});
        kv::test::FolderReader reader(QFileInfo(database).absolutePath(), secondClerk->uid, {secondClerk->gid});
        ASSERT_TRUE(reader.isReading());
        const kv::test::RunResult made = openListGeneratorAs(maker, database);
        ASSERT_EQ(made.exitCode, 0) << made.said.toStdString();
        for (const QString& name : reader.opened())
            EXPECT_EQ(name, QLatin1String("STUDENTS.FDB")) << "another member opened " << name.toStdString();
        EXPECT_EQ(ownerOf(dictionaries), (FileOwner{maker.uid, group, 0600}));
        EXPECT_EQ(kv::test::workNamesBeside(dictionaries), QStringList());
    }
}

// What is put under the dictionaries' name is never followed. Beside the
// clerk's database in the group's folder, another member's link to the
// clerk's own private database, a second name of a file, or something else
// than a plain file is that member's, who could swap it while the clerk's
// engine opens it: the clerk's list generator keeps dictionaries of the
// clerk's own in the data folder and never looks at it. The same of the
// clerk's put by root beside her database in her own folder is refused,
// naming the file and why. Either way nothing is opened through it: the
// clerk's own database stays as it was, byte for byte, and nobody opened it.
TEST_F(GroupSharedDictionaries, WhatIsPutUnderTheNameIsNeverFollowed)
{
    const QString inGroups = placeDatabaseInTheGroupsFolder();
    const QString own = placeClerksOwnDatabase();
    const QString privateDb = placeDatabase(QStringLiteral("privata"), {clerk->uid, clerk->gid, 0700},
                                            {clerk->uid, clerk->gid, 0600});
    const QByteArray privateBytes = kv::test::fileBytes(privateDb);
    ASSERT_FALSE(privateBytes.isEmpty());
    const Account root{kv::test::loginName(0), 0, 0};
    const QString clerkIs = QStringLiteral("%1:%2").arg(clerk->uid).arg(clerk->gid);
    for (const Account& by : {*secondClerk, root}) {
        const QString database = by.uid == 0 ? own : inGroups;
        const QString dictionaries = kv::listgen::DictionaryDatabaseName(database, {});
        const QString copy = QFileInfo(database).absolutePath() + QStringLiteral("/kopija.FDB");
        // what root puts there is the clerk's, as she could have put it herself
        const QStringList owned = by.uid == 0 ? QStringList{QStringLiteral("/usr/bin/chown"), QStringLiteral("-h"), clerkIs}
                                              : QStringList{QStringLiteral("/usr/bin/true")};
        const struct {
            const char* what;
            QList<QStringList> plant; // what is run
            QString why;
        } planted[] = {
            {"a link to the clerk's own database",
             {{"/usr/bin/ln", "-s", privateDb, dictionaries}, owned + QStringList{dictionaries}},
             QStringLiteral("Tā vietā ir saite uz citu vietu.")},
            {"a second name of a file",
             {{"/usr/bin/touch", copy}, owned + QStringList{copy}, {"/usr/bin/ln", copy, dictionaries}},
             QStringLiteral("Tam ir vēl cits nosaukums (cietā saite), caur kuru to var sasniegt arī citur.")},
            {"a pipe", {{"/usr/bin/mkfifo", "-m", "0600", dictionaries}, owned + QStringList{dictionaries}},
             QStringLiteral("Tas nav parasts fails.")},
        };
        for (const auto& p : planted) {
            SCOPED_TRACE(p.what + std::string(" by ") + by.name.toStdString());
            const kv::test::RunResult plant = runCommandsAs(by, p.plant);
            ASSERT_EQ(plant.exitCode, 0) << plant.said.toStdString();
            kv::test::FolderWatch opens(QFileInfo(privateDb).absolutePath(), IN_OPEN);
            ASSERT_TRUE(opens.isWatching());
            const kv::test::RunResult r = openListGeneratorAs(*clerk, database);
            if (by.uid == 0) {
                EXPECT_EQ(r.exitCode, 1) << r.said.toStdString();
                EXPECT_TRUE(r.said.contains(QStringLiteral("Kolvara neizmanto failu %1 !!!\n%2").arg(dictionaries, p.why)))
                    << r.said.toStdString();
            } else {
                EXPECT_EQ(r.exitCode, 0) << r.said.toStdString();
                EXPECT_EQ(ownerOf(ownDictionaries(*clerk)), (FileOwner{clerk->uid, clerk->gid, 0600}));
            }
            EXPECT_EQ(opens.names(), QStringList()) << "the clerk's own database was opened";
            EXPECT_EQ(kv::test::fileBytes(privateDb), privateBytes);
            ASSERT_TRUE(QFile::remove(dictionaries));
            QFile::remove(copy);
            QFile::remove(ownDictionaries(*clerk));
        }
    }
}

// A member of the group exchanges the dictionaries' name with a link to the
// clerk's own private database over and over while the clerk opens the
// list generator, beside a database in a folder the group may write in
// without the sticky bit (the earliest setup, a member's, setgid 2770): the
// main database is refused there before anything is opened, so nothing is
// opened through the name; the clerk's database stays as it was, byte for
// byte, and nobody opened it.
TEST_F(GroupSharedDictionaries, AnExchangeByAnotherMemberNeverReachesTheClerksOwnDatabase)
{
    const gid_t group = owner->gid;
    const QString shared = placeDatabase(QStringLiteral("koledza"), {owner->uid, group, 02770}, {owner->uid, group, 0660});
    const QString own = placeClerksOwnDatabase();
    const QByteArray ownBytes = kv::test::fileBytes(own);
    const QString dictionaries = kv::listgen::DictionaryDatabaseName(shared, {});
    // dictionaries made by the program, as the group had them
    {
        const QString made = path(QStringLiteral("KALTEP.FDB"));
        kv::db::Connection c;
        kv::listgen::OpenDictionaryDatabase(c, made, {});
        c.close();
        ASSERT_TRUE(kv::test::chownAll(made, owner->uid, group));
        ASSERT_EQ(::chmod(QFile::encodeName(made).constData(), 0660), 0);
        ASSERT_EQ(::rename(QFile::encodeName(made).constData(), QFile::encodeName(dictionaries).constData()), 0);
    }
    const QString link = QFileInfo(shared).absolutePath() + QStringLiteral("/saite.FDB");
    const kv::test::RunResult planted = runCommandsAs(*secondClerk, {{"/usr/bin/ln", "-s", own, link}});
    ASSERT_EQ(planted.exitCode, 0) << planted.said.toStdString();

    kv::test::FolderWatch opens(QFileInfo(own).absolutePath(), IN_OPEN);
    ASSERT_TRUE(opens.isWatching());
    kv::test::NameExchanger swaps(secondClerk->uid, {secondClerk->gid}, dictionaries, link);
    ASSERT_TRUE(swaps.isRunning());
    const kv::test::RunResult r = openListGeneratorAs(*clerk, shared);
    EXPECT_EQ(swaps.stop(), 0) << "the other member could not exchange the names";
    EXPECT_EQ(r.exitCode, 1) << r.said.toStdString();
    EXPECT_TRUE(r.said.contains(QStringLiteral("Kolvara neatver datu bāzi %1 !!!\nMapē %2 drīkst rakstīt arī grupas ")
                                    .arg(shared, QFileInfo(shared).absolutePath())))
        << r.said.toStdString();
    EXPECT_EQ(opens.names(), QStringList()) << "the clerk's own database was opened";
    EXPECT_TRUE(kv::test::fileBytes(own) == ownBytes) << "the clerk's own database was changed";
}

// Beside the clerk's database in a folder of hers the group may look into,
// no other member of the group can put anything under the dictionaries'
// name between the list generator's check of their file and the engine's
// opening of it (the system refuses the member), and the file checked is
// opened. Whoever still may (root, or the clerk) and puts a link to the
// clerk's own private database there is refused as the link is when it
// stands there from before, and nothing is read or run in the clerk's
// database (its rows, pages and transactions as they were). The file
// checked, put back, is opened as before.
TEST_F(GroupSharedDictionaries, ALinkPutUnderTheNameAfterTheCheckIsRefusedNotFollowed)
{
    const QString database = placeDatabase(QStringLiteral("sava-grupai"), {clerk->uid, owner->gid, 02750},
                                           {clerk->uid, owner->gid, 0640});
    const QString own = placeClerksOwnDatabase();
    const QString dictionaries = kv::listgen::DictionaryDatabaseName(database, {});
    const QString kept = QFileInfo(database).absolutePath() + QStringLiteral("/vardnicas.FDB");
    const kv::test::RunResult made = openListGeneratorAs(*clerk, database);
    ASSERT_EQ(made.exitCode, 0) << made.said.toStdString();
    ASSERT_TRUE(QFileInfo::exists(dictionaries));
    const QByteArray ownBytes = kv::test::fileBytesButAttachCounters(own);
    ASSERT_FALSE(ownBytes.isEmpty());
    const Account root{kv::test::loginName(0), 0, 0};

    for (const Account& by : {*secondClerk, root}) {
        SCOPED_TRACE(by.name.toStdString());
        QProcess probe;
        ASSERT_TRUE(startListGeneratorAs(probe, *clerk, database, {QStringLiteral("--pause-before-open")}));
        QByteArray out;
        ASSERT_TRUE(kv::test::WaitForOutput(probe, "checked\n", out)) << out.toStdString();
        const kv::test::RunResult swapped = runCommandsAs(
            by, {{"/usr/bin/mv", dictionaries, kept}, {"/usr/bin/ln", "-s", own, dictionaries}});
        probe.write("\n");
        ASSERT_TRUE(kv::test::WaitFinished(probe));
        const QString said = QString::fromUtf8(out + probe.readAllStandardOutput() + probe.readAllStandardError());
        if (by.uid != 0) {
            EXPECT_NE(swapped.exitCode, 0) << "another member moved the clerk's dictionaries";
            EXPECT_EQ(probe.exitCode(), 0) << said.toStdString();
            continue;
        }
        ASSERT_EQ(swapped.exitCode, 0) << swapped.said.toStdString();
        EXPECT_EQ(probe.exitCode(), 1) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("Kolvara neizmanto failu %1 !!!\nTā vietā ir saite uz citu vietu.")
                                      .arg(dictionaries)))
            << said.toStdString();
    }
    EXPECT_TRUE(kv::test::fileBytesButAttachCounters(own) == ownBytes)
        << "something was read or run in the clerk's own database";

    ASSERT_TRUE(QFile::remove(dictionaries));
    ASSERT_TRUE(QFile::rename(kept, dictionaries));
    const kv::test::RunResult again = openListGeneratorAs(*clerk, database);
    EXPECT_EQ(again.exitCode, 0) << again.said.toStdString();
}
