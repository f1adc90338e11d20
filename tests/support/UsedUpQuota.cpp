#include "support/UsedUpQuota.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include <sys/types.h>
#include <unistd.h>

// The system's write(), which the linker's --wrap=write names so.
extern "C" ssize_t __real_write(int fd, const void* data, size_t size);
extern "C" ssize_t __wrap_write(int fd, const void* data, size_t size);

namespace {

// Plain data, there before anything runs and never destroyed: the program
// writes at its exit too.
std::atomic<bool> g_refused{false};
char g_folder[PATH_MAX] = {};

// Whether the open `fd` is a file in g_folder or below it.
bool inRefusedFolder(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    const size_t folder = std::strlen(g_folder);
    return n > 0 && size_t(n) > folder && std::memcmp(target, g_folder, folder) == 0 && target[folder] == '/';
}

} // namespace

extern "C" ssize_t __wrap_write(int fd, const void* data, size_t size)
{
    if (g_refused && size > 0 && inRefusedFolder(fd)) {
        errno = EDQUOT;
        return -1;
    }
    return __real_write(fd, data, size);
}

namespace kv::test {

UsedUpQuota::UsedUpQuota(const QString& folder)
{
    const QByteArray name = QFile::encodeName(QFileInfo(folder).canonicalFilePath());
    if (name.isEmpty() || name.size() >= PATH_MAX)
        return;
    std::memcpy(g_folder, name.constData(), size_t(name.size()) + 1);
    g_refused = true;
    m_set = true;
}

UsedUpQuota::~UsedUpQuota()
{
    g_refused = false;
}

} // namespace kv::test
