#include "core/Login.h"
#include "core/Schema.h"
#include "core/Session.h"
#include "platform/db/Connection.h"
#include "platform/db/Migrations.h"
#include "platform/db/Query.h"
#include "platform/settings/Settings.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// A create or an upgrade killed at any point (SIGKILL: nothing of the
// program runs after it) leaves a database that the same command, run
// again, completes, and that the login then accepts: on a local file opened
// by the embedded engine as on a server.

namespace {

using kv::db::Connection;
using kv::db::Query;

struct KillPoint {
    const char* mode;  // "create", "upgrade" or "upgrade-in-place"
    int migration;
    const char* point; // a statement index, "commit" or "replace"
    long delayUs;      // after the commit began
    bool server;
};

std::ostream& operator<<(std::ostream& os, const KillPoint& k)
{
    return os << k.mode << ' ' << k.migration << ' ' << k.point << '+' << k.delayUs << "us"
              << (k.server ? " server" : " embedded");
}

QList<int> allNumbers()
{
    QList<int> out;
    for (const kv::db::Migration& m : kv::db::loadMigrations(QStringLiteral(":/migrations")))
        out << m.number;
    return out;
}

int lastMigration()
{
    return allNumbers().last();
}

// What a complete schema is made of, by name and shape (the engine's own
// index names, RDB$PRIMARYnn, differ from one build to the next).
QStringList schemaOf(const QString& database, const kv::db::ConnectionOptions& options)
{
    Connection c;
    c.open(database, options);
    QStringList out;
    {
        kv::db::Transaction tr(c, kv::db::Transaction::Access::ReadOnly);
        const QStringList statements = {
            QStringLiteral("SELECT TRIM(rf.RDB$RELATION_NAME) || '.' || TRIM(rf.RDB$FIELD_NAME) || ' ' || f.RDB$FIELD_TYPE "
                           "|| '/' || COALESCE(f.RDB$FIELD_LENGTH, 0) || '/' || COALESCE(f.RDB$FIELD_SCALE, 0) "
                           "|| '/' || COALESCE(rf.RDB$NULL_FLAG, 0) FROM RDB$RELATION_FIELDS rf "
                           "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                           "WHERE COALESCE(rf.RDB$SYSTEM_FLAG, 0) = 0"),
            QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) || ' ' || TRIM(RDB$CONSTRAINT_TYPE) || ' ' "
                           "|| IIF(RDB$CONSTRAINT_NAME STARTING WITH 'INTEG_', '', TRIM(RDB$CONSTRAINT_NAME)) "
                           "FROM RDB$RELATION_CONSTRAINTS"),
            QStringLiteral("SELECT TRIM(i.RDB$RELATION_NAME) || ' ' || COALESCE(i.RDB$UNIQUE_FLAG, 0) || ' ' "
                           "|| IIF(i.RDB$INDEX_NAME STARTING WITH 'RDB$', '', TRIM(i.RDB$INDEX_NAME)) || ' ' "
                           "|| (SELECT LIST(TRIM(s.RDB$FIELD_NAME)) FROM RDB$INDEX_SEGMENTS s "
                           "    WHERE s.RDB$INDEX_NAME = i.RDB$INDEX_NAME) "
                           "FROM RDB$INDICES i WHERE COALESCE(i.RDB$SYSTEM_FLAG, 0) = 0"),
            QStringLiteral("SELECT 'trigger ' || TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"),
            QStringLiteral("SELECT 'procedure ' || TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"),
            QStringLiteral("SELECT 'generator ' || TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"),
            QStringLiteral("SELECT 'grant ' || TRIM(RDB$RELATION_NAME) || ' ' || TRIM(RDB$PRIVILEGE) FROM RDB$USER_PRIVILEGES "
                           "WHERE RDB$USER = 'KOLVARA_DARBS'"),
            QStringLiteral("SELECT 'applied ' || NR FROM KV_SCHEMA_VERSION WHERE NR > 0"),
        };
        for (const QString& sql : statements)
            for (const auto& row : Query::select(tr, sql).rows)
                out << row[0].toString();
    }
    c.close();
    out.sort();
    return out;
}

