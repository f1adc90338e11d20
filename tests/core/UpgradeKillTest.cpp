#include "core/Login.h"
#include "core/Schema.h"
#include "core/Session.h"
#include "platform/db/Connection.h"
#include "platform/db/EngineFolder.h"
#include "platform/db/Migrations.h"
#include "platform/db/Query.h"
#include "platform/settings/Settings.h"
#include "support/HeldRows.h"
#include "support/ProgramSeams.h"
#include "support/ProgramWait.h"
#include "support/QStringPrinting.h"
#include "support/TestSupport.h"
#include "ProgramRun.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>
#include <spawn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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
using kv::test::startProgram;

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
            // the code page and the sort order of every text column, and of
            // those the next migrations add
            QStringLiteral("SELECT 'code page ' || TRIM(d.RDB$CHARACTER_SET_NAME) || ' sorted ' "
                           "|| TRIM(c.RDB$DEFAULT_COLLATE_NAME) FROM RDB$DATABASE d "
                           "JOIN RDB$CHARACTER_SETS c ON c.RDB$CHARACTER_SET_NAME = d.RDB$CHARACTER_SET_NAME"),
            QStringLiteral("SELECT TRIM(rf.RDB$RELATION_NAME) || '.' || TRIM(rf.RDB$FIELD_NAME) || ' sorted ' "
                           "|| TRIM(co.RDB$COLLATION_NAME) FROM RDB$RELATION_FIELDS rf "
                           "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                           "JOIN RDB$COLLATIONS co ON co.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID "
                           "AND co.RDB$COLLATION_ID = COALESCE(rf.RDB$COLLATION_ID, f.RDB$COLLATION_ID, 0) "
                           "WHERE COALESCE(rf.RDB$SYSTEM_FLAG, 0) = 0"),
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

// The embedded engine shares a database's lock table and monitoring data
// between processes through files in its lock folder, named after the
// database file's device and inode, each locked (flock) by every process
// that has them mapped; the first process to lock one alone starts it
// afresh. A killed process's locks on them go some time after the process
// has been reaped (10 to 250 ms here under load). A process that opens the
// database within that time takes a lock table held by nobody alive for one
// in use, and waits for good on a mutex the killed process held. A person
// or a script starting the program again is never that quick; these tests
// are, so they wait for the killed process's locks to go, as any later
// start finds them gone.
QString engineFileId(const QString& file)
{
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return {};
    const quint64 device = st.st_dev;
    const quint64 inode = st.st_ino;
    QByteArray raw(reinterpret_cast<const char*>(&device), sizeof device);
    raw.append(reinterpret_cast<const char*>(&inode), sizeof inode);
    return QString::fromLatin1(raw.toHex());
}

void waitForEngineFilesReleased(const QStringList& ids)
{
    // the probe's engine uses the folder this process's engine uses
    const QString folder = kv::db::engineFolder();
    QStringList held;
    for (const QString& id : ids)
        if (!id.isEmpty())
            held += QDir(folder).entryList({u'*' + id}, QDir::Files);
    QElapsedTimer waited;
    waited.start();
    while (!held.isEmpty() && waited.elapsed() < kv::test::kProgramWaitMs) {
        const QByteArray path = QFile::encodeName(QDir(folder).filePath(held.first()));
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        const bool free = fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (fd >= 0)
            ::close(fd);
        if (free)
            held.removeFirst();
        else
            QThread::msleep(5);
    }
    EXPECT_TRUE(held.isEmpty()) << "still locked after the kill: " << held.join(u' ').toStdString();
}

