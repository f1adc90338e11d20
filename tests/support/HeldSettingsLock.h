#pragma once

// Another program of the user's holding a settings file's writers' lock (the
// locked file beside it, "Kolvara.ini.lock"), as a second Kolvara stopped
// while it writes them does: flock(1) in a process of its own, until it is
// let go (or the object ends), or for `seconds` at most when given, so that
// a test whose program waits for it for ever still comes to an end. Header
// only.

#include "support/ProgramWait.h"

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <functional>

namespace kv::test {

// What the program says on its standard error of a settings file (%1) that
// its end left as it stood, the lock held by another.
inline const QString kNotKeptAtTheEnd = QStringLiteral(
    "Kolvara: Iestatījumi failā %1 netika saglabāti: to šobrīd raksta cita jūsu Kolvara, kas to neatlaiž (varbūt tā ir "
    "apturēta), un programma beidz darbu, to negaidot. Fails palika, kāds tas bija.");

// How long (seconds) a holder holds on by itself in a test of an end that
// waits for it a few seconds at most: far past those seconds, so that end
// gives up while the lock is still held; and let go well before an end
// waiting many times as long would give up, so such an end would take the
// lock and write. That the program ended before the holder let go, an
// order of events, tells which it was, whatever the machine's speed.
inline constexpr int kHeldPastTheEndsWait = 25;

class HeldSettingsLock {
public:
    // `as`, given, sets the holder up to run as another user (actAs()), who
    // must be the one whose program is to wait for it: the lock file it makes
    // is that user's.
    explicit HeldSettingsLock(const QString& settingsFile, int seconds = 0,
                              const std::function<void(QProcess&)>& as = {})
    {
        if (as)
            as(m_holder);
        const QString hold = seconds > 0 ? QStringLiteral("exec timeout %1 cat >/dev/null").arg(seconds)
                                         : QStringLiteral("exec cat >/dev/null");
        m_holder.start(QStringLiteral("flock"), {QStringLiteral("--exclusive"), settingsFile + QStringLiteral(".lock"),
                                                  QStringLiteral("-c"), QStringLiteral("echo held; ") + hold});
        QByteArray said;
        m_held = WaitStarted(m_holder) && WaitForOutput(m_holder, "held", said);
    }
    ~HeldSettingsLock() { letGo(); }
    HeldSettingsLock(const HeldSettingsLock&) = delete;
    HeldSettingsLock& operator=(const HeldSettingsLock&) = delete;

    // It took the lock.
    bool taken() const { return m_held; }
    // It holds the lock still: it has not let go, nor ended (asked of the
    // process itself, not of what the toolkit last heard of it).
    bool holds() { return m_held && m_holder.state() == QProcess::Running && !m_holder.waitForFinished(0); }
    // Lets go of the lock and waits until it has.
    void letGo()
    {
        if (m_holder.state() == QProcess::NotRunning)
            return;
        m_holder.closeWriteChannel();
        if (!WaitFinished(m_holder))
            m_holder.kill();
        m_holder.waitForFinished();
    }

private:
    QProcess m_holder;
    bool m_held = false;
};

} // namespace kv::test
