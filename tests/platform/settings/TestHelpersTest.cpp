// The helpers the settings' tests stand on do what they claim: a child that
// became a clerk has none of root's rights left, its groups included.
#include "support/OtherUser.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>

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

} // namespace
