// Where the list generator keeps its dictionaries ("KALTEP.FDB") of a local
// database: beside the file the database's name reaches, as the system
// reaches it (a link followed, ".." from where the link led), checked, made
// and opened there under one name. As the test's own user and as an
// ordinary one.
#include "listgen/DictionaryDatabase.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "support/FileBytes.h"
#include "support/FolderWatch.h"
#include "support/OtherUser.h"
#include "support/QStringPrinting.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <optional>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

using kv::test::Account;
using kv::test::FileOwner;
using kv::test::ownerOf;

// The main database named through links as the system follows them: as
// "a/l2/../KOLEDZA.FDB", where "a/l2" is a link to "x/y", the system reaches
// "x/KOLEDZA.FDB"; as "a/DB.FDB", a link to "b/DB.FDB", which is a link to
// "x/KOLEDZA.FDB", a chain of links reaches it too. The dictionaries are
// made, checked and opened beside that file, in "x", and found there again;
// nothing is made in "a" or "b" (beside a link, or where the name would
// lead with its ".." taken away letter by letter).
TEST(DictionaryPlace, BesideADatabaseNamedThroughLinksTheyAreBesideTheFileTheNameReaches)
{
    QList<Account> users{{QStringLiteral("self"), ::getuid(), ::getgid()}};
    if (::getuid() == 0) {
        if (const auto other = kv::test::account("sync"))
            users << *other;
    }
    const struct {
        const char* what;
        QString named;                          // in the test's folder
        QList<std::pair<QString, QString>> links; // name, target ("~/…" or relative)
    } cases[] = {
        {"a link and \"..\" after it", QStringLiteral("a/l2/../KOLEDZA.FDB"), {{QStringLiteral("a/l2"), QStringLiteral("~/x/y")}}},
        {"a chain of links", QStringLiteral("a/DB.FDB"),
         {{QStringLiteral("a/DB.FDB"), QStringLiteral("../b/DB.FDB")}, {QStringLiteral("b/DB.FDB"), QStringLiteral("~/x/KOLEDZA.FDB")}}},
    };
    const QString probe = kv::test::buildPath(QStringLiteral(KV_DICTIONARY_PROBE));
    for (const auto& c : cases) {
        for (const Account& who : users) {
            SCOPED_TRACE(std::string(c.what) + (who.uid == ::getuid() ? ", the test's user" : ", an ordinary user"));
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
            const QString x = dir.filePath(QStringLiteral("x"));
            for (const QString& folder : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("x"), QStringLiteral("x/y")}) {
                ASSERT_TRUE(QDir().mkpath(dir.filePath(folder)));
                ASSERT_TRUE(kv::test::chownAll(dir.filePath(folder), who.uid, who.gid));
                ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath(folder)).constData(), 0700), 0);
            }
            for (const auto& [name, target] : c.links) {
                const QString link = dir.filePath(name);
                const QString to = QString(target).replace(QStringLiteral("~"), dir.path());
                ASSERT_EQ(::symlink(QFile::encodeName(to).constData(), QFile::encodeName(link).constData()), 0);
                ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), who.uid, who.gid), 0);
            }
            const QString file = x + QStringLiteral("/KOLEDZA.FDB");
            ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), file));
            ASSERT_TRUE(kv::test::chownAll(file, who.uid, who.gid));
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
            // what stands in "a" and "b": the links alone
            const auto links = [&] {
                QStringList found;
                for (const QString& folder : {QStringLiteral("a"), QStringLiteral("b")})
                    for (const QString& name : QDir(dir.filePath(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                        found << folder + u'/' + name;
                return found;
            };
            QStringList made;
            for (const auto& link : c.links)
                made << link.first;
            for (const char* run : {"made", "found again"}) {
                SCOPED_TRACE(run);
                const kv::test::RunResult r = kv::test::runAs(who, who.gid, dir.path(), probe, {dir.filePath(c.named)});
                EXPECT_EQ(r.exitCode, 0) << r.said.toStdString();
                EXPECT_EQ(ownerOf(x + QStringLiteral("/KALTEP.FDB")), (FileOwner{who.uid, who.gid, 0600}));
                EXPECT_EQ(links(), made) << "something was made beside a link, or where the name leads without its \"..\"";
                EXPECT_EQ(kv::test::workNamesBeside(x + QStringLiteral("/KALTEP.FDB")), QStringList());
            }
        }
    }
}

