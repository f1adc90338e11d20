// The program under a limit on the size of the files it writes, as a shell
// under `ulimit -f` starts it: the shell leaves SIGXFSZ at its default,
// which ends a process at its first write past the limit. The program
// ignores it from its first moment, so each such write fails with the
// system's EFBIG ("File too large") and is told by its writer, and what the
// writer was making is taken away. Each as the test's own user and as an
// ordinary one, the program started with the signal at its default.
#include "ProgramRun.h"
#include "platform/db/Connection.h"
#include "platform/db/EngineFolder.h"
#include "platform/db/Migrations.h"
#include "platform/db/Query.h"
#include "support/FileSizeLimit.h"
#include "support/LargeDatabase.h"
#include "support/VncKeys.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The system's words for a write past the limit.
QString fileTooLarge()
{
    return QString::fromLocal8Bit(std::strerror(EFBIG));
}

// Starts the program (`args`) under the file-size limit `bytes` with the
// signal at its default, with the home and temporary folder of `dir`, as
// the clerk or as the test's own user.
bool startLimited(QProcess& p, const QTemporaryDir& dir, bool clerk, rlim_t bytes, const QString& program,
                  const QStringList& args)
{
    const kv::test::LimitedStart limited = kv::test::underFileSizeLimit(bytes, kv::test::buildPath(program), args);
    if (clerk)
        return kv::test::startAsClerk(p, dir, limited.program, limited.args);
    return kv::test::startWithHome(p, dir, limited.program, limited.args, kv::test::programTmp(dir));
}

// The program itself, so started.
bool startLimited(QProcess& p, const QTemporaryDir& dir, bool clerk, rlim_t bytes, const QStringList& args)
{
    return startLimited(p, dir, clerk, bytes, QStringLiteral(KV_PROGRAM), args);
}

// Everything below `folder` but `except`, hidden names included.
QStringList everythingBut(const QString& folder, const QStringList& except)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!except.contains(path))
            out << path;
    }
    return out;
}

} // namespace

// The first start under `ulimit -f 1024`: the default database (a copy of
// the build's empty one, larger than that) cannot be made. The program says
// so in its box and goes on, rather than ending at the write; nothing of the
// database is left in the data folder, and the session's end (SIGTERM)
// ends it as at any box.
TEST(FileSizeSignal, AFirstStartUnderTheLimitShowsWhyTheDefaultDatabaseIsNotMade)
{
    for (const bool clerk : kv::test::programUsers()) {
        SCOPED_TRACE(clerk ? "an ordinary user" : "the test's user");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString home = kv::test::makeProgramHome(dir, clerk);
        ASSERT_FALSE(home.isEmpty());
        const QString data = home + QStringLiteral("/.local/share/ORVELIN/Kolvara");
        ASSERT_GT(QFileInfo(kv::test::templateDatabase()).size(), 1024 * 1024);

        QProcess program;
        ASSERT_TRUE(startLimited(program, dir, clerk, 1024 * 1024, {}));
        QByteArray told;
        const QDeadlineTimer bound(kv::test::kProgramWaitMs);
        // at a box (its own, or the login after it)
        while (!(QFileInfo(data).isDir() && kv::test::waitsInItsLoop(program.processId()))
               && program.state() == QProcess::Running && !bound.hasExpired())
            program.waitForFinished(100);
        told += program.readAllStandardError();
        ASSERT_EQ(program.state(), QProcess::Running)
            << "ended (exit status " << program.exitStatus() << ", code " << program.exitCode()
            << "): " << told.toStdString();
        EXPECT_EQ(everythingBut(data, {}), QStringList()) << "a part of the database is left";

        ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
        ASSERT_TRUE(kv::test::WaitFinished(program));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(everythingBut(data, {}), QStringList()) << "a part of the database is left";
    }
}

namespace {

// A database of the college's in `file`: an older one (every migration
// still to come) or the college's own, with `rows` rows of 8,000 characters
// of its own.
void makeDatabase(const QString& file, bool older, int rows)
{
    if (older)
        kv::db::Connection::createDatabase(file, {}, true, {kv::db::schemaVersionTableStatement()});
    else
        ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), file));
    kv::test::AddBulkRows(file, rows);
}

} // namespace

