#pragma once

// A limit on the size of the files this process writes, as `ulimit -f`
// sets it, standing in for a full disk or a used-up quota: a write past it
// fails with the system's EFBIG ("File too large"), the signal that would
// otherwise end the process ignored. What the process starts meanwhile
// inherits both. Given back when the object ends. Header only.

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

} // namespace kv::test
