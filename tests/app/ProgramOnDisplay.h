#pragma once

// The program itself on a display of the test's own (Xvfb), started there
// as a person starts it on a desktop: as the test's own user or as an
// ordinary one, under a limit on the size of the files it writes where one
// is given (as a shell under `ulimit -f` starts it). KV_PROGRAM (its path
// within the build folder) is given to each file that includes this;
// include it last, after the test's other headers (the X11 headers' names
// would shadow others'). Header only.

#include "core/ProgramRun.h"
#include "support/FileSizeLimit.h"

#include "support/FolderWatch.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <optional>
#include <utility>

#include <sys/inotify.h>

#include "support/XDisplay.h"

namespace kv::test {

// Started on construction, with `environment` besides the display's (such
// as the accessibility bus a test reads the program's widgets through);
// killed when it ends, if it still runs then.
class ProgramOnDisplay {
public:
    using Environment = QList<std::pair<QByteArray, QByteArray>>;

    ProgramOnDisplay(const XDisplay& display, const QTemporaryDir& dir, bool clerk, const Environment& environment = {},
                     std::optional<rlim_t> fileSizeLimit = std::nullopt)
    {
        // the display's own variables besides the test's (the helpers that
        // start the program give it this process's environment)
        Environment all = environment;
        const QProcessEnvironment onDisplay = display.environment();
        for (const char* variable : {"DISPLAY", "QT_QPA_PLATFORM", "ASAN_OPTIONS"})
            if (onDisplay.contains(QLatin1String(variable)))
                all.append({variable, onDisplay.value(QLatin1String(variable)).toLocal8Bit()});
        QList<std::pair<QByteArray, std::optional<QByteArray>>> was;
        for (const auto& [variable, value] : all) {
            was.append({variable, qEnvironmentVariableIsSet(variable.constData()) ? std::optional(qgetenv(variable.constData()))
                                                                                   : std::nullopt});
            qputenv(variable.constData(), value);
        }
        LimitedStart start {buildPath(QStringLiteral(KV_PROGRAM)), {}};
        if (fileSizeLimit)
            start = underFileSizeLimit(*fileSizeLimit, start.program, start.args);
        m_started = clerk ? startAsClerk(m_program, dir, start.program, start.args)
                          : startWithHome(m_program, dir, start.program, start.args, programTmp(dir));
        // given back in the reverse order: a variable named twice gets its first value
        std::reverse(was.begin(), was.end());
        for (const auto& [variable, value] : was) {
            if (value)
                qputenv(variable.constData(), *value);
            else
                qunsetenv(variable.constData());
        }
    }
    ~ProgramOnDisplay()
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished();
        }
    }
    ProgramOnDisplay(const ProgramOnDisplay&) = delete;
    ProgramOnDisplay& operator=(const ProgramOnDisplay&) = delete;

    bool started() const { return m_started; }
    QProcess& process() { return m_program; }

private:
    QProcess m_program;
    bool m_started = false;
};

// The desktop's session manager (xsm, the X session manager) on the
// display, run as whom the program runs as (the clerk's or the test's own
// user), with the program's home: a program started beside it with its
// environment() joins its session, as one started in a desktop session
// does. end() asks it to end the session as the system's shutdown asks it
// (SIGTERM): each program is asked to save its state, then to end;
// checkpoint() to save the session as it stands (SIGUSR1): each program is
// asked to save its state, and goes on. Killed when it ends, if it still
// runs then.
class SessionManagerOnDisplay {
public:
    SessionManagerOnDisplay(const XDisplay& display, const QTemporaryDir& dir, bool clerk)
    {
        const QString home = programHome(dir);
        const QString told = QStringLiteral("session-manager");
        // what xsm starts as the session begins: a line that tells where it listens
        QFile startup(QDir(home).filePath(QStringLiteral(".xsmstartup")));
        const QByteArray line = "echo \"$SESSION_MANAGER\" > " + QFile::encodeName(QDir(home).filePath(told)) + '\n';
        if (!startup.open(QIODevice::WriteOnly) || startup.write(line) != line.size())
            return;
        startup.close();
        if (clerk && !chownAll(startup.fileName(), programUser(), programUser()))
            return;
        FolderWatch written(home, IN_CLOSE_WRITE);
        const QStringList args{QStringLiteral("-display"), display.name()};
        const bool started = clerk ? startAsClerk(m_xsm, dir, QStringLiteral("xsm"), args)
                                   : startWithHome(m_xsm, dir, QStringLiteral("xsm"), args, programTmp(dir));
        if (!started || !written.waitFor(told))
            return;
        QFile address(QDir(home).filePath(told));
        if (address.open(QIODevice::ReadOnly))
            m_address = address.readAll().trimmed();
    }
    ~SessionManagerOnDisplay()
    {
        if (m_xsm.state() != QProcess::NotRunning) {
            m_xsm.kill();
            m_xsm.waitForFinished();
        }
    }
    SessionManagerOnDisplay(const SessionManagerOnDisplay&) = delete;
    SessionManagerOnDisplay& operator=(const SessionManagerOnDisplay&) = delete;

    // It runs and said where it listens.
    bool started() const { return !m_address.isEmpty(); }
    // What a program started beside it is given to join its session.
    ProgramOnDisplay::Environment environment() const { return {{"SESSION_MANAGER", m_address}}; }
    // What it said on its way (when it did not get there).
    QByteArray said() { return m_xsm.readAllStandardOutput() + m_xsm.readAllStandardError(); }
    bool end() { return ::kill(pid_t(m_xsm.processId()), SIGTERM) == 0; }
    bool checkpoint() { return ::kill(pid_t(m_xsm.processId()), SIGUSR1) == 0; }

private:
    QProcess m_xsm;
    QByteArray m_address;
};

} // namespace kv::test