// Dictionaries of the user's own that others may write (left so by hand, or
// as the earlier setup of a group had them) hold nothing but what the
// program puts into them: the refusal tells the user to remove them, not to
// close them to the others, which would keep whatever another user put
// into them. Removed as told, the list generator makes new ones of the
// user's alone, without what was put into the old.
TEST(DictionaryPlace, DictionariesOthersMayWriteAreToldToBeRemovedAndAreMadeAnew)
{
    QList<Account> users{{QStringLiteral("self"), ::getuid(), ::getgid()}};
    if (::getuid() == 0) {
        if (const auto other = kv::test::account("sync"))
            users << *other;
    }
    const QString probe = kv::test::buildPath(QStringLiteral(KV_DICTIONARY_PROBE));
    for (const Account& who : users) {
        SCOPED_TRACE(who.uid == ::getuid() ? "the test's user" : "an ordinary user");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
        // the old dictionaries, with a table another user put into them
        const QString made = dir.filePath(QStringLiteral("veca"));
        ASSERT_TRUE(QDir().mkpath(made));
        const QString madeMain = made + QStringLiteral("/KOLEDZA.FDB");
        ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), madeMain));
        {
            kv::db::Connection c;
            kv::listgen::OpenDictionaryDatabase(c, kv::listgen::DictionaryDatabaseName(madeMain, {}), {}, madeMain);
            kv::db::UnitOfWork unit(c);
            kv::db::Query::execute(unit.transaction(), QStringLiteral("CREATE TABLE KV_IELIKTA (A INTEGER)"));
            unit.commit();
            c.close();
        }
        const QString x = dir.filePath(QStringLiteral("x"));
        ASSERT_TRUE(QDir().mkpath(x));
        const QString main = x + QStringLiteral("/KOLEDZA.FDB");
        const QString dictionaries = x + QStringLiteral("/KALTEP.FDB");
        ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), main));
        ASSERT_TRUE(QFile::copy(made + QStringLiteral("/KALTEP.FDB"), dictionaries));
        for (const auto& [path, mode] : {std::pair{x, mode_t(0700)}, std::pair{main, mode_t(0600)}, std::pair{dictionaries, mode_t(0606)}}) {
            ASSERT_TRUE(kv::test::chownAll(path, who.uid, who.gid));
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        }

        const kv::test::RunResult refused = kv::test::runAs(who, who.gid, dir.path(), probe, {main});
        EXPECT_EQ(refused.exitCode, 1) << refused.said.toStdString();
        EXPECT_TRUE(refused.said.contains(QStringLiteral("Kolvara neatver datu bāzi %1 !!!\n"
                                                         "Datu bāzes failā %1 drīkst rakstīt visi datora lietotāji.\n")
                                              .arg(dictionaries)))
            << refused.said.toStdString();
        const QString remove = QStringLiteral("  rm %1\n").arg(dictionaries);
        EXPECT_TRUE(refused.said.contains(remove)) << refused.said.toStdString();
        EXPECT_FALSE(refused.said.contains(QStringLiteral("chmod"))) << refused.said.toStdString();
        if (!refused.said.contains(remove))
            continue;

        const kv::test::RunResult removed =
            kv::test::runAs(who, who.gid, dir.path(), QStringLiteral("/usr/bin/rm"), {dictionaries});
        ASSERT_EQ(removed.exitCode, 0) << removed.said.toStdString();
        const kv::test::RunResult again = kv::test::runAs(who, who.gid, dir.path(), probe, {main});
        EXPECT_EQ(again.exitCode, 0) << again.said.toStdString();
        EXPECT_EQ(ownerOf(dictionaries), (FileOwner{who.uid, who.gid, 0600}));
        // what the new ones hold, read on a copy of the test's own
        const QString look = made + QStringLiteral("/SKATS.FDB");
        ASSERT_TRUE(QFile::copy(dictionaries, look));
        kv::db::Connection c;
        c.open(look);
        kv::db::Transaction tr(c, kv::db::Transaction::Access::ReadOnly);
        EXPECT_EQ(kv::db::Query::scalar(tr, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = "
                                                           "'KV_IELIKTA'")).toInt(),
                  0);
    }
}

// The setting "Kaltep/Katalogs" names where the dictionaries are: a folder
// it names is checked as any folder on the way to a database is, and one
// that lets others put another file under the name is refused, naming it;
// the dictionaries are then neither made there nor anywhere else.
TEST(DictionaryPlace, AFolderTheSettingNamesIsCheckedAsAnyOther)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString open = dir.filePath(QStringLiteral("visiem"));
    ASSERT_TRUE(QDir().mkpath(open));
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    const QString main = dir.filePath(QStringLiteral("STUDENTS.FDB"));
    ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), main));
    const QString setting = open + QStringLiteral("/KALTEP.FDB");
    kv::db::Connection c;
    try {
        kv::listgen::OpenDictionaryDatabase(c, kv::listgen::DictionaryDatabaseName(main, setting), {}, main);
        ADD_FAILURE() << "opened in a folder every user may write";
    } catch (const kv::db::Refused& e) {
        EXPECT_TRUE(e.serverText().startsWith(QStringLiteral("Kolvara neatver datu bāzi %1 !!!\n"
                                                             "Mapē %2 drīkst rakstīt visi datora lietotāji")
                                                  .arg(setting, open)))
            << e.serverText().toStdString();
    }
    EXPECT_FALSE(c.isOpen());
    EXPECT_TRUE(QDir(open).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("KALTEP.FDB"))));
}