// Runs the probe and tells how it ended: the signal that killed it, or
// -(exit code + 1) when it ended by itself.
int runProbe(const KillPoint& k, const QString& database)
{
    QList<QByteArray> args = {kv::test::buildPath(QStringLiteral(KV_UPGRADE_PROBE)).toUtf8(), k.mode, database.toUtf8(),
                              QByteArray::number(k.migration), k.point, QByteArray::number(qint64(k.delayUs))};
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1000;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1001;
    return WIFSIGNALED(status) ? WTERMSIG(status) : -(WEXITSTATUS(status) + 1);
}

class UpgradeKill : public ::testing::TestWithParam<KillPoint> {
protected:
    void SetUp() override
    {
        if (GetParam().server && kv::test::testServer().isEmpty())
            GTEST_SKIP() << "KV_TEST_SERVER is not set: the Firebird server tests are skipped";
        ASSERT_TRUE(m_dir.isValid());
        kv::settings::setRoot(m_dir.filePath(QStringLiteral("settings")));
        kv::settings::setDataFolder(m_dir.filePath(QStringLiteral("data")));
        kv::setPrompts(&m_prompts);
        m_file = m_dir.filePath(QStringLiteral("STUDENTS.FDB"));
        m_database = GetParam().server ? kv::test::testServer() + u':' + m_file : m_file;
        m_options = GetParam().server ? kv::test::testServerOptions() : kv::db::ConnectionOptions{};
        if (GetParam().server) {
            // the probe and the login reach the server as the test does
            qputenv("KV_TEST_SERVER_USER", m_options.user.toUtf8());
            ASSERT_TRUE(kv::settings::saveDatabaseCredentials({m_options.user, m_options.password, {}}));
        }
    }
    void TearDown() override
    {
        try {
            kv::core::MainFormDati().STUDENTS_DB.close();
        } catch (...) {
        }
        kv::core::MainFormDati().clearValues();
        kv::setPrompts(nullptr);
        kv::settings::setRoot({});
        kv::settings::setDataFolder({});
    }

    // An older database of ours: the schema table, no migration yet.
    void makeOlderDatabase()
    {
        Connection::createDatabase(m_database, m_options, true, {kv::db::schemaVersionTableStatement()});
    }

    void expectCompleteAndAccepted()
    {
        // the template is read from a copy: other tests may have it open
        const QString reference = m_dir.filePath(QStringLiteral("reference.fdb"));
        ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), reference));
        EXPECT_EQ(schemaOf(m_database, m_options), schemaOf(reference, {}));
        EXPECT_FALSE(QFileInfo::exists(m_file + QStringLiteral(".atjauno")));
        EXPECT_FALSE(QFileInfo::exists(m_file + QStringLiteral(".veido")));
        kv::settings::kolvara()->setValue(QStringLiteral("Bazes/Koledza"), m_database);
        kv::core::LoginModel login;
        login.load();
        const auto r = login.confirm(0, QStringLiteral("ADMIN"), QString());
        EXPECT_TRUE(r.ok) << r.message.toStdString();
    }

    QTemporaryDir m_dir;
    kv::test::ScriptedPrompts m_prompts;
    QString m_file;
    QString m_database;
    kv::db::ConnectionOptions m_options;
};

TEST_P(UpgradeKill, TheSameCommandRunAgainCompletesTheDatabase)
{
    const KillPoint& k = GetParam();
    const bool upgrade = QByteArray(k.mode).startsWith("upgrade");
    if (upgrade)
        makeOlderDatabase();

    ASSERT_EQ(runProbe(k, m_database), SIGKILL) << "the probe was to be killed at " << k;

    if (upgrade) {
        // the first login of a newer program, or kolvara --upgrade-database
        Connection c;
        c.open(m_database, m_options);
        ASSERT_NO_THROW(kv::core::UpgradeDatabase(c));
        c.close();
    } else {
        try {
            kv::core::CreateDatabase(m_database, m_options);
        } catch (const kv::db::DbError& e) {
            // on a server the killed program's last commit may have completed
            // it: the create then says the database is there
            ASSERT_TRUE(k.server && e.serverText().startsWith(QStringLiteral("Datu bāze jau ir: "))) << e.what();
        }
    }
    expectCompleteAndAccepted();
}

