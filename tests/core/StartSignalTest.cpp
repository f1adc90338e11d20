// An end signal (the session's end, Ctrl+C, a stopped job) is the program's
// own from its first code on: while the toolkit and the database engine are
// still loading (on a busy machine a second or more) as later, a command
// says that it stops and makes nothing, and a window ends as it ends at its
// login, also from a box it shows before its window. The other signals the
// program has a way of its own with are in place as early.
#include "ProgramRun.h"
#include "core/Schema.h"
#include "platform/db/Connection.h"
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <cstdio>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The program is caught at a known moment before its application object is
// there: the toolkit loads the locale as it makes that object, and the
// locale given (LOCPATH, LC_ALL) has a pipe for its first file. The program
// waits in opening it until the test opens the other end; the locale is
// then refused as empty, and the program goes on in the plain one.
class HeldLocale {
public:
    explicit HeldLocale(const QString& folder)
        : m_folder(folder + QStringLiteral("/kv_KV"))
    {
        QDir().mkpath(m_folder);
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        ::chmod(QFile::encodeName(m_folder).constData(), 0755);
        m_made = ::mkfifo(QFile::encodeName(pipe()).constData(), 0666) == 0
            && ::chmod(QFile::encodeName(pipe()).constData(), 0666) == 0;
        // what the program is started with, given back when the object ends
        m_before = {qgetenv("LOCPATH"), qgetenv("LC_ALL")};
        qputenv("LOCPATH", QFile::encodeName(folder));
        qputenv("LC_ALL", "kv_KV");
    }
    ~HeldLocale()
    {
        for (const auto& [name, value] : {std::pair{"LOCPATH", m_before.first}, std::pair{"LC_ALL", m_before.second}}) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }

    bool isMade() const { return m_made; }

    // Whether the program's main thread waits in opening the pipe.
    static bool waitsThere(qint64 pid)
    {
        QFile wchan(QStringLiteral("/proc/%1/wchan").arg(pid));
        return wchan.open(QIODevice::ReadOnly) && wchan.readAll() == "wait_for_partner";
    }

    // Lets the program go on; false while it does not wait there.
    bool release() const
    {
        const int fd = ::open(QFile::encodeName(pipe()).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    }

private:
    QString pipe() const { return m_folder + QStringLiteral("/LC_IDENTIFICATION"); }

    QString m_folder;
    bool m_made = false;
    std::pair<QByteArray, QByteArray> m_before;
};

// The signals the process has a handler of its own for ("SigCgt") or
// ignores ("SigIgn"), as the kernel tells it.
quint64 signalsOf(qint64 pid, const QByteArray& kind)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(kind + ':'))
            return line.mid(kind.size() + 1).trimmed().toULongLong(nullptr, 16);
    return 0;
}

bool caught(quint64 mask, int signal)
{
    return (mask >> (signal - 1)) & 1;
}

// Starts the program (`args`) held by `held` and waits until it waits there.
void startHeld(QProcess& program, const HeldLocale& held, const QTemporaryDir& dir, bool clerk, const QStringList& args)
{
    ASSERT_TRUE(held.isMade());
    ASSERT_TRUE(clerk ? kv::test::startProgramAsClerk(program, dir, args)
                      : kv::test::startProgram(program, dir, args, kv::test::programTmp(dir)));
    const QDeadlineTimer bound(kv::test::kProgramWaitMs);
    while (!HeldLocale::waitsThere(program.processId()) && !bound.hasExpired())
        if (program.waitForFinished(5))
            break;
    ASSERT_TRUE(HeldLocale::waitsThere(program.processId()))
        << "the program did not reach its application object: " << program.readAllStandardError().toStdString();
}

// Lets the held program go on after a signal: the signal takes it out of
// its open for a moment, and it opens the pipe again (or has ended).
void releaseAfterSignal(QProcess& program, const HeldLocale& held)
{
    const QDeadlineTimer released(kv::test::kProgramWaitMs);
    while (!held.release() && !released.hasExpired())
        if (program.waitForFinished(5))
            break;
}

} // namespace