// A database of this test's own, embedded or on the test server, with the
// settings and the login that complete the check.
class UpgradeFixture {
protected:
    // false when the server is wanted but none is given
    bool prepare(bool server)
    {
        m_server = server;
        if (server && kv::test::testServer().isEmpty())
            return false;
        EXPECT_TRUE(m_dir.isValid());
        kv::test::setSettingsRoot(m_dir.filePath(QStringLiteral("settings")));
        kv::test::setDataFolder(m_dir.filePath(QStringLiteral("data")));
        kv::setPrompts(&m_prompts);
        m_file = m_dir.filePath(QStringLiteral("STUDENTS.FDB"));
        m_database = server ? kv::test::testServer() + u':' + m_file : m_file;
        m_options = server ? kv::test::testServerOptions() : kv::db::ConnectionOptions{};
        if (server) {
            // the probe and the login reach the server as the test does
            qputenv("KV_TEST_SERVER_USER", m_options.user.toUtf8());
            EXPECT_TRUE(kv::settings::saveDatabaseCredentials({m_options.user, m_options.password, {}}));
        }
        return true;
    }
    void cleanUp()
    {
        try {
            kv::core::MainFormDati().STUDENTS_DB.close();
        } catch (...) {
        }
        kv::core::MainFormDati().clearValues();
        kv::setPrompts(nullptr);
        kv::test::setSettingsRoot({});
        kv::test::setDataFolder({});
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
        EXPECT_EQ(kv::test::workNamesBeside(m_file), QStringList());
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
    bool m_server = false;
};

class UpgradeKill : public ::testing::TestWithParam<KillPoint>, protected UpgradeFixture {
protected:
    void SetUp() override
    {
        if (!prepare(GetParam().server))
            GTEST_SKIP() << "KV_TEST_SERVER is not set: the Firebird server tests are skipped";
    }
    void TearDown() override { cleanUp(); }
};

// The file's identity on the disk (a file put in its place is another one).
ino_t inodeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

TEST_P(UpgradeKill, TheSameCommandRunAgainCompletesTheDatabase)
{
    const KillPoint& k = GetParam();
    const bool upgrade = QByteArray(k.mode).startsWith("upgrade");
    if (upgrade)
        makeOlderDatabase();
    const ino_t before = inodeOf(m_file);

    ASSERT_EQ(runProbe(k, m_database), SIGKILL) << "the probe was to be killed at " << k;
    if (!k.server)
        waitForEngineFilesReleased({engineFileId(m_file), engineFileId(kv::test::workFileOf(m_file))});

    if (QByteArray(k.mode) == "upgrade" && !k.server) {
        // the upgrade's copy takes the file's place only once every
        // migration is in: killed before, the file is the one it was, as it
        // was; killed after the last commit began, the copy may already stand
        // there, whole
        Connection c;
        c.open(m_file);
        const QList<int> applied = kv::db::appliedMigrations(c);
        c.close();
        if (inodeOf(m_file) == before) {
            EXPECT_TRUE(applied.isEmpty());
        } else {
            EXPECT_TRUE(k.migration == lastMigration()
                        && (QByteArray(k.point) == "commit" || QByteArray(k.point) == "placed"))
                << "the file was replaced before its last migration was in";
            EXPECT_EQ(applied, allNumbers());
        }
    }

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
            // the killed program may have completed it: on a server its last
            // commit did; a local file, renamed into place only whole, was
            // moved there after the last commit began (or killed once it
            // stood there, its work folder still beside it). The create then
            // says the database is there.
            if (k.server)
                ASSERT_TRUE(e.serverText().startsWith(QStringLiteral("Datu bāze jau ir: "))) << e.what();
            else
                ASSERT_TRUE(k.migration == lastMigration()
                            && (QByteArray(k.point) == "commit" || QByteArray(k.point) == "placed")
                            && e.serverText().startsWith(QStringLiteral("Fails jau ir: ")))
                    << e.what();
        }
    }
    expectCompleteAndAccepted();
}

// The kill points: before a statement, inside a migration's commit (the
// engine writing its metadata), before the finished copy takes the file's
// place and once it has taken it; early, middle and last migrations. A
// create also once the engine has made the database, before its first
// commit (on a server the two are not one step: the database is left
// there, empty). On a server also between the clean-up's making of its
// tables and their drop.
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
            if (QByteArray(mode) == "create")
                out.push_back({mode, 1, "created", 0, server}); // the new database made, its first commit not in
            if (!server) {
                out.push_back({mode, last, "replace", 0, server});
                out.push_back({mode, last, "placed", 0, server});
            } else
                out.push_back({mode, 1, "clearing", 0, server});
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

// What an upgrade makes for itself and a run cut off left behind, the next
// run removes, whoever made it; what another upgrade still works with, it
// leaves alone: embedded and on a server.
class UpgradeLeftovers : public ::testing::TestWithParam<bool>, protected UpgradeFixture {
protected:
    void SetUp() override
    {
        if (!prepare(GetParam()))
            GTEST_SKIP() << "KV_TEST_SERVER is not set: the Firebird server tests are skipped";
    }
    void TearDown() override { cleanUp(); }