// Beside a database of the user's own in a folder everybody may write in
// whose sticky bit keeps each user to the user's own entries (as /tmp), the
// dictionaries are never made or opened: whatever stands under their name
// there, or stands there now and then (another user's link to a database of
// the user's, moved there and away again and again), the user's own in the
// user's data folder are used, at every one of the opens; nothing is made
// beside the database, and the database the link leads to is never opened.
TEST(DictionaryPlace, BesideADatabaseInAFolderEverybodyMayWriteInTheUsersOwnAreUsedEveryTime)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "another user's link needs root";
    const std::optional<Account> another = kv::test::account("bin");
    if (!another)
        GTEST_SKIP() << "the user bin is not there";
    QList<Account> users{{kv::test::loginName(0), 0, 0}};
    if (const auto other = kv::test::account("sync"))
        users << *other;
    const QString probe = kv::test::buildPath(QStringLiteral(KV_DICTIONARY_PROBE));
    for (const Account& who : users) {
        SCOPED_TRACE(who.name.toStdString());
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
        const QString shared = dir.filePath(QStringLiteral("kopiga"));
        const QString own = dir.filePath(QStringLiteral("sava"));
        ASSERT_TRUE(QDir().mkpath(shared));
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
        ASSERT_TRUE(QDir().mkpath(own));
        ASSERT_TRUE(kv::test::chownAll(own, who.uid, who.gid));
        ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0700), 0);
        const QString database = shared + QStringLiteral("/DB.FDB");
        const QString privateDb = own + QStringLiteral("/PRIVATA.FDB");
        for (const QString& file : {database, privateDb}) {
            ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), file));
            ASSERT_TRUE(kv::test::chownAll(file, who.uid, who.gid));
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
        }
        const QByteArray privateBytes = kv::test::fileBytes(privateDb);
        const QString dictionaries = shared + QStringLiteral("/KALTEP.FDB");
        const QString away = shared + QStringLiteral("/bin-saite");
        ASSERT_TRUE(QFile::link(privateDb, away));
        ASSERT_EQ(::lchown(QFile::encodeName(away).constData(), another->uid, another->gid), 0);
        const QString ownDictionaries =
            dir.filePath(QStringLiteral("home-") + who.name) + QStringLiteral("/.local/share/ORVELIN/Kolvara/KALTEP.FDB");

        enum class There { Nothing, TheLink, ComingAndGoing };
        for (const There there : {There::Nothing, There::TheLink, There::ComingAndGoing}) {
            SCOPED_TRACE(there == There::Nothing ? "nothing there" : there == There::TheLink ? "another user's link there"
                                                                                            : "another user's link coming and going");
            if (there == There::TheLink) {
                ASSERT_TRUE(QFile::rename(away, dictionaries));
            } else if (QFileInfo(dictionaries).isSymLink()) {
                ASSERT_TRUE(QFile::rename(dictionaries, away));
            }
            std::optional<kv::test::NameExchanger> moves;
            if (there == There::ComingAndGoing) {
                moves.emplace(another->uid, QList<gid_t>{another->gid}, away, dictionaries,
                              kv::test::NameExchanger::Way::ComeAndGo);
                ASSERT_TRUE(moves->isRunning());
            }
            kv::test::FolderWatch opens(own, IN_OPEN);
            ASSERT_TRUE(opens.isWatching());
            for (int run = 0; run < 5; ++run) {
                SCOPED_TRACE(run);
                const kv::test::RunResult r = kv::test::runAs(who, who.gid, dir.path(), probe, {database});
                EXPECT_EQ(r.exitCode, 0) << r.said.toStdString();
                EXPECT_EQ(ownerOf(ownDictionaries), (FileOwner{who.uid, who.gid, 0600}));
            }
            if (moves) {
                EXPECT_EQ(moves->stop(), 0) << "the other user could not move the link";
            }
            EXPECT_EQ(opens.names(), QStringList()) << "the database the link leads to was opened";
            EXPECT_TRUE(kv::test::fileBytes(privateDb) == privateBytes);
            // the database, and the other user's link under one of its names
            const QStringList left = QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            EXPECT_EQ(left.size(), 2) << "made beside the database: " << left.join(u' ').toStdString();
            EXPECT_TRUE(left.contains(QStringLiteral("DB.FDB")));
            EXPECT_TRUE(QFileInfo(dictionaries).isSymLink() || !QFileInfo::exists(dictionaries));
        }
    }
}