// A signal that comes while the program makes its application object (so
// before the toolkit and the database engine are there) is taken by the
// program's own handler: --create-database then stops before it begins, says
// so ("Darbs pārtraukts …", exit code 1) and makes nothing; the window ends
// as it ends at its login (exit code 0), without showing the login. By then
// SIGBUS has its handler too and SIGXFSZ is ignored (the program started
// with it at its default, as a shell gives it). As the test's own user and
// as an ordinary one.
TEST(StartSignal, ASignalBeforeTheApplicationObjectIsThePrograms)
{
    struct sigaction xfsz {};
    ASSERT_EQ(::sigaction(SIGXFSZ, nullptr, &xfsz), 0);
    ASSERT_EQ(xfsz.sa_handler, SIG_DFL) << "the program would start with SIGXFSZ ignored already";
    for (const bool window : {false, true}) {
        for (const int signal : {SIGTERM, SIGINT}) {
            for (const bool clerk : kv::test::programUsers()) {
                SCOPED_TRACE(std::string(window ? "the window, " : "--create-database, ")
                             + (signal == SIGTERM ? "SIGTERM, " : "SIGINT, ")
                             + (clerk ? "an ordinary user" : "the test's user"));
                QTemporaryDir dir;
                ASSERT_TRUE(dir.isValid());
                ASSERT_FALSE(kv::test::makeProgramHome(dir, clerk).isEmpty());
                const QString created = kv::test::programHome(dir) + QStringLiteral("/JAUNA.FDB");
                const QStringList args = window ? QStringList() : QStringList{QStringLiteral("--create-database"), created};

                QProcess program;
                {
                    const HeldLocale held(dir.filePath(QStringLiteral("locale")));
                    ASSERT_NO_FATAL_FAILURE(startHeld(program, held, dir, clerk, args));
                    const quint64 mask = signalsOf(program.processId(), "SigCgt");
                    for (const int s : {SIGTERM, SIGINT, SIGHUP, SIGBUS}) {
                        EXPECT_TRUE(caught(mask, s)) << "no handler of its own yet for signal " << s;
                    }
                    EXPECT_TRUE(caught(signalsOf(program.processId(), "SigIgn"), SIGXFSZ)) << "SIGXFSZ not ignored yet";
                    EXPECT_TRUE(caught(signalsOf(program.processId(), "SigIgn"), SIGPIPE)) << "SIGPIPE not ignored yet";
                    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), signal), 0);
                    releaseAfterSignal(program, held);
                }
                ASSERT_TRUE(kv::test::WaitFinished(program)) << "the program did not end";
                const QString said = QString::fromUtf8(program.readAllStandardOutput() + program.readAllStandardError());
                ASSERT_EQ(program.exitStatus(), QProcess::NormalExit) << "ended by the signal: " << said.toStdString();
                if (window) {
                    EXPECT_EQ(program.exitCode(), 0) << said.toStdString();
                } else {
                    EXPECT_EQ(program.exitCode(), 1) << said.toStdString();
                    EXPECT_TRUE(said.contains(QStringLiteral("Darbs pārtraukts, jo programmai lika beigt darbu !!!\n"
                                                             "Nepabeigtais nav saglabāts; palaidiet komandu vēlreiz.")))
                        << said.toStdString();
                    EXPECT_FALSE(QFileInfo::exists(created)) << "a database was made";
                    EXPECT_EQ(kv::test::workNamesBeside(created), QStringList()) << "the work folder is left";
                }
            }
        }
    }
}

// SIGBUS before the database engine was first used is no lack of room in
// the engine's folder: the program's handler lets it take its default
// course (the process ends by the signal, 7) and says nothing of the
// engine's folder.
TEST(StartSignal, ABusErrorBeforeTheEnginesFirstUseTakesItsDefaultCourse)
{
    for (const bool clerk : kv::test::programUsers()) {
        SCOPED_TRACE(clerk ? "an ordinary user" : "the test's user");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_FALSE(kv::test::makeProgramHome(dir, clerk).isEmpty());
        const QString created = kv::test::programHome(dir) + QStringLiteral("/JAUNA.FDB");
        QProcess program;
        {
            const HeldLocale held(dir.filePath(QStringLiteral("locale")));
            ASSERT_NO_FATAL_FAILURE(startHeld(program, held, dir, clerk, {QStringLiteral("--create-database"), created}));
            ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGBUS), 0);
            releaseAfterSignal(program, held);
        }
        ASSERT_TRUE(kv::test::WaitFinished(program)) << "the program did not end";
        const QString said = QString::fromUtf8(program.readAllStandardOutput() + program.readAllStandardError());
        EXPECT_EQ(program.exitStatus(), QProcess::CrashExit) << said.toStdString();
        EXPECT_EQ(program.exitCode(), SIGBUS) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("darba mapi"))) << said.toStdString();
        EXPECT_FALSE(QFileInfo::exists(created)) << "a database was made";
    }
}

namespace {

// Where the program refuses to start, as its user sees it.
enum class Refusal {
    LinkedSettings, // Kolvara.ini a link to a file elsewhere
    RootsFolder,    // ~/.config/ORVELIN root's
};

} // namespace