    // Tables as the clean-up of an upgrade makes them (another process's).
    void makeCleanUpTables(Connection& c, int owner)
    {
        kv::db::Transaction tr(c);
        for (int i = 0; i < 3; ++i)
            Query::execute(tr, QStringLiteral("CREATE TABLE KV_ATLIKUMS_%1_%2 (X INTEGER)").arg(owner).arg(i));
        tr.commit();
    }
};

// A clean-up cut off between making its tables and dropping them (the
// process killed, on a server the client gone) left them; the process that
// made them is long gone.
TEST_P(UpgradeLeftovers, TablesOfACutOffCleanUpAreRemovedByTheNextRun)
{
    makeOlderDatabase();
    {
        Connection c;
        c.open(m_database, m_options);
        makeCleanUpTables(c, int(::getpid()) + 1);
        c.close();
    }
    Connection c;
    c.open(m_database, m_options);
    ASSERT_NO_THROW(kv::core::UpgradeDatabase(c));
    c.close();
    expectCompleteAndAccepted();
}

// Another upgrade in its clean-up (its tables made, its turn held): this one
// waits for its turn and takes nothing of the other's; both end well.
TEST_P(UpgradeLeftovers, AnotherUpgradesCleanUpIsWaitedForAndLeftAlone)
{
    makeOlderDatabase();
    Connection other;
    other.open(m_database, m_options);
    {
        kv::db::Transaction tr(other);
        Query::execute(tr, QStringLiteral("INSERT INTO KV_SCHEMA_VERSION (NR, NAME) VALUES (0, 'atjaunošanas kārta')"));
        tr.commit();
    }
    kv::db::Transaction turn(other);
    Query::execute(turn, QStringLiteral("UPDATE KV_SCHEMA_VERSION SET APPLIED = CURRENT_TIMESTAMP WHERE NR = 0"));
    makeCleanUpTables(other, 777);

    kv::test::HeldRowsWatch watch = kv::test::HeldRowsWatch::StatementWaiting(other, QStringLiteral("UPDATE KV_SCHEMA_VERSION"));
    QString failure;
    std::atomic<bool> over = false;
    std::thread upgrade([&] {
        try {
            Connection c;
            c.open(m_database, m_options);
            kv::db::applyMigrations(c, kv::db::loadMigrations(QStringLiteral(":/migrations")));
            c.close();
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        over = true;
    });
    // The race is in place once the upgrade asks for the turn: its statement
    // stays active, held at the row this connection keeps changed, until the
    // turn is given back. Then the other's tables stand, and the upgrade
    // comes to them only after they are gone.
    EXPECT_TRUE(watch.wait([&] { return over.load(); }));
    {
        kv::db::Transaction tr(other);
        for (int i = 0; i < 3; ++i)
            EXPECT_NO_THROW(Query::execute(tr, QStringLiteral("DROP TABLE KV_ATLIKUMS_777_%1").arg(i)));
        tr.commit();
    }
    turn.rollback();
    other.close();
    upgrade.join();
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    expectCompleteAndAccepted();
}

INSTANTIATE_TEST_SUITE_P(EmbeddedAndServer, UpgradeLeftovers, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return std::string(param.param ? "server" : "embedded");
                         });

// A create on a server cut off once the server has made the database and
// before its first commit (the server stopped, the program killed) leaves an
// empty database there. The owner's upgrade says so and what finishes it,
// and changes nothing (exit code 6); scripts/server-setup finishes it, and
// the list generator's dictionaries left so beside it: the same schema as a
// database made in one go, its Latvian sort order included (the create run
// again, see UpgradeKill). A database that holds anything else, or was made
// otherwise, is not the program's to finish: both commands refuse it, and it
// stays as it was.
class CutOffServerCreate : public ::testing::Test, protected UpgradeFixture {
protected:
    void SetUp() override
    {
        if (!prepare(true))
            GTEST_SKIP() << "KV_TEST_SERVER is not set: the Firebird server tests are skipped";
    }
    void TearDown() override { cleanUp(); }

    // A create of `database` cut off before its first commit.
    static void cutOff(const QString& database)
    {
        ASSERT_EQ(runProbe({"create", 1, "created", 0, true}, database), SIGKILL) << database.toStdString();
    }

