#include "platform/settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The file mode bits as the system has them.
int modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// No mask while a test runs: a file made with the default mode would be
// readable and writable by everyone.
class PrivateFile : public ::testing::Test {
protected:
    void SetUp() override { m_old = ::umask(0); }
    void TearDown() override { ::umask(m_old); }
    mode_t m_old = 0;
    QTemporaryDir dir;
};

} // namespace

TEST_F(PrivateFile, IsOwnerOnlyFromTheMomentItExists)
{
    const QString path = dir.filePath("personas.csv");
    QFile f(path);
    ASSERT_TRUE(kv::settings::openPrivateFile(f));
    EXPECT_EQ(modeOf(path), 0600) << "before its first byte";
    EXPECT_EQ(f.write("010101-12345"), 12);
    f.close();
    EXPECT_EQ(modeOf(path), 0600);
    // an existing file is never taken over
    QFile again(path);
    EXPECT_FALSE(kv::settings::openPrivateFile(again));
    // for comparison: what the default mode would have given
    QFile plain(dir.filePath("plain.csv"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    EXPECT_EQ(modeOf(plain.fileName()), 0666);
}

TEST_F(PrivateFile, WritingReplacesTheFileWholeAndOwnerOnly)
{
    const QString path = dir.filePath("saraksts.csv");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("vecs");
    old.close();
    ASSERT_EQ(modeOf(path), 0666);
    ASSERT_TRUE(kv::settings::writePrivateFile(path, "jauns;010101-12345\r\n"));
    EXPECT_EQ(modeOf(path), 0600);
    QFile back(path);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), QByteArray("jauns;010101-12345\r\n"));
    // nothing of the writing is left beside it
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"saraksts.csv"});
    // a folder that does not exist: refused, nothing written
    EXPECT_FALSE(kv::settings::writePrivateFile(dir.filePath("nav/x.csv"), "x"));
}
