#pragma once

// What this process writes on its standard error while `work` runs (the C
// library's stream and descriptor 2 alike, the toolkit's warnings among
// them), for a test of what a user reading it is told. Header only.

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <functional>

#include <unistd.h>

namespace kv::test {

inline QString standardErrorOf(const std::function<void()>& work)
{
    std::fflush(stderr);
    std::FILE* heard = std::tmpfile();
    const int kept = ::dup(STDERR_FILENO);
    if (!heard || kept < 0 || ::dup2(::fileno(heard), STDERR_FILENO) < 0) {
        work();
        return QStringLiteral("(the standard error could not be heard)");
    }
    work();
    std::fflush(stderr);
    ::dup2(kept, STDERR_FILENO);
    ::close(kept);
    QByteArray said;
    std::rewind(heard);
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, heard))
        said.append(buffer, qsizetype(n));
    std::fclose(heard);
    return QString::fromUtf8(said);
}

} // namespace kv::test