    // `program` (kolvara, scripts/server-setup) run as the database's owner
    // runs it.
    kv::test::RunResult asOwner(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.setProcessEnvironment(kv::test::serverOwnerEnvironment(m_dir.filePath(QStringLiteral("ipasnieks"))));
        p.start(program, args);
        kv::test::RunResult r;
        if (!kv::test::WaitStarted(p) || !kv::test::WaitFinished(p))
            return r;
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.said = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return r;
    }
    kv::test::RunResult kolvara(const QStringList& args)
    {
        return asOwner(kv::test::buildPath(QStringLiteral(KV_PROGRAM)), args);
    }

    // What the database holds of anyone's (tables, sequences) and its code page.
    QStringList contentsOf(const QString& database) const
    {
        Connection c;
        c.open(database, m_options);
        QStringList out;
        {
            kv::db::Transaction tr(c, kv::db::Transaction::Access::ReadOnly);
            for (const auto& row : Query::select(tr, QStringLiteral(
                     "SELECT 'table ' || TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                     "UNION ALL SELECT 'sequence ' || TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS "
                     "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                     "UNION ALL SELECT 'code page ' || TRIM(COALESCE(RDB$CHARACTER_SET_NAME, 'NONE')) FROM RDB$DATABASE")).rows)
                out << row[0].toString();
        }
        c.close();
        out.sort();
        return out;
    }
};

TEST_F(CutOffServerCreate, ServerSetupFinishesWhatTheCreateBeganAndNothingElse)
{
    const QString dictionaries = kv::test::testServer() + u':' + m_dir.filePath(QStringLiteral("KALTEP.FDB"));
    cutOff(m_database);
    cutOff(dictionaries);
    const QStringList empty{QStringLiteral("code page WIN1257")};
    ASSERT_EQ(contentsOf(m_database), empty);
    ASSERT_EQ(contentsOf(dictionaries), empty);

    const kv::test::RunResult upgrade = kolvara({QStringLiteral("--upgrade-database"), m_database});
    EXPECT_EQ(upgrade.exitCode, 6) << upgrade.said.toStdString();
    EXPECT_EQ(upgrade.said, kv::core::UnfinishedDatabaseMessage(m_database) + u'\n');
    EXPECT_EQ(contentsOf(m_database), empty);

    const kv::test::RunResult setup = asOwner(kv::test::sourcePath(QStringLiteral("scripts/server-setup")), {m_database});
    EXPECT_EQ(setup.exitCode, 0) << setup.said.toStdString();
    EXPECT_TRUE(setup.said.startsWith(QStringLiteral("Datu bāzes izveide bija pārtraukta; to pabeidz.\n"
                                                     "Datu bāze izveidota: %1\nSaraksta veidotāja vārdnīcas: %2\n")
                                          .arg(m_database, dictionaries)))
        << setup.said.toStdString();
    expectCompleteAndAccepted();
    QList<int> listgen;
    for (const kv::db::Migration& m : kv::db::loadMigrations(kv::test::sourcePath(QStringLiteral("db/listgen"))))
        listgen << m.number;
    {
        Connection c;
        c.open(dictionaries, m_options);
        EXPECT_EQ(kv::db::appliedMigrations(c), listgen);
        c.close();
    }
    EXPECT_TRUE(schemaOf(dictionaries, m_options).contains(QStringLiteral("code page WIN1257 sorted WIN1257_LV")));

    // somebody else's: never finished, never changed
    const struct {
        const char* what;
        const char* file;
        QString statement; // run in a database a cut-off create left
        QStringList contents;
    } others[] = {
        {"a table of someone's", "TABULA.FDB", QStringLiteral("CREATE TABLE CITS (A INTEGER)"),
         {QStringLiteral("code page WIN1257"), QStringLiteral("table CITS")}},
        {"a sequence of someone's", "VIRKNE.FDB", QStringLiteral("CREATE SEQUENCE CITS"),
         {QStringLiteral("code page WIN1257"), QStringLiteral("sequence CITS")}},
        {"its sort order set by someone", "KARTOTA.FDB",
         QStringLiteral("ALTER CHARACTER SET WIN1257 SET DEFAULT COLLATION WIN1257_LV"), {QStringLiteral("code page WIN1257")}},
        {"made with another code page", "UTF8.FDB", {}, {QStringLiteral("code page UTF8")}},
    };
    for (const auto& o : others) {
        SCOPED_TRACE(o.what);
        const QString database = kv::test::testServer() + u':' + m_dir.filePath(QString::fromLatin1(o.file));
        if (o.statement.isEmpty()) {
            QProcess isql;
            isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q")});
            ASSERT_TRUE(kv::test::WaitStarted(isql));
            isql.write(QStringLiteral("CREATE DATABASE '%1' USER '%2' PASSWORD '%3' DEFAULT CHARACTER SET UTF8;\n")
                           .arg(database, m_options.user, m_options.password)
                           .toUtf8());
            isql.closeWriteChannel();
            ASSERT_TRUE(kv::test::WaitFinished(isql));
            ASSERT_EQ(isql.exitCode(), 0) << isql.readAllStandardError().toStdString();
        } else {
            cutOff(database);
            Connection c;
            c.open(database, m_options);
            // waits while the server still holds the killed create's work
            kv::db::Transaction tr(c, kv::db::Transaction::Access::ReadWrite, 60);
            Query::execute(tr, o.statement);
            tr.commit();
            c.close();
        }
        ASSERT_EQ(contentsOf(database), o.contents);
        const kv::test::RunResult upgraded = kolvara({QStringLiteral("--upgrade-database"), database});
        EXPECT_EQ(upgraded.exitCode, 1) << upgraded.said.toStdString();
        EXPECT_EQ(upgraded.said, kv::core::NotKolvaraDatabaseMessage + u'\n');
        const kv::test::RunResult create = kolvara({QStringLiteral("--create-database"), database});
        EXPECT_EQ(create.exitCode, 1) << create.said.toStdString();
        EXPECT_TRUE(create.said.startsWith(
            QStringLiteral("Datu bāze jau ir, un tā nav Kolvaras datu bāze: %1").arg(database)))
            << create.said.toStdString();
        EXPECT_EQ(contentsOf(database), o.contents);
    }
}

// The program itself, `kolvara --upgrade-database FILE`, killed at a moment
// of the time a whole upgrade takes (start-up and the copy early, the
// migrations in the middle, the last migration and the copy taking the
// file's place at the end), as an administrator's Ctrl+C, a closed terminal
// or a power cut would: the upgrade run again completes the file. Each moment
// is a test of its own.
class UpgradeKillProgram : public ::testing::TestWithParam<int> {
protected:
    static constexpr int kParts = 13; // the moment: GetParam() thirteenths of a whole upgrade

    bool upgrade(const QString& file, QProcess& p)
    {
        return startProgram(p, m_dir, {QStringLiteral("--upgrade-database"), file});
    }

    QTemporaryDir m_dir;
};

TEST_P(UpgradeKillProgram, KilledAtAnyMomentTheUpgradeRunsAgain)
{
    ASSERT_TRUE(m_dir.isValid());
    const QString base = m_dir.filePath(QStringLiteral("base.fdb"));
    Connection::createDatabase(base, {}, true, {kv::db::schemaVersionTableStatement()});

    QElapsedTimer whole;
    whole.start();
    {
        const QString file = m_dir.filePath(QStringLiteral("whole.fdb"));
        ASSERT_TRUE(QFile::copy(base, file));
        QProcess p;
        ASSERT_TRUE(upgrade(file, p));
        ASSERT_TRUE(kv::test::WaitFinished(p));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    const qint64 moment = std::max<qint64>(whole.elapsed(), 10) * GetParam() / kParts;
    const QStringList expected = schemaOf(m_dir.filePath(QStringLiteral("whole.fdb")), {});

    const QString file = m_dir.filePath(QStringLiteral("killed.fdb"));
    ASSERT_TRUE(QFile::copy(base, file));
    QProcess p;
    ASSERT_TRUE(upgrade(file, p));
    QThread::msleep(static_cast<unsigned long>(moment));
    ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
    kv::test::WaitFinished(p);
    waitForEngineFilesReleased({engineFileId(file), engineFileId(kv::test::workFileOf(file))});
    QProcess again;
    ASSERT_TRUE(upgrade(file, again));
    ASSERT_TRUE(kv::test::WaitFinished(again));
    EXPECT_EQ(again.exitCode(), 0) << "killed after " << moment << " ms: " << again.readAllStandardError().toStdString();
    EXPECT_EQ(schemaOf(file, {}), expected) << "killed after " << moment << " ms";
}

INSTANTIATE_TEST_SUITE_P(Moments, UpgradeKillProgram, ::testing::Values(1, 3, 5, 7, 9, 11, 12),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return std::to_string(param.param) + "of13";
                         });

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
        ASSERT_TRUE(startProgram(p, dir, {QStringLiteral("--upgrade-database"), c.database}));
        ASSERT_TRUE(kv::test::WaitFinished(p));
        EXPECT_EQ(p.exitCode(), c.exitCode) << c.database.toStdString() << ": " << p.readAllStandardError().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("missing.fdb"))));
}

