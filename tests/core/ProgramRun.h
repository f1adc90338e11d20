#pragma once

// Starting the program itself, as a person starts it. KV_PROGRAM (its path
// within the build folder) is given to each file that includes this.

#include "support/OtherUser.h"
#include "support/ProgramWait.h"
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace kv::test {

// The home the program is given: "home" in `dir`.
inline QString programHome(const QTemporaryDir& dir)
{
    return dir.filePath(QStringLiteral("home"));
}

// Starts `program` with a home of the test's own (no settings or data of
// the machine's user take part), and the temporary folder `tmp` when one is
// given.
inline bool startWithHome(QProcess& p, const QTemporaryDir& dir, const QString& program, const QStringList& args,
                          const QString& tmp = {})
{
    const QString home = programHome(dir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    if (!tmp.isEmpty())
        env.insert(QStringLiteral("TMPDIR"), tmp);
    p.setProcessEnvironment(env);
    p.start(program, args);
    return WaitStarted(p);
}

// The program itself, so started.
inline bool startProgram(QProcess& p, const QTemporaryDir& dir, const QStringList& args, const QString& tmp = {})
{
    return startWithHome(p, dir, buildPath(QStringLiteral(KV_PROGRAM)), args, tmp);
}

// How the database's owner runs the program, and scripts/server-setup, on
// the test server: SYSDBA, its password in ISC_PASSWORD (where the script
// passes it on to the program), `home` (made here, with its temporary
// folder) as the home, so none of anyone else's settings take part; KOLVARA
// names the program for the script.
inline QProcessEnvironment serverOwnerEnvironment(const QString& home)
{
    QDir().mkpath(home + QStringLiteral("/tmp"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
    env.insert(QStringLiteral("ISC_PASSWORD"), testServerOptions().password);
    env.insert(QStringLiteral("KOLVARA"), buildPath(QStringLiteral(KV_PROGRAM)));
    return env;
}

// An ordinary user of the machine, as a clerk is: no root, no group of the
// engine's. The ids are ones no account of the machine has (a test running
// as root gives them to the program; no entry in /etc/passwd is needed).
struct Clerk {
    QString name;  // USER and LOGNAME
    uid_t uid = 0;
    gid_t gid = 0; // a group of its own
    gid_t shared = 0; // a further group shared with another clerk; 0: none
    QString home;  // owned by the clerk
    QString tmp;   // the temporary folder the clerk's programs use (TMPDIR)
};

// Starts the program as `clerk` (root's rights dropped in the child before
// the program is run), with the clerk's home and temporary folder and
// nothing of the engine's settings this process may have in its environment.
inline bool startProgramAs(QProcess& p, const Clerk& clerk, const QStringList& args)
{
    QList<gid_t> groups{clerk.gid};
    if (clerk.shared)
        groups << clerk.shared;
    actAs(p, clerk.name, clerk.uid, groups, clerk.home, clerk.tmp);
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

// The temporary folder the program is given as programUser(): "tmp" in
// `dir`, that user's own, so its private temporary folder (with the
// engine's files) goes with the test's folder.
inline QString programTmp(const QTemporaryDir& dir)
{
    return dir.filePath(QStringLiteral("tmp"));
}

// Sets `p` up to run as programUser(), with the home and the temporary
// folder in `dir` that the program is given: another program of the user's
// (one holding the settings' lock, the desktop's session manager).
inline void actAsProgramUser(QProcess& p, const QTemporaryDir& dir)
{
    actAs(p, QStringLiteral("kvclerk%1").arg(::getpid()), programUser(), {programUser()}, programHome(dir), programTmp(dir));
}

// Starts `program` as startWithHome() does, as programUser(), with a home
// and a temporary folder in `dir`; the program puts the engine's files where
// it does for any user.
inline bool startAsClerk(QProcess& p, const QTemporaryDir& dir, const QString& program, const QStringList& args)
{
    const QString tmp = programTmp(dir);
    if (!QDir().mkpath(tmp) || (::getuid() == 0 && !chownAll(tmp, programUser(), programUser())))
        return false;
    actAsProgramUser(p, dir);
    p.start(program, args);
    return WaitStarted(p);
}

// Whom a test runs the program as: the test's own user, and the clerk (an
// ordinary user) where the test may start one. True stands for the clerk.
inline QList<bool> programUsers()
{
    if (::getuid() == 0)
        return {false, true};
    std::printf("(an ordinary user other than the test's own needs root; the test's own user is one)\n");
    return {false};
}

// A home and a temporary folder in `dir` for whom the program runs as, the
// clerk's own when `clerk`, `dir` passable for the clerk. The home's path,
// empty when they could not be made.
inline QString makeProgramHome(const QTemporaryDir& dir, bool clerk)
{
    const QString home = programHome(dir);
    if (::chmod(QFile::encodeName(dir.path()).constData(), 0755) != 0 || !QDir().mkpath(home)
        || !QDir().mkpath(programTmp(dir)))
        return {};
    if (clerk && !(chownAll(home, programUser(), programUser()) && chownAll(programTmp(dir), programUser(), programUser())))
        return {};
    return home;
}

// The program itself, so started.
inline bool startProgramAsClerk(QProcess& p, const QTemporaryDir& dir, const QStringList& args)
{
    return startAsClerk(p, dir, buildPath(QStringLiteral(KV_PROGRAM)), args);
}

// Whether the program's main thread waits (in its event loop: a message box
// is up) and has done so for a while.
inline bool waitsInItsLoop(qint64 pid)
{
    for (int seen = 0; seen < 15; ++seen) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        const qsizetype end = line.lastIndexOf(')');
        if (end < 0 || line.mid(end + 2, 1) != "S")
            return false;
        QThread::msleep(20);
    }
    return true;
}

// Reads the program's standard error into `told` until it holds `marker`
// and the program waits in its event loop (the box that says it is up);
// false when the program ended first.
inline bool WaitForBox(QProcess& p, const QByteArray& marker, QByteArray& told)
{
    const QDeadlineTimer bound(kProgramWaitMs);
    while (!(told.contains(marker) && waitsInItsLoop(p.processId())) && p.state() == QProcess::Running
           && !bound.hasExpired()) {
        p.waitForReadyRead(100);
        told += p.readAllStandardError();
    }
    return told.contains(marker) && p.state() == QProcess::Running;
}

} // namespace kv::test
