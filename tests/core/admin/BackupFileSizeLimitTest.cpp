// "Datu arhivēšana" under a limit on the size of the files it writes
// (`ulimit -f`, its signal at the default a shell leaves it): a local
// database that has reached the limit is refused before the engine's backup
// opens it, in Latvian, naming the file, its size and the limit, and stays
// byte for byte as it was; nothing is left in the backup's folder. As the
// test's own user and as an ordinary one.
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/LargeDatabase.h"
#include "support/OtherUser.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

TEST(BackupFileSizeLimit, ADatabaseThatHasReachedTheLimitIsRefusedUntouched)
{
    // above what the engine's folder needs, below the database
    constexpr rlim_t kLimit = 6 * 1024 * 1024;
    QTemporaryDir made;
    ASSERT_TRUE(made.isValid());
    // the college's database, rows of its own making it larger than the limit
    const QString large = made.filePath(QStringLiteral("KOLEDZA.FDB"));
    ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), large));
    kv::test::AddBulkRows(large, 400);
    const qint64 size = QFileInfo(large).size();
    ASSERT_GT(size, qint64(kLimit));

    QList<kv::test::Account> users{{QStringLiteral("self"), ::getuid(), ::getgid()}};
    if (::getuid() == 0) {
        if (const auto other = kv::test::account("sync"))
            users << *other;
    }
    for (const kv::test::Account& who : users) {
        SCOPED_TRACE(who.uid == ::getuid() ? "the test's user" : "an ordinary user");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
        const QString folder = dir.filePath(QStringLiteral("dati"));
        const QString database = folder + QStringLiteral("/KOLEDZA.FDB");
        const QString archives = dir.filePath(QStringLiteral("arhivi"));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QDir().mkpath(archives));
        ASSERT_TRUE(QFile::copy(large, database));
        for (const QString& path : {folder, database, archives}) {
            ASSERT_TRUE(kv::test::chownAll(path, who.uid, who.gid));
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), path == database ? 0600 : 0700), 0);
        }
        const QByteArray before = kv::test::fileBytes(database);

        const kv::test::LimitedStart limited =
            kv::test::underFileSizeLimit(kLimit, kv::test::buildPath(QStringLiteral(KV_BACKUP_PROBE)), {database, archives});
        const kv::test::RunResult run = kv::test::runAs(who, who.gid, dir.path(), limited.program, limited.args);
        // the probe ends with 2 once the backup has finished, here refused
        EXPECT_EQ(run.exitCode, 2) << run.said.toStdString();
        // its size rounded up, the limit down
        EXPECT_TRUE(run.said.contains(QStringLiteral("Datu bāzi %1 nevar atvērt !!!\nTās fails ir %2 MB liels, bet "
                                                     "programmai atļautais faila lielums ir tikai 6 MB;")
                                          .arg(database)
                                          .arg((size + 1024 * 1024 - 1) / (1024 * 1024))))
            << run.said.toStdString();
        EXPECT_TRUE(kv::test::fileBytes(database) == before) << "the database was changed";
        EXPECT_TRUE(QDir(archives).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    }
}