// Two upgrades of one local file at once: the second is told in Latvian that
// the database is in use, with an exit code of its own (not 3, on which
// scripts/server-setup would create a database); the first completes it. A
// running program holding the file is told the same way.
TEST(UpgradeCommand, ADatabaseInUseIsToldInLatvianWithItsOwnExitCode)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("STUDENTS.FDB"));
    Connection::createDatabase(file, {}, true, {kv::db::schemaVersionTableStatement()});
    const QStringList args = {QStringLiteral("--upgrade-database"), file};

    auto expectInUse = [&](const char* what) {
        QProcess second;
        ASSERT_TRUE(startProgram(second, dir, args));
        ASSERT_TRUE(kv::test::WaitFinished(second));
        const QString said = QString::fromUtf8(second.readAllStandardError());
        EXPECT_EQ(second.exitCode(), 4) << what << ": " << said.toStdString();
        EXPECT_TRUE(said.startsWith(kv::core::DatabaseInUseMessage)) << what << ": " << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("lock"))) << what << ": " << said.toStdString();
    };
    {
        // another program holds the file (as a running Kolvara does)
        Connection holder;
        holder.open(file);
        expectInUse("a program holding the file");
        holder.close();
    }
    QProcess first;
    ASSERT_TRUE(startProgram(first, dir, args));
    // the first has the file (its copy under way) before the second comes
    const QDeadlineTimer bound(kv::test::kProgramWaitMs);
    while (kv::test::workFileOf(file).isEmpty() && !bound.hasExpired())
        if (first.waitForFinished(20))
            break; // ended without it: told below
    ASSERT_FALSE(kv::test::workFileOf(file).isEmpty()) << "the first upgrade did not begin";
    expectInUse("a second upgrade");
    ASSERT_TRUE(kv::test::WaitFinished(first));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    // the template is read from a copy: other tests may have it open
    const QString reference = dir.filePath(QStringLiteral("reference.fdb"));
    ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), reference));
    EXPECT_EQ(schemaOf(file, {}), schemaOf(reference, {}));
}

