// A database the program makes or upgrades in a folder a group shares (the
// group's own, setgid, so every new file in it is the group's, and sticky,
// so a member renames only the member's own files there): another
// member of the group reads the folder from before the program starts and
// never opens a file of the database, neither while it is made nor when it
// is done, however short a moment the file stood open to the group. As the
// test's own user and as a clerk.
#include "ProgramRun.h"
#include "platform/db/Connection.h"
#include "platform/db/Migrations.h"
#include "support/FolderReader.h"
#include "support/QStringPrinting.h"
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <utility>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using kv::test::Clerk;

// The group the folder is shared with and another member of it: ids no
// account or group of the machine has.
constexpr gid_t kGroup = 4720;
constexpr uid_t kReader = 4721;

enum class Entry { Create, Upgrade, DefaultDatabase };

bool setOwner(const QString& path, uid_t uid, gid_t gid, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::chown(name.constData(), uid, gid) == 0 && ::chmod(name.constData(), mode) == 0;
}

} // namespace

TEST(GroupFolderDatabase, NoOtherMemberOfTheGroupEverOpensAFileOfTheDatabase)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "another user of the computer reading the folder needs root";
    if (::getgrgid(kGroup) || ::getpwuid(kReader))
        GTEST_SKIP() << "the ids " << kGroup << " and " << kReader << " are taken on this computer";
    for (const bool clerk : {false, true}) {
        for (const auto& [entry, name] : {std::pair{Entry::Create, "--create-database"},
                                          std::pair{Entry::Upgrade, "--upgrade-database"},
                                          std::pair{Entry::DefaultDatabase, "the first start's default database"}}) {
            SCOPED_TRACE(std::string(clerk ? "a clerk, " : "the test's user, ") + name);
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
            Clerk who;
            who.name = clerk ? QStringLiteral("kvclerk") : kv::test::loginName(0);
            who.uid = clerk ? kv::test::kClerk : 0;
            who.gid = who.uid;
            who.shared = kGroup;
            who.home = kv::test::programHome(dir);
            who.tmp = kv::test::programTmp(dir);
            ASSERT_TRUE(QDir().mkpath(who.tmp));
            ASSERT_TRUE(setOwner(who.tmp, who.uid, who.gid, 0700));

            // the folder the group shares: the college's, or the data folder
            // of the user's home as an older version left it open to the group
            QString folder = dir.filePath(QStringLiteral("koledza"));
            QString database = folder + QStringLiteral("/STUDENTS.FDB");
            QStringList args;
            if (entry == Entry::DefaultDatabase) {
                folder = who.home + QStringLiteral("/.local/share/ORVELIN/Kolvara");
                database = folder + QStringLiteral("/STUDENTS.FDB");
                ASSERT_TRUE(QDir().mkpath(folder));
                for (const QString& above : {who.home, who.home + QStringLiteral("/.local"),
                                             who.home + QStringLiteral("/.local/share")})
                    ASSERT_TRUE(setOwner(above, who.uid, who.gid, 0711));
                for (const QString& shared : {who.home + QStringLiteral("/.local/share/ORVELIN"), folder})
                    ASSERT_TRUE(setOwner(shared, who.uid, kGroup, 02770));
            } else {
                ASSERT_TRUE(QDir().mkpath(who.home));
                ASSERT_TRUE(setOwner(who.home, who.uid, who.gid, 0700));
                ASSERT_TRUE(QDir().mkpath(folder));
                if (entry == Entry::Upgrade) {
                    // an older database of the user's own: every migration
                    // still to come (made while the folder is still root's)
                    kv::db::Connection::createDatabase(database, {}, true, {kv::db::schemaVersionTableStatement()});
                    ASSERT_TRUE(setOwner(database, who.uid, kGroup, 0600));
                }
                ASSERT_TRUE(setOwner(folder, who.uid, kGroup, 03770));
                args = {entry == Entry::Create ? QStringLiteral("--create-database") : QStringLiteral("--upgrade-database"),
                        database};
            }

            kv::test::FolderReader reader(folder, kReader, {kReader, kGroup});
            ASSERT_TRUE(reader.isReading());
            QProcess program;
            ASSERT_TRUE(kv::test::startProgramAs(program, who, args));
            if (entry == Entry::DefaultDatabase) {
                // the window goes on to its login once the database is in place
                const QDeadlineTimer bound(kv::test::kProgramWaitMs);
                while ((!QFileInfo::exists(database) || !kv::test::workNamesBeside(database).isEmpty())
                       && !bound.hasExpired() && !program.waitForFinished(20)) {
                }
                program.kill();
            }
            ASSERT_TRUE(kv::test::WaitFinished(program));
            const QString said = QString::fromUtf8(program.readAllStandardOutput() + program.readAllStandardError());
            if (entry != Entry::DefaultDatabase) {
                EXPECT_EQ(program.exitCode(), 0) << said.toStdString();
            }
            EXPECT_EQ(reader.opened().join(u' '), QString()) << "another member of the group opened them";

            ASSERT_TRUE(QFileInfo(database).isFile()) << said.toStdString();
            EXPECT_EQ(QFileInfo(database).ownerId(), who.uid);
            EXPECT_EQ(kv::test::FileMode(database), 0600);
            if (entry != Entry::DefaultDatabase) {
                EXPECT_EQ(QFileInfo(database).groupId(), kGroup) << "not the group the folder gives its files";
            }
            EXPECT_EQ(kv::test::workNamesBeside(database), QStringList());
        }
    }
}