// A local database that has reached the limit (the engine writes all over
// its file and grows it, so a write past the limit would fail half-way and
// leave pages nothing refers to): --upgrade-database and the login refuse it
// before the engine is reached, in Latvian, naming the file, its size and
// the limit; the command ends with exit code 1, the login stays open (the
// confirmation refused), and the database stays byte for byte as it was.
// One below the limit is opened; its upgrade's copy, grown past the limit by
// the migrations, fails with the system's words and is taken away, the
// database not upgraded. One of exactly the limit's size has reached it: not
// a page more fits. Either way nothing is left beside it, and the engine's
// check finds nothing amiss.
TEST(FileSizeSignal, ADatabaseThatHasReachedTheLimitIsRefusedBeforeTheEngineOpensIt)
{
    // above what the engine's folder needs
    constexpr rlim_t kLimit = 6 * 1024 * 1024;
    QTemporaryDir made;
    ASSERT_TRUE(made.isValid());
    const struct {
        const char* name;
        const char* file;
        bool login;
        bool older;
        int rows;
        bool refused; // before the engine: larger than the limit, or as large
        bool atLimit; // the limit is the file's own size, rather than kLimit
    } cases[] = {
        {"--upgrade-database of a database larger than the limit", "VECA.FDB", false, true, 1200, true, false},
        {"the login to a database larger than the limit", "KOLEDZA.FDB", true, false, 1200, true, false},
        {"--upgrade-database of one the migrations grow past it", "MAZA.FDB", false, true, 500, false, false},
        {"--upgrade-database of a database of exactly the limit's size", "TIESI.FDB", false, true, 800, true, true},
    };
    for (const auto& c : cases) {
        const QString source = made.filePath(QString::fromLatin1(c.file));
        makeDatabase(source, c.older, c.rows);
        const rlim_t limit = c.atLimit ? rlim_t(QFileInfo(source).size()) : kLimit;
        if (c.atLimit)
            ASSERT_GT(qint64(limit), kv::db::kEngineFolderRoom);
        else if (c.refused)
            ASSERT_GT(QFileInfo(source).size(), qint64(kLimit) * 3 / 2);
        else
            ASSERT_LT(QFileInfo(source).size(), qint64(kLimit));
        for (const bool clerk : kv::test::programUsers()) {
            SCOPED_TRACE(std::string(c.name) + (clerk ? ", an ordinary user" : ", the test's user"));
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const QString home = kv::test::makeProgramHome(dir, clerk);
            ASSERT_FALSE(home.isEmpty());
            const QString folder = home + QStringLiteral("/dati");
            const QString database = folder + u'/' + QString::fromLatin1(c.file);
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_TRUE(QFile::copy(source, database));
            ASSERT_EQ(::chmod(QFile::encodeName(database).constData(), 0600), 0);
            if (clerk) {
                for (const QString& path : {folder, database})
                    ASSERT_TRUE(kv::test::chownAll(path, kv::test::programUser(), kv::test::programUser()));
            }
            const qint64 size = QFileInfo(database).size();
            QByteArray before;
            {
                QFile f(database);
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                before = f.readAll();
            }

            QProcess program;
            ASSERT_TRUE(c.login ? startLimited(program, dir, clerk, limit, QStringLiteral(KV_LOGIN_PROBE),
                                               {database, QStringLiteral("ADMIN")})
                                : startLimited(program, dir, clerk, limit, {QStringLiteral("--upgrade-database"), database}));
            ASSERT_TRUE(kv::test::WaitFinished(program));
            const QString said = QString::fromUtf8(program.readAllStandardOutput() + program.readAllStandardError());
            ASSERT_EQ(program.exitStatus(), QProcess::NormalExit) << "ended by signal " << program.exitCode();
            EXPECT_EQ(program.exitCode(), 1) << said.toStdString();
            // its size rounded up, the limit down: never a smaller file or a larger limit than they are
            const QString refusal = QStringLiteral("Datu bāzi %1 nevar atvērt !!!\nTās fails ir %2 MB liels, bet "
                                                   "programmai atļautais faila lielums ir tikai %3 MB;")
                                        .arg(database)
                                        .arg((size + 1024 * 1024 - 1) / (1024 * 1024))
                                        .arg(limit / (1024 * 1024));
            EXPECT_EQ(said.contains(refusal), c.refused) << said.toStdString();
            EXPECT_EQ(said.contains(fileTooLarge()), !c.refused) << said.toStdString();
            EXPECT_EQ(everythingBut(folder, {database}), QStringList()) << "something is left beside the database";
            if (c.refused) {
                QFile f(database);
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                EXPECT_TRUE(f.readAll() == before) << "the database was changed";
            } else {
                // opened, so its header tells of the visit; not upgraded
                // read as a copy: the ordinary user's folder is not one the
                // test's user opens a database in
                QTemporaryDir own;
                const QString copy = kv::test::ownCopy(database, own);
                ASSERT_FALSE(copy.isEmpty());
                kv::db::Connection opened;
                opened.open(copy);
                EXPECT_EQ(kv::db::appliedMigrations(opened), QList<int>()) << "the database was upgraded";
                opened.close();
            }
            // and the engine's own check finds nothing amiss in it (no page
            // that nothing refers to)
            QProcess check;
            check.start(QStringLiteral("gfix"), {QStringLiteral("-v"), QStringLiteral("-full"), QStringLiteral("-user"),
                                                 QStringLiteral("SYSDBA"), database});
            ASSERT_TRUE(kv::test::WaitStarted(check));
            ASSERT_TRUE(kv::test::WaitFinished(check));
            EXPECT_EQ(check.exitCode(), 0);
            EXPECT_EQ(check.readAllStandardOutput() + check.readAllStandardError(), QByteArray());
        }
    }
}