// SIGTERM (the desktop session's end) while the program shows its own
// refusal to start, the box waiting for its "OK": the box's loop is left and
// the program ends as it would have after the box, with exit code 1. A
// linked Kolvara.ini, as the test's own user and as an ordinary one; the
// settings' folder root's, as an ordinary user sees it.
TEST(StartSignal, AnEndSignalWhileTheStartsRefusalIsShownEndsTheProgram)
{
    struct Case {
        const char* name;
        Refusal refusal;
        bool clerk;
    };
    QList<Case> cases{{"a linked Kolvara.ini, the test's user", Refusal::LinkedSettings, false}};
    if (::getuid() == 0)
        cases << Case{"a linked Kolvara.ini, an ordinary user", Refusal::LinkedSettings, true}
              << Case{"root's settings folder, an ordinary user", Refusal::RootsFolder, true};
    else
        std::printf("(an ordinary user other than the test's own needs root; the test's own user is one)\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_FALSE(kv::test::makeProgramHome(dir, c.clerk).isEmpty());
        const QString folder = kv::test::programHome(dir) + QStringLiteral("/.config/ORVELIN");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
        if (c.refusal == Refusal::LinkedSettings) {
            const QString elsewhere = dir.filePath(QStringLiteral("Kolvara.ini"));
            QFile f(elsewhere);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("[Bazes]\n");
            f.close();
            ASSERT_TRUE(QFile::link(elsewhere, folder + QStringLiteral("/Kolvara.ini")));
        }
        if (c.clerk) {
            const uid_t clerk = kv::test::programUser();
            for (const QString& path : {QFileInfo(folder).path(), folder, folder + QStringLiteral("/Kolvara.ini")})
                ::lchown(QFile::encodeName(path).constData(), clerk, clerk);
        }
        if (c.refusal == Refusal::RootsFolder) {
            ASSERT_TRUE(kv::test::chownAll(folder, 0, 0));
        }

        QProcess program;
        ASSERT_TRUE(c.clerk ? kv::test::startProgramAsClerk(program, dir, {})
                            : kv::test::startProgram(program, dir, {}, kv::test::programTmp(dir)));
        QByteArray told;
        ASSERT_TRUE(kv::test::WaitForBox(program, "!!!", told)) << "no refusal shown: " << told.toStdString();
        EXPECT_TRUE(told.contains("Kolvara neizmanto")) << told.toStdString();
        ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
        const bool ended = kv::test::WaitFinished(program);
        if (!ended)
            program.kill();
        ASSERT_TRUE(ended) << "still running after the signal";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "ended by the signal";
        EXPECT_EQ(program.exitCode(), 1);
    }
}

// --create-database with its output piped to a program that has ended
// before the command's last line (`kolvara --create-database … | (sleep
// 0.1; exit 0)`): the line is not read by anyone, and the command still ends
// with the exit code of its work, 0, the database made whole; it is not
// ended by the broken pipe (SIGPIPE, exit code 141 in the shell). As the
// test's own user and as an ordinary one.
TEST(StartSignal, ACommandWhoseOutputNobodyReadsEndsWithItsWorksExitCode)
{
    for (const bool clerk : kv::test::programUsers()) {
        SCOPED_TRACE(clerk ? "an ordinary user" : "the test's user");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_FALSE(kv::test::makeProgramHome(dir, clerk).isEmpty());
        const QString created = kv::test::programHome(dir) + QStringLiteral("/JAUNA.FDB");
        // the shell reports the command's own exit status, the reader gone
        // before the command writes
        const QString shell = QStringLiteral("/bin/bash");
        const QStringList args{QStringLiteral("-c"),
                               QStringLiteral("\"$0\" \"$@\" | (exit 0); exit ${PIPESTATUS[0]}"),
                               kv::test::buildPath(QStringLiteral(KV_PROGRAM)), QStringLiteral("--create-database"), created};
        QProcess program;
        ASSERT_TRUE(clerk ? kv::test::startAsClerk(program, dir, shell, args)
                          : kv::test::startWithHome(program, dir, shell, args, kv::test::programTmp(dir)));
        ASSERT_TRUE(kv::test::WaitFinished(program)) << "the command did not end";
        const QString said = QString::fromUtf8(program.readAllStandardOutput() + program.readAllStandardError());
        ASSERT_EQ(program.exitStatus(), QProcess::NormalExit) << said.toStdString();
        EXPECT_EQ(program.exitCode(), 0) << said.toStdString();
        ASSERT_TRUE(QFileInfo::exists(created)) << said.toStdString();
        QTemporaryDir own; // the ordinary user's folder is not the test's to open a database in
        const QString copy = kv::test::ownCopy(created, own);
        ASSERT_FALSE(copy.isEmpty());
        kv::db::Connection c;
        c.open(copy);
        EXPECT_TRUE(kv::core::IsKolvaraDatabase(c));
        EXPECT_FALSE(kv::core::NeedsUpgrade(c)) << "the database is not whole";
        c.close();
    }
}
