// Another user of the computer trying to read what appears in a folder,
// while a test's program works there (tests/support/FolderReader.h starts it
// as that user):
//
//   kv_folder_reader FOLDER
//
// Watches FOLDER from before it says "ready" and, until its standard input
// ends, tries again and again to open every name that was there or appeared
// since (made or moved in), and every name inside such a name that is a
// folder it may enter: a file that can be opened even for a moment is
// named. At the end it prints what it opened, one name a line, relative to
// FOLDER ("work/file" for a file inside a folder). Exit 0; 2: no watch.
#include "support/FolderWatch.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether the regular file `name` (in the folder open at `dir`) opens and
// gives a byte: what another user would read.
bool readable(int dir, const QByteArray& name)
{
    const int fd = ::openat(dir, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    char byte = 0;
    const bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::pread(fd, &byte, 1, 0) >= 0;
    ::close(fd);
    return read;
}

// The names in the folder `name` (in the folder open at `dir`) when this
// user may enter and list it.
QList<QByteArray> namesInside(int dir, const QByteArray& name)
{
    QList<QByteArray> out;
    const int fd = ::openat(dir, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return out;
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return out;
    }
    while (const dirent* e = ::readdir(d))
        if (qstrcmp(e->d_name, ".") != 0 && qstrcmp(e->d_name, "..") != 0)
            out << name + '/' + QByteArray(e->d_name);
    ::closedir(d);
    return out;
}

bool inputEnded()
{
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (::poll(&in, 1, 1) <= 0)
        return false;
    char buffer[64];
    return ::read(STDIN_FILENO, buffer, sizeof buffer) <= 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kv_folder_reader FOLDER\n");
        return 2;
    }
    const QString folder = QFile::decodeName(argv[1]);
    kv::test::FolderWatch watch(folder);
    if (!watch.isWatching()) {
        std::printf("no watch: %s\n", std::strerror(errno));
        return 2;
    }
    const int dir = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QSet<QByteArray> known;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        known << QFile::encodeName(name);
    std::printf("ready\n");
    std::fflush(stdout);
    QSet<QByteArray> opened;
    while (!inputEnded()) {
        for (const QString& name : watch.names())
            known << QFile::encodeName(name);
        for (const QByteArray& name : std::as_const(known)) {
            for (const QByteArray& inner : namesInside(dir, name))
                if (readable(dir, inner))
                    opened << inner;
            if (readable(dir, name))
                opened << name;
        }
    }
    QList<QByteArray> names(opened.begin(), opened.end());
    std::sort(names.begin(), names.end());
    for (const QByteArray& name : names)
        std::printf("%s\n", name.constData());
    return 0;
}
