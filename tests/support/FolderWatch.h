#pragma once

// The names that appear in a folder (made or moved in) while a watch on it
// lives, through inotify: what another user of a shared folder could see
// and swap at any moment, however short. Given other events (IN_OPEN), the
// names of the files they befell: a file of the folder that anybody opened.
// Header only.

#include "support/ProgramWait.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QString>
#include <QStringList>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace kv::test {

class FolderWatch {
public:
    explicit FolderWatch(const QString& folder, uint32_t events = IN_CREATE | IN_MOVED_TO)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            m_ok = ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), events) >= 0;
    }
    ~FolderWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    bool isWatching() const { return m_ok; }
    // The names that appeared since the last call, in order.
    QStringList names()
    {
        QStringList out;
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                return out;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if (e->len > 0)
                    out << QFile::decodeName(e->name);
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
    }

    // Waits until `name` is among the names: true once it is, false when the
    // watch is none or the name never came.
    bool waitFor(const QString& name)
    {
        const QDeadlineTimer bound(kProgramWaitMs);
        while (m_ok && !names().contains(name)) {
            pollfd ready{m_fd, POLLIN, 0};
            if (bound.hasExpired() || ::poll(&ready, 1, int(bound.remainingTime())) <= 0)
                return false;
        }
        return m_ok;
    }

private:
    int m_fd;
    bool m_ok = false;
};

} // namespace kv::test