// The login closed with Escape under `ulimit -f 8` (and `64`), Kolvara.ini
// 8,178 (65,522) bytes long: the database it remembers would take the file
// past the limit. The file stays as it was, the refusal is told with the
// error the write met, "File too large" (in the log, and on the screen at
// the end), no work folder of the settings is left, and the program ends
// as after any login closed.
TEST(FileSizeSignal, TheLoginsEscapeUnderTheLimitTellsTheRefusedSettings)
{
    for (const qsizetype limitBytes : {8 * 1024, 64 * 1024}) {
        SCOPED_TRACE(limitBytes);
        QByteArray settings = "[Bazes]\nCITA=/nav/CITA.FDB\n\n[GridSetup]\nTLogs.grdSaraksts=";
        settings += QByteArray(limitBytes - 14 - settings.size() - 1, 'A') + '\n';
        ASSERT_EQ(settings.size(), limitBytes - 14);
        for (const bool clerk : kv::test::programUsers()) {
            SCOPED_TRACE(clerk ? "an ordinary user" : "the test's user");
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const QString home = kv::test::makeProgramHome(dir, clerk);
            ASSERT_FALSE(home.isEmpty());
            const QString config = home + QStringLiteral("/.config/ORVELIN");
            const QString file = config + QStringLiteral("/Kolvara.ini");
            ASSERT_TRUE(QDir().mkpath(config));
            {
                QFile f(file);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                ASSERT_EQ(f.write(settings), settings.size());
            }
            for (const QString& path : {home + QStringLiteral("/.config"), config, file}) {
                ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), path == file ? 0600 : 0700), 0);
                if (clerk) {
                    ASSERT_TRUE(kv::test::chownAll(path, kv::test::programUser(), kv::test::programUser()));
                }
            }

            const quint16 port = kv::test::freeLocalPort();
            ASSERT_NE(port, 0);
            QProcess program;
            {
                // the toolkit draws for a VNC viewer, the test
                const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
                const auto back = qScopeGuard([&] { qputenv("QT_QPA_PLATFORM", platform); });
                qputenv("QT_QPA_PLATFORM", "vnc:size=800x600:port=" + QByteArray::number(port));
                ASSERT_TRUE(startLimited(program, dir, clerk, rlim_t(limitBytes), {}));
            }
            kv::test::VncKeys keys;
            ASSERT_TRUE(keys.connect(port)) << program.readAllStandardError().toStdString();
            QByteArray told;
            // Escape at the login, and at the box that tells the refusal at the end
            const QDeadlineTimer bound(kv::test::kProgramWaitMs);
            while (program.state() == QProcess::Running && !bound.hasExpired()) {
                if (kv::test::waitsInItsLoop(program.processId()))
                    keys.press(kv::test::VncKeys::kEscape);
                program.waitForFinished(500);
                told += program.readAllStandardError();
            }
            if (program.state() == QProcess::Running) {
                program.kill();
                kv::test::WaitFinished(program);
                FAIL() << "still running: " << told.toStdString();
            }
            told += program.readAllStandardError();
            const QString said = QString::fromUtf8(told);
            ASSERT_EQ(program.exitStatus(), QProcess::NormalExit) << "ended by signal " << program.exitCode() << ": "
                                                                   << said.toStdString();
            EXPECT_EQ(program.exitCode(), 0) << said.toStdString();
            EXPECT_EQ(said.count(QStringLiteral("Kolvara nevar izmantot failu %1 !!!\nSistēmas kļūda: %2.").arg(file, fileTooLarge())),
                      1)
                << said.toStdString();
            QFile kept(file);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), settings);
            EXPECT_EQ(everythingBut(config, {file, config + QStringLiteral("/ControlPanel.ini")}), QStringList())
                << "the settings' work folder is left";
        }
    }
}
