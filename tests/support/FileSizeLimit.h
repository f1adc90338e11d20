#pragma once

// A limit on the size of the files this process writes, as `ulimit -f`
// sets it, standing in for a full disk or a used-up quota: a write past it
// fails with the system's EFBIG ("File too large"), the signal that would
// otherwise end the process ignored. What the process starts meanwhile
// inherits both. Given back when the object ends. Header only.

#include <QString>
#include <QStringList>

#include <csignal>

#include <sys/resource.h>

namespace kv::test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_had = ::getrlimit(RLIMIT_FSIZE, &m_before) == 0;
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_before;
        limited.rlim_cur = bytes;
        m_set = m_had && ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        if (m_had)
            ::setrlimit(RLIMIT_FSIZE, &m_before);
        if (m_signal != SIG_ERR)
            std::signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool isSet() const { return m_set; }

private:
    rlimit m_before {};
    bool m_had = false;
    bool m_set = false;
    void (*m_signal)(int) = SIG_DFL;
};

// What to start for `program args` to run as a shell under `ulimit -f`
// runs it: the file-size limit `bytes`, and SIGXFSZ at its default action
// whatever this process gives its children (FileSizeLimit ignores it here).
// coreutils' env gives the signal its default and util-linux' prlimit sets
// the limit, each replacing itself with the next, so the process started is
// the program's own.
struct LimitedStart {
    QString program;
    QStringList args;
};
inline LimitedStart underFileSizeLimit(rlim_t bytes, const QString& program, const QStringList& args)
{
    return {QStringLiteral("/usr/bin/env"),
            QStringList{QStringLiteral("--default-signal=XFSZ"), QStringLiteral("/usr/bin/prlimit"),
                        QStringLiteral("--fsize=%1").arg(bytes), QStringLiteral("--"), program}
                + args};
}

} // namespace kv::test
