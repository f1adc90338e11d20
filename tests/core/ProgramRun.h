#pragma once

// Starting the program itself, as a person starts it. KV_PROGRAM (its path
// within the build folder) is given to each file that includes this.

#include "support/ProgramWait.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

namespace kv::test {

// The home the program is given: "home" in `dir`.
inline QString programHome(const QTemporaryDir& dir)
{
    return dir.filePath(QStringLiteral("home"));
}

// Starts the program with a home of the test's own (no settings or data of
// the machine's user take part).
inline bool startProgram(QProcess& p, const QTemporaryDir& dir, const QStringList& args)
{
    const QString home = programHome(dir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    p.setProcessEnvironment(env);
    p.start(buildPath(QStringLiteral(KV_PROGRAM)), args);
    return WaitStarted(p);
}

// The ordinary user a clerk is: the program is run as it when the tests run
// as root (CI), so the system's own checks of who may open what take part.
// No account of that number needs to exist.
inline constexpr uid_t kClerk = 4711;

// Who the program runs as: the clerk under root, else the test's own user.
inline uid_t programUser()
{
    return ::getuid() == 0 ? kClerk : ::getuid();
}

// Starts the program as startProgram() does, as programUser(); the engine's
// lock files go to "lock" in `dir`, which must be the user's (the
// system's lock folder belongs to the database server's account).
inline bool startProgramAsClerk(QProcess& p, const QTemporaryDir& dir, const QStringList& args)
{
    const QString home = programHome(dir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("FIREBIRD_LOCK"), dir.filePath(QStringLiteral("lock")));
    env.insert(QStringLiteral("USER"), QStringLiteral("kvclerk%1").arg(::getpid()));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    p.setProcessEnvironment(env);
    if (::getuid() == 0) {
        p.setChildProcessModifier([] {
            // no group of root's, then the user: nothing of root's stays
            if (::setgroups(0, nullptr) != 0 || ::setgid(kClerk) != 0 || ::setuid(kClerk) != 0)
                ::_exit(125);
        });
    }
    p.start(buildPath(QStringLiteral(KV_PROGRAM)), args);
    return WaitStarted(p);
}

} // namespace kv::test