// `kolvara --create-database` with no file-creation mask (inherited by the
// program): the database is its owner's alone.
TEST(CreateCommand, ANewDatabaseIsTheOwnersAloneWhateverTheMask)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("NEW.FDB"));
    kv::test::NoFileMask noMask;
    QProcess p;
    ASSERT_TRUE(startProgram(p, dir, {QStringLiteral("--create-database"), file}));
    ASSERT_TRUE(kv::test::WaitFinished(p));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(kv::test::FileMode(file), 0600);
}

// `kolvara --create-database` into a folder that is not there (the
// program's own data folder before the program's first start among them)
// says so in Latvian, naming the folder, ends with the exit code 1 and makes
// nothing: as the test's own user and as an ordinary one.
TEST(CreateCommand, AFolderThatIsNotThereIsNamedInLatvian)
{
    for (const bool clerk : {false, true}) {
        if (clerk && ::getuid() != 0) {
            std::printf("(an ordinary user other than the test's own needs root; the test's own user is one)\n");
            continue;
        }
        for (const bool dataFolder : {false, true}) {
            SCOPED_TRACE(std::string(clerk ? "an ordinary user, " : "the test's user, ")
                         + (dataFolder ? "the program's data folder" : "a folder of the user's"));
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0); // the clerk passes through
            const QString home = kv::test::programHome(dir);
            ASSERT_TRUE(QDir().mkpath(home));
            if (clerk) {
                ASSERT_TRUE(kv::test::chownAll(home, kv::test::programUser(), kv::test::programUser()));
            }
            const QString folder = dataFolder ? home + QStringLiteral("/.local/share/ORVELIN/Kolvara")
                                              : home + QStringLiteral("/dati/koledza");
            const QString file = folder + QStringLiteral("/JAUNA.FDB");
            const QStringList args = {QStringLiteral("--create-database"), file};
            QProcess p;
            ASSERT_TRUE(clerk ? kv::test::startProgramAsClerk(p, dir, args) : startProgram(p, dir, args));
            ASSERT_TRUE(kv::test::WaitFinished(p));
            const QString said = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
            EXPECT_EQ(p.exitCode(), 1) << said.toStdString();
            EXPECT_TRUE(said.startsWith(QStringLiteral("Mapes %1 nav, tāpēc datu bāzi JAUNA.FDB tajā nevar izveidot !!!\n"
                                                       "Vispirms izveidojiet mapi vai norādiet datu bāzei citu vietu.")
                                            .arg(folder)))
                << said.toStdString();
            EXPECT_FALSE(said.contains(QStringLiteral("I/O error"))) << said.toStdString();
            EXPECT_FALSE(QFileInfo::exists(folder));
        }
    }
}

} // namespace

