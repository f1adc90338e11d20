#include "platform/settings/WorkFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <cstdio>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::settings {

namespace {

const QString kBesideEnd = QStringLiteral(".kvtmp");

QString besideStart(const QString& path)
{
    return u'.' + QFileInfo(path).fileName() + u'.';
}

// The names in the folder open at `fd` (without "." and ".."); the handle
// stays open.
std::vector<QByteArray> namesIn(int fd)
{
    std::vector<QByteArray> names;
    const int own = ::dup(fd);
    if (own < 0)
        return names;
    DIR* d = ::fdopendir(own);
    if (!d) {
        ::close(own);
        return names;
    }
    ::rewinddir(d);
    while (const dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    }
    ::closedir(d);
    return names;
}

// Removes what the folder open at `fd` holds, each name only (a link inside
// is removed, never followed).
void empty(int fd)
{
    for (const QByteArray& name : namesIn(fd))
        ::unlinkat(fd, name.constData(), 0);
}

} // namespace

QString besideName(const QString& path)
{
    const QFileInfo target(path);
    return target.absoluteDir().filePath(besideStart(path) + QString::number(QRandomGenerator::global()->generate(), 36)
                                         + kBesideEnd);
}

bool isBesideName(const QString& path, const QString& name)
{
    const QString start = besideStart(path);
    if (!name.startsWith(start) || !name.endsWith(kBesideEnd) || name.size() <= start.size() + kBesideEnd.size())
        return false;
    const QStringView random = QStringView(name).mid(start.size(), name.size() - start.size() - kBesideEnd.size());
    return std::all_of(random.begin(), random.end(),
                       [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z'); });
}

WorkFolder::WorkFolder(const QString& file)
    : m_target(QFileInfo(file).absoluteFilePath())
{
    for (int attempt = 0; attempt < 16 && m_fd < 0; ++attempt) {
        const QString folder = besideName(file);
        const QByteArray name = QFile::encodeName(folder);
        if (::mkdir(name.constData(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            m_errorCode = errno;
            return;
        }
        const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            // made, and of no use: nothing of it stays
            m_errorCode = errno;
            ::rmdir(name.constData());
            return;
        }
        // Until the lock is held, another program may take the new folder
        // for a left one and remove it: it is used only when it still
        // stands under its name once locked. A file system without such
        // locks refuses the lock, and there nobody removes it either.
        ::flock(fd, LOCK_EX);
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) != 0 || ::lstat(name.constData(), &named) != 0 || held.st_dev != named.st_dev
            || held.st_ino != named.st_ino) {
            ::close(fd);
            continue;
        }
        // The owner's alone; in a folder whose files take its group
        // (setgid) it keeps that mark, so the file made in it has the group
        // it would have had beside it.
        if (const int failed = giveMode(fd, 0700 | (held.st_mode & S_ISGID)); failed != 0) {
            m_errorCode = failed;
            ::rmdir(name.constData());
            ::close(fd);
            return;
        }
        m_fd = fd;
        m_folder = folder;
        m_file = QDir(folder).filePath(QFileInfo(file).fileName());
    }
    if (m_fd < 0 && m_errorCode == 0)
        m_errorCode = EEXIST;
}

WorkFolder::~WorkFolder()
{
    if (m_fd < 0)
        return;
    empty(m_fd);
    ::rmdir(QFile::encodeName(m_folder).constData());
    ::close(m_fd); // the lock goes last: until then nobody else removes it
}

int WorkFolder::takePlace(Place how)
{
    if (m_fd < 0)
        return m_errorCode;
    const QByteArray work = QFile::encodeName(m_file);
    const QByteArray target = QFile::encodeName(m_target);
    const int fd = ::open(work.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int synced = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (synced != 0)
        return synced;
    if (how == Place::Replace) {
        if (::rename(work.constData(), target.constData()) != 0)
            return errno;
    } else if (const int failed = renameNew(m_file, m_target); failed != 0) {
        return failed;
    }
    // the new name is on the disk only when its folder is
    const int parent = ::open(QFile::encodeName(QFileInfo(m_target).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent >= 0) {
        ::fsync(parent);
        ::close(parent);
    }
    return 0;
}

bool WorkFolder::keepsModes() const
{
    if (m_keepsModes >= 0 || m_fd < 0)
        return m_keepsModes > 0;
    const QByteArray probe = QFile::encodeName(QFileInfo(m_file).fileName() + QStringLiteral(".modes"));
    const int fd = ::openat(m_fd, probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false; // tried again when asked again
    struct stat st {};
    m_keepsModes = ::fchmod(fd, 0640) == 0 && ::fstat(fd, &st) == 0 && (st.st_mode & 07777) == 0640;
    ::close(fd);
    ::unlinkat(m_fd, probe.constData(), 0);
    return m_keepsModes > 0;
}

int giveMode(int fd, mode_t mode)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return errno;
    if ((st.st_mode & 07777) == mode)
        return 0;
    int refused = EPERM; // taken, and the mode left as it was
    if (::fchmod(fd, mode) != 0)
        refused = errno;
    if (::fstat(fd, &st) != 0)
        return errno;
    if ((st.st_mode & 07777) == mode || (st.st_uid == ::geteuid() && !(st.st_mode & (S_IWGRP | S_IWOTH))))
        return 0;
    return refused;
}

int renameNew(const QString& from, const QString& to)
{
    const QByteArray work = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, work.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // a file system (or system) without that kind of rename: a second name
    // that the system refuses where one stands, then the work's own name goes
    if (::link(work.constData(), target.constData()) == 0) {
        ::unlink(work.constData());
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return errno;
    // nor second names (FAT)
    const int folder = ::open(QFile::encodeName(QFileInfo(to).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return errno;
    ::flock(folder, LOCK_EX);
    struct stat st {};
    int failed = ::lstat(target.constData(), &st) == 0 ? EEXIST : errno == ENOENT ? 0 : errno;
    if (failed == 0 && ::rename(work.constData(), target.constData()) != 0)
        failed = errno;
    ::close(folder); // the lock with it
    return failed;
}

void removeLeftWorkFolders(const QString& file)
{
    const QByteArray parent = QFile::encodeName(QFileInfo(file).absolutePath());
    const int dir = ::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return;
    for (const QByteArray& name : namesIn(dir)) {
        if (!isBesideName(file, QFile::decodeName(name)))
            continue;
        // a link, a file or something gone meanwhile does not open
        const int fd = ::openat(dir, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        // the lock taken: no living store holds it
        if (::fstat(fd, &st) == 0 && st.st_uid == ::getuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            empty(fd);
            ::unlinkat(dir, name.constData(), AT_REMOVEDIR);
        }
        ::close(fd);
    }
    ::close(dir);
}

} // namespace kv::settings
