// An end signal (the session's end, Ctrl+C, a stopped job) that comes while
// the program is still loading is the program's own, as one that comes
// later: on a busy machine the loading takes seconds, and a signal then ended
// a command with nothing said (exit code 143) and a window without its end.
#include "ProgramRun.h"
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

// The signals the process has a handler of its own for, as the kernel tells it.
quint64 caughtSignals(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return line.mid(7).trimmed().toULongLong(nullptr, 16);
    return 0;
}

bool caught(quint64 mask, int signal)
{
    return (mask >> (signal - 1)) & 1;
}

} // namespace

// A signal that comes while the program makes its application object (so
// before the toolkit and the database engine are there) is taken by the
// program's own handler: --create-database then stops before it begins, says
// so ("Darbs pārtraukts …", exit code 1) and makes nothing; the window ends
// as it ends at its login (exit code 0), without showing the login. As the
// test's own user and as an ordinary one.
TEST(StartSignal, ASignalBeforeTheApplicationObjectIsThePrograms)
{
    QList<bool> users{false};
    if (::getuid() == 0)
        users << true;
    else
        std::printf("(an ordinary user other than the test's own needs root; the test's own user is one)\n");
    for (const bool window : {false, true}) {
        for (const int signal : {SIGTERM, SIGINT}) {
            for (const bool clerk : users) {
                SCOPED_TRACE(std::string(window ? "the window, " : "--create-database, ")
                             + (signal == SIGTERM ? "SIGTERM, " : "SIGINT, ")
                             + (clerk ? "an ordinary user" : "the test's user"));
                QTemporaryDir dir;
                ASSERT_TRUE(dir.isValid());
                ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0); // the clerk passes through
                const QString home = kv::test::programHome(dir);
                ASSERT_TRUE(QDir().mkpath(home));
                ASSERT_TRUE(QDir().mkpath(kv::test::programTmp(dir)));
                if (clerk) {
                    ASSERT_TRUE(kv::test::chownAll(home, kv::test::programUser(), kv::test::programUser()));
                }
                const QString created = home + QStringLiteral("/JAUNA.FDB");
                const QStringList args = window ? QStringList() : QStringList{QStringLiteral("--create-database"), created};

                QProcess program;
                {
                    const HeldLocale held(dir.filePath(QStringLiteral("locale")));
                    ASSERT_TRUE(held.isMade());
                    ASSERT_TRUE(clerk ? kv::test::startProgramAsClerk(program, dir, args)
                                      : kv::test::startProgram(program, dir, args, kv::test::programTmp(dir)));
                    const QDeadlineTimer bound(kv::test::kProgramWaitMs);
                    while (!HeldLocale::waitsThere(program.processId()) && !bound.hasExpired())
                        if (program.waitForFinished(5))
                            break;
                    ASSERT_TRUE(HeldLocale::waitsThere(program.processId()))
                        << "the program did not reach its application object: "
                        << program.readAllStandardError().toStdString();

                    const quint64 mask = caughtSignals(program.processId());
                    for (const int s : {SIGTERM, SIGINT, SIGHUP}) {
                        EXPECT_TRUE(caught(mask, s)) << "no handler of its own yet for signal " << s;
                    }
                    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), signal), 0);
                    // the signal takes the program out of its open for a
                    // moment: it opens the pipe again (or has ended)
                    const QDeadlineTimer released(kv::test::kProgramWaitMs);
                    while (!held.release() && !released.hasExpired())
                        if (program.waitForFinished(5))
                            break;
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