namespace {

// `kolvara --create-database` and `--upgrade-database` given an end signal
// half-way (SIGTERM: the session ends or the job is stopped; SIGINT: Ctrl+C)
// stop at their next statement with the exit code 1 and say so in Latvian,
// with nothing of the engine's own "connection shutdown" (the engine is not
// shut down under them by the signal): the create leaves neither the
// database nor its work file, the upgrade leaves the database as it was and
// no copy, and each, run again, goes to the end.
TEST(CommandStop, AnEndSignalStopsTheCreateAndTheUpgradeAndEachRunsAgain)
{
    const QList<int> all = allNumbers();
    for (const int signal : {SIGTERM, SIGINT}) {
        for (const bool create : {true, false}) {
            SCOPED_TRACE(std::string(signal == SIGTERM ? "SIGTERM, " : "SIGINT, ")
                         + (create ? "--create-database" : "--upgrade-database"));
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const QString file = dir.filePath(QStringLiteral("STUDENTS.FDB"));
            if (!create) // an older database: every migration still to come
                Connection::createDatabase(file, {}, true, {kv::db::schemaVersionTableStatement()});
            const QStringList args{create ? QStringLiteral("--create-database") : QStringLiteral("--upgrade-database"),
                                   file};

            QProcess p;
            ASSERT_TRUE(startProgram(p, dir, args));
            const QDeadlineTimer bound(kv::test::kProgramWaitMs);
            while (kv::test::workFileOf(file).isEmpty() && !bound.hasExpired())
                if (p.waitForFinished(10))
                    break;
            ASSERT_FALSE(kv::test::workFileOf(file).isEmpty())
                << "the command did not begin: " << p.readAllStandardError().toStdString();
            ::kill(static_cast<pid_t>(p.processId()), signal);
            ASSERT_TRUE(kv::test::WaitFinished(p));
            const QString said = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p.exitCode(), 1) << said.toStdString();
            EXPECT_TRUE(said.startsWith(QStringLiteral("Darbs pārtraukts, jo programmai lika beigt darbu !!!\n")))
                << said.toStdString();
            EXPECT_FALSE(said.contains(QStringLiteral("shutdown"))) << said.toStdString();
            EXPECT_EQ(kv::test::workNamesBeside(file), QStringList()) << "the work folder is left";
            if (create) {
                EXPECT_FALSE(QFileInfo::exists(file));
            } else {
                Connection c;
                c.open(file);
                EXPECT_TRUE(kv::db::appliedMigrations(c).isEmpty()) << "the stopped upgrade changed the database";
                c.close();
            }

            QProcess again;
            ASSERT_TRUE(startProgram(again, dir, args));
            ASSERT_TRUE(kv::test::WaitFinished(again));
            EXPECT_EQ(again.exitCode(), 0) << again.readAllStandardError().toStdString();
            Connection c;
            c.open(file);
            EXPECT_EQ(kv::db::appliedMigrations(c), all);
            c.close();
        }
    }
}

} // namespace
