// The list generator under a limit on the size of the files it writes
// (`ulimit -f`, its signal at the default a shell leaves it): dictionaries
// ("KALTEP.FDB") that have reached the limit are refused before the engine
// opens them, in Latvian, naming the file, its size and the limit, and stay
// byte for byte as they were (the engine writes all over the file; a write
// past the limit would fail half-way). As the test's own user and as an
// ordinary one.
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

TEST(DictionaryFileSizeLimit, DictionariesThatHaveReachedTheLimitAreRefusedUntouched)
{
    // above what the engine's folder needs and the main database, below the dictionaries
    constexpr rlim_t kLimit = 6 * 1024 * 1024;
    QList<kv::test::Account> users{{QStringLiteral("self"), ::getuid(), ::getgid()}};
    if (::getuid() == 0) {
        if (const auto other = kv::test::account("sync"))
            users << *other;
    }
    const QString probe = kv::test::buildPath(QStringLiteral(KV_DICTIONARY_PROBE));
    for (const kv::test::Account& who : users) {
        SCOPED_TRACE(who.uid == ::getuid() ? "the test's user" : "an ordinary user");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
        const QString folder = dir.filePath(QStringLiteral("dati"));
        const QString main = folder + QStringLiteral("/STUDENTS.FDB");
        const QString dictionaries = folder + QStringLiteral("/KALTEP.FDB");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), main));
        ASSERT_LT(QFileInfo(main).size(), qint64(kLimit));
        for (const QString& path : {folder, main}) {
            ASSERT_TRUE(kv::test::chownAll(path, who.uid, who.gid));
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), path == main ? 0600 : 0700), 0);
        }
        // the list generator makes its dictionaries beside the database
        const kv::test::RunResult made = kv::test::runAs(who, who.gid, dir.path(), probe, {main});
        ASSERT_EQ(made.exitCode, 0) << made.said.toStdString();
        ASSERT_TRUE(QFileInfo(dictionaries).isFile());
        // rows of their own make them larger than the limit (added in the
        // test's own folder, the test's user's for the while: the test's user
        // opens no database in a folder the ordinary user could put another
        // file in, nor one of another user's)
        const QString filled = dir.filePath(QStringLiteral("KALTEP.FDB"));
        ASSERT_TRUE(QFile::rename(dictionaries, filled));
        ASSERT_TRUE(kv::test::chownAll(filled, ::getuid(), ::getgid()));
        kv::test::AddBulkRows(filled, 900);
        ASSERT_TRUE(QFile::rename(filled, dictionaries));
        ASSERT_TRUE(kv::test::chownAll(dictionaries, who.uid, who.gid));
        const qint64 size = QFileInfo(dictionaries).size();
        ASSERT_GT(size, qint64(kLimit));
        const QByteArray before = kv::test::fileBytes(dictionaries);

        const kv::test::LimitedStart limited = kv::test::underFileSizeLimit(kLimit, probe, {main});
        const kv::test::RunResult refused = kv::test::runAs(who, who.gid, dir.path(), limited.program, limited.args);
        EXPECT_EQ(refused.exitCode, 1) << refused.said.toStdString();
        // its size rounded up, the limit down
        EXPECT_TRUE(refused.said.contains(QStringLiteral("Datu bāzi %1 nevar atvērt !!!\nTās fails ir %2 MB liels, bet "
                                                         "programmai atļautais faila lielums ir tikai 6 MB;")
                                              .arg(dictionaries)
                                              .arg((size + 1024 * 1024 - 1) / (1024 * 1024))))
            << refused.said.toStdString();
        EXPECT_TRUE(kv::test::fileBytes(dictionaries) == before) << "the dictionaries were changed";
    }
}
