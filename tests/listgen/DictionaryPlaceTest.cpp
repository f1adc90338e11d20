// Where the list generator keeps its dictionaries ("KALTEP.FDB") of a local
// database: beside the file the database's name reaches, as the system
// reaches it (a link followed, ".." from where the link led), checked, made
// and opened there under one name. As the test's own user and as an
// ordinary one.
#include "listgen/DictionaryDatabase.h"
#include "platform/db/DbError.h"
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
using kv::test::FileOwner;
using kv::test::ownerOf;

// The main database named as "a/l2/../KOLEDZA.FDB", where "a/l2" is a link
// to "x/y": the system reaches "x/KOLEDZA.FDB", and the dictionaries are
// made, checked and opened beside it, in "x"; nothing is made in "a" (where
// the name would lead with its ".." taken away letter by letter).
TEST(DictionaryPlace, BesideADatabaseNamedThroughALinkAndUpTheyAreBesideTheFileTheNameReaches)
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
        const QString a = dir.filePath(QStringLiteral("a"));
        const QString x = dir.filePath(QStringLiteral("x"));
        for (const QString& folder : {a, x, x + QStringLiteral("/y")}) {
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_TRUE(kv::test::chownAll(folder, who.uid, who.gid));
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
        }
        ASSERT_TRUE(QFile::link(x + QStringLiteral("/y"), a + QStringLiteral("/l2")));
        ASSERT_EQ(::lchown(QFile::encodeName(a + QStringLiteral("/l2")).constData(), who.uid, who.gid), 0);
        const QString file = x + QStringLiteral("/KOLEDZA.FDB");
        ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), file));
        ASSERT_TRUE(kv::test::chownAll(file, who.uid, who.gid));
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);

        const QString named = a + QStringLiteral("/l2/../KOLEDZA.FDB");
        const kv::test::RunResult r = kv::test::runAs(who, who.gid, dir.path(), probe, {named});
        EXPECT_EQ(r.exitCode, 0) << r.said.toStdString();
        EXPECT_EQ(ownerOf(x + QStringLiteral("/KALTEP.FDB")), (FileOwner{who.uid, who.gid, 0600}));
        EXPECT_EQ(QDir(a).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("l2")})
            << "something was made where the name leads with its \"..\" taken away";
        EXPECT_EQ(kv::test::workNamesBeside(x + QStringLiteral("/KALTEP.FDB")), QStringList());

        // found and opened there again, nothing made anew
        const kv::test::RunResult again = kv::test::runAs(who, who.gid, dir.path(), probe, {named});
        EXPECT_EQ(again.exitCode, 0) << again.said.toStdString();
        EXPECT_EQ(QDir(a).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("l2")});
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
