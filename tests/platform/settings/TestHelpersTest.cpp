// The helpers the settings' tests stand on do what they claim: a child that
// became a clerk has none of root's rights left, its groups included, and a
// small disk mounted by a test that is killed is left mounted nowhere.
#include "support/OtherUser.h"
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <grp.h>
#include <unistd.h>

namespace {

constexpr uid_t kClerk = 4711;

// A child of root's that had a group of its own besides root's (as a test
// started by a member of several groups has) and then became the clerk:
// the group is gone with the rest, so a file only that group may read is
// closed to it.
TEST(OtherUser, AChildThatBecameAClerkKeepsNoneOfTheGroupsItHad)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "changing users needs root";
    constexpr gid_t kTeachers = 4713;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
    const QByteArray file = QFile::encodeName(dir.filePath(QStringLiteral("skolotajiem.txt")));
    {
        QFile f(dir.filePath(QStringLiteral("skolotajiem.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_GT(f.write("atzimes\n"), 0);
    }
    // another user's, its group may read it, nobody else
    ASSERT_EQ(::chown(file.constData(), 4712, kTeachers), 0);
    ASSERT_EQ(::chmod(file.constData(), 0040), 0);
    // 0: closed to the clerk, who is in no group but the own; 1: opened;
    // 2: refused for another reason; 3: closed, but groups left besides the own
    const int code = kv::test::forkAs(::getuid(), [&file] {
        const gid_t groups[] = {0, kTeachers};
        if (::setgroups(2, groups) != 0)
            return 4;
        return kv::test::forkAs(kClerk, [&file] {
            const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0)
                return 1;
            if (errno != EACCES)
                return 2;
            gid_t held[8];
            const int count = ::getgroups(8, held);
            return count == 1 && held[0] == gid_t(kClerk) ? 0 : 3;
        });
    });
    EXPECT_EQ(code, 0);
}

// The small disks mounted at `under` or below it that the process `pid` sees.
QStringList smallDisksSeenBy(pid_t pid, const QString& under)
{
    QFile info(QStringLiteral("/proc/%1/mountinfo").arg(pid));
    if (!info.open(QIODevice::ReadOnly))
        return {QStringLiteral("(nav: %1)").arg(info.fileName())};
    QStringList seen;
    for (const QByteArray& line : info.readAll().split('\n')) {
        // ID PARENT MAJOR:MINOR ROOT MOUNTPOINT OPTIONS [FIELDS…] - TYPE SOURCE OPTIONS
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 5 || dash < 0 || dash + 2 >= fields.size() || fields[dash + 2] != "kolvara-test")
            continue;
        const QString point = QFile::decodeName(fields[4]);
        if (point == under || point.startsWith(under + u'/'))
            seen << point;
    }
    return seen;
}

// A test killed while its small disk is mounted (as a time limit ends it)
// leaves it mounted nowhere: neither this test binary nor the program that
// started it sees it afterwards. The killed test is a new run of this
// binary, which starts as every test binary does.
TEST(SmallDiskMount, AKilledTestLeavesItsDiskMountedNowhere)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "mounting a small disk needs root";
    // the killed run's temporary folder lies in this one's
    const QString here = QDir::tempPath();
    ASSERT_EQ(smallDisksSeenBy(::getpid(), here), QStringList());
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const kv::test::SmallDisk disk(QDir::temp().filePath(QStringLiteral("nogalinats")), 4 * kv::test::SmallDisk::kPage);
            if (disk.isMounted())
                ::kill(::getpid(), SIGKILL);
            ::_exit(1);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    const QStringList left = smallDisksSeenBy(::getpid(), here);
    EXPECT_EQ(left, QStringList());
    EXPECT_EQ(smallDisksSeenBy(::getppid(), here), QStringList());
    // what a failure left is not left for the machine
    for (const QString& point : left)
        ::umount2(QFile::encodeName(point).constData(), MNT_DETACH);
}

} // namespace
