#pragma once

// Waiting for a program a test starts (an engine tool, a reader of our files,
// the program itself). The wait ends when the program has started, answered
// or ended; the bound is there only for one that hangs. It lies far beyond
// what a loaded machine takes, and well within a test's own time limit, so a
// slow machine never fails a test and a hung program fails it with its name.
// Header only.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>

#include <sys/syscall.h>
#include <unistd.h>

namespace kv::test {

inline constexpr int kProgramWaitMs = 120000;

inline bool WaitStarted(QProcess& p)
{
    return p.waitForStarted(kProgramWaitMs);
}

// A program that another wait already saw end (a short wait in a loop
// that let it go on) has ended all the same: the toolkit's wait answers
// false for it, as for one that hangs. One that never started has not.
inline bool WaitFinished(QProcess& p)
{
    if (p.state() == QProcess::NotRunning)
        return p.error() != QProcess::FailedToStart;
    return p.waitForFinished(kProgramWaitMs);
}

// Reads the program's standard output into `out` until it holds `marker`;
// false when the program ended without writing it.
inline bool WaitForOutput(QProcess& p, const QByteArray& marker, QByteArray& out)
{
    const QDeadlineTimer bound(kProgramWaitMs);
    out += p.readAllStandardOutput();
    while (!out.contains(marker) && !bound.hasExpired()) {
        const bool more = p.waitForReadyRead(int(bound.remainingTime()));
        out += p.readAllStandardOutput();
        if (!more)
            break;
    }
    return out.contains(marker);
}

// A program's end as an event to wait for (poll): a descriptor readable once
// the process `pid` has ended; -1 when it is gone already. The caller closes it.
inline int processEndFd(qint64 pid)
{
    return int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
}

} // namespace kv::test
