// "Datu arhivēšana" under way when the session ends (SIGTERM, the program's
// real handler and end): the copy of the whole database it was making goes
// with the session, the tool that made it is stopped, and nothing of the
// run is told afterwards. The engine's own backup of a local file, and gbak
// for a server's database.
#include "app/Registration.h"
#include "app/SessionEnd.h"
#include "core/Registry.h"
#include "core/admin/BackupJob.h"
#include "core/admin/BackupSettings.h"
#include "platform/settings/Settings.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTimer>

#include <csignal>

#include <unistd.h>

namespace {

const QString kGbak = QStringLiteral("/usr/bin/gbak");

class BackupSessionEnd : public kv::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        kv::core::Registry::instance().clear();
        kv::app::RegisterSubsystems();
    }
    void TearDown() override
    {
        kv::core::Registry::instance().clear();
        kv::app::ForgetEndSignals();
        kv::test::runApplicationAgain();
        DbTest::TearDown();
    }

    // One backup ended by SIGTERM at the first line of the tool's report,
    // then the session's end as main() runs it.
    void endTheSessionDuringABackup()
    {
        if (!QFile::exists(kGbak))
            GTEST_SKIP() << "gbak not installed";
        QDir().mkpath(tempPath("arhivi"));
        kv::core::BackupRequest request;
        request.databasePath = databasePath();
        request.folder = tempPath("arhivi");
        request.name = QStringLiteral("kopija");
        request.preparation = kv::core::ComposePreparationLine(kGbak, false);

        kv::app::InstallSignalHandlers();
        kv::app::ListenForEndSignals(qApp);
        kv::core::BackupJob job;
        QSignalSpy done(&job, &kv::core::BackupJob::finished);
        QString copy;
        QObject::connect(&job, &kv::core::BackupJob::progress, &job, [&] {
            if (!copy.isEmpty())
                return;
            copy = job.copyPath();
            std::raise(SIGTERM);
        });
        bool timedOut = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            timedOut = true;
            QCoreApplication::exit(1);
        });
        guard.start(180000);
        QEventLoop loop;
        QTimer::singleShot(0, &job, [&] { ASSERT_TRUE(job.start(request).isEmpty()); });
        loop.exec();
        ASSERT_FALSE(timedOut) << "the signal did not end the loop";
        ASSERT_FALSE(copy.isEmpty()) << "the tool reported nothing";
        ASSERT_TRUE(kv::app::EndedBySignal());
        const QString folder = QFileInfo(copy).path();
        ASSERT_TRUE(QFileInfo(folder).isDir()) << "the run was over before the signal came";

        kv::app::EndSession();

        EXPECT_FALSE(QFileInfo::exists(folder)) << "the database's copy is left: " << copy.toStdString();
        EXPECT_FALSE(job.isRunning());
        // nothing of the tool is left running
        EXPECT_EQ(children(QStringLiteral("gbak")), 0);
        // what the run's threads do after the end is heard of nowhere
        kv::test::runApplicationAgain();
        kv::test::settleEvents();
        EXPECT_EQ(done.count(), 0);
        EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.lastMessage().toStdString();
        EXPECT_FALSE(QFileInfo::exists(tempPath("arhivi/kopija.zip")));
    }

    // The living children of this process that run `name`.
    static int children(const QString& name)
    {
        int found = 0;
        QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            QFile stat(it.next() + QStringLiteral("/stat"));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = stat.readAll();
            const qsizetype open = line.indexOf('(');
            const qsizetype close = line.lastIndexOf(')');
            if (open < 0 || close < open)
                continue;
            const QList<QByteArray> fields = line.mid(close + 2).split(' ');
            if (fields.size() > 1 && fields[0] != "Z" && fields[1].toLongLong() == ::getpid()
                && QString::fromLocal8Bit(line.mid(open + 1, close - open - 1)) == name)
                ++found;
        }
        return found;
    }
};

class BackupSessionEndOnServer : public BackupSessionEnd {
protected:
    void SetUp() override
    {
        onServer = true;
        BackupSessionEnd::SetUp();
        if (IsSkipped())
            return;
        // the owner's login, who may make the backup
        const kv::db::ConnectionOptions owner = connectionOptions();
        ASSERT_TRUE(kv::settings::saveDatabaseCredentials({owner.user, owner.password, {}}));
    }
};

} // namespace

TEST_F(BackupSessionEnd, TheEnginesCopyOfALocalFileGoesWithTheSession)
{
    endTheSessionDuringABackup();
}

TEST_F(BackupSessionEndOnServer, GbakAndItsCopyGoWithTheSession)
{
    endTheSessionDuringABackup();
}