// The kill points: before a statement, inside a migration's commit (the
// engine writing its metadata), before the finished copy takes the file's
// place; early, middle and last migrations.
std::vector<KillPoint> killPoints()
{
    const int last = lastMigration();
    std::vector<KillPoint> out;
    for (bool server : {false, true}) {
        for (const char* mode : {"upgrade", "create"}) {
            out.push_back({mode, 1, "0", 0, server});
            out.push_back({mode, 1, "7", 0, server});
            for (long delay : {0L, 300L, 1000L, 3000L, 8000L, 20000L})
                out.push_back({mode, 1, "commit", delay, server});
            out.push_back({mode, 400, "3", 0, server});
            out.push_back({mode, 611, "commit", 2000, server});
            for (long delay : {0L, 1000L, 4000L})
                out.push_back({mode, 720, "commit", delay, server}); // new tables beside existing ones
            out.push_back({mode, 740, "commit", 500, server});
            for (long delay : {1000L, 4000L})
                out.push_back({mode, 900, "commit", delay, server});
            out.push_back({mode, last, "commit", 0, server});
            out.push_back({mode, last, "commit", 5000, server});
            if (!server)
                out.push_back({mode, last, "replace", 0, server});
        }
    }
    // A file whose upgrade an older program ran on the file itself and was
    // killed in a commit: the engine's leftovers are cleared and the
    // upgrade completes it.
    for (long delay : {0L, 1000L, 3000L, 8000L})
        out.push_back({"upgrade-in-place", 1, "commit", delay, false});
    for (long delay : {1000L, 4000L})
        out.push_back({"upgrade-in-place", 900, "commit", delay, false});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Points, UpgradeKill, ::testing::ValuesIn(killPoints()));

// The program itself, `kolvara --upgrade-database FILE`, killed at points
// spread over the time a whole upgrade takes, as an administrator's Ctrl+C,
// a closed terminal or a power cut would: each time the upgrade run again
// completes the file.
TEST(UpgradeKillProgram, KilledAtAnyMomentTheUpgradeRunsAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = dir.filePath(QStringLiteral("base.fdb"));
    Connection::createDatabase(base, {}, true, {kv::db::schemaVersionTableStatement()});

    auto upgrade = [&](const QString& file, QProcess& p) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("home/.config")));
        p.setProcessEnvironment(env);
        p.start(kv::test::buildPath(QStringLiteral(KV_PROGRAM)), {QStringLiteral("--upgrade-database"), file});
        return p.waitForStarted();
    };
    QElapsedTimer whole;
    whole.start();
    {
        const QString file = dir.filePath(QStringLiteral("whole.fdb"));
        ASSERT_TRUE(QFile::copy(base, file));
        QProcess p;
        ASSERT_TRUE(upgrade(file, p));
        ASSERT_TRUE(p.waitForFinished(120000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    const qint64 span = std::max<qint64>(whole.elapsed(), 10);
    const QStringList expected = schemaOf(dir.filePath(QStringLiteral("whole.fdb")), {});
    for (int i = 1; i <= 12; ++i) {
        const QString file = dir.filePath(QStringLiteral("k%1.fdb").arg(i));
        ASSERT_TRUE(QFile::copy(base, file));
        QProcess p;
        ASSERT_TRUE(upgrade(file, p));
        QThread::msleep(static_cast<unsigned long>(span * i / 13));
        ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
        p.waitForFinished(120000);
        QProcess again;
        ASSERT_TRUE(upgrade(file, again));
        ASSERT_TRUE(again.waitForFinished(120000));
        EXPECT_EQ(again.exitCode(), 0) << "killed after " << span * i / 13 << " ms: "
                                       << again.readAllStandardError().toStdString();
        EXPECT_EQ(schemaOf(file, {}), expected) << "killed after " << span * i / 13 << " ms";
    }
}

} // namespace

namespace {

// `kolvara --upgrade-database` tells a database that is not there (exit 3,
// on which scripts/server-setup creates it) from one it may not or could not
// upgrade (exit 1).
TEST(UpgradeCommand, AMissingDatabaseIsToldApartFromAFailedUpgrade)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString foreign = dir.filePath(QStringLiteral("foreign.fdb"));
    Connection::createDatabase(foreign, {}, true); // no KV_SCHEMA_VERSION: somebody else's
    struct Case {
        QString database;
        int exitCode;
    } cases[] = {
        {dir.filePath(QStringLiteral("missing.fdb")), 3},
        {foreign, 1},
    };
    for (const Case& c : cases) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("home/.config")));
        p.setProcessEnvironment(env);
        p.start(kv::test::buildPath(QStringLiteral(KV_PROGRAM)), {QStringLiteral("--upgrade-database"), c.database});
        ASSERT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), c.exitCode) << c.database.toStdString() << ": " << p.readAllStandardError().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("missing.fdb"))));
}

} // namespace
