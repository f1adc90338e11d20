// The embedded engine's files (the database and the engine's lock and
// shared-memory files) belong to this program only: a program it starts
// while a database is open (a viewer, a mail client, gbak) must not keep
// them open after the database is closed, or the next start finds the
// database "in use".
#include "core/Session.h"
#include "platform/db/Query.h"
#include "support/ProgramWait.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

using kv::test::DbTest;

namespace {

// What the process's descriptors point to.
QStringList openFiles(qint64 pid)
{
    QStringList targets;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System))
        targets << QFile::symLinkTarget(fds.filePath(fd));
    return targets;
}

// Whatever of the engine the process holds: the database file and every file
// the engine keeps beside its lock tables (its folder in the temporary folder).
QStringList engineFilesOf(qint64 pid, const QString& database)
{
    const QString file = QFileInfo(database).canonicalFilePath();
    QStringList held;
    for (const QString& target : openFiles(pid))
        if (target == file || target.contains(QStringLiteral("/firebird/")) || target.contains(QStringLiteral("fb_")))
            held << target;
    return held;
}

} // namespace

class EngineFiles : public DbTest {};

TEST_F(EngineFiles, AProgramStartedWhileTheDatabaseIsOpenDoesNotHoldThem)
{
    auto& db = kv::core::MainFormDati().STUDENTS_DB;
    // the engine has the database and its lock files open now
    kv::db::UnitOfWork unit(db);
    kv::db::Query::execute(unit.transaction(), "INSERT INTO N_RAJONS (GNOS) VALUES ('Cēsis')");
    unit.commit();
    ASSERT_FALSE(engineFilesOf(QCoreApplication::applicationPid(), databaseFile()).isEmpty())
        << "the engine's files are not where this test looks for them";

    QProcess child;
    child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(kv::test::WaitStarted(child));
    db.close();

    const QStringList held = engineFilesOf(child.processId(), databaseFile());
    EXPECT_TRUE(held.isEmpty()) << held.join(u' ').toStdString();

    // another process can take the database while that program still runs
    QProcess isql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains("FIREBIRD"))
        env.insert("FIREBIRD", "/usr/lib/x86_64-linux-gnu/firebird/3.0");
    isql.setProcessEnvironment(env);
    isql.start("isql-fb", {"-q", "-user", "SYSDBA", databaseFile()});
    ASSERT_TRUE(kv::test::WaitStarted(isql));
    isql.write("SELECT 'KOPA:' || COUNT(*) FROM N_RAJONS;\nQUIT;\n");
    isql.closeWriteChannel();
    ASSERT_TRUE(kv::test::WaitFinished(isql));
    EXPECT_TRUE(isql.readAllStandardOutput().contains("KOPA:1")) << isql.readAllStandardError().toStdString();

    child.kill();
    kv::test::WaitFinished(child);
}

// A test binary that opened databases leaves nothing in the temporary folder
// it was started with: the engine's lock files (kolvara-<user>/firebird/
// fb_init) and whatever else the program keeps in the user's private
// temporary folder go with the run's own temporary folder.
TEST_F(EngineFiles, ATestRunLeavesNothingInTheTemporaryFolder)
{
    const QString tmp = tempPath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(tmp));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* var : {"FIREBIRD_LOCK", "FIREBIRD_TMP", "XDG_RUNTIME_DIR"})
        env.remove(QString::fromLatin1(var));
    env.insert(QStringLiteral("TMPDIR"), tmp);
    QProcess run;
    run.setProcessEnvironment(env);
    run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=DbLayer.ValuesRoundTripByType")});
    ASSERT_TRUE(kv::test::WaitStarted(run));
    ASSERT_TRUE(kv::test::WaitFinished(run));
    const QString said = QString::fromUtf8(run.readAllStandardOutput() + run.readAllStandardError());
    ASSERT_EQ(run.exitCode(), 0) << said.toStdString();
    ASSERT_TRUE(said.contains(QStringLiteral("[  PASSED  ] 1 test."))) << said.toStdString();
    QStringList left;
    QDirIterator it(tmp, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        left << it.next();
    EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
}
