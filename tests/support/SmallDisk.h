#pragma once

// A file system of its own, a few pages large (tmpfs), mounted on a folder
// of the test's: a real disk that fills up. A write past its end fails with
// the system's ENOSPC ("No space left on device"); a page of a mapped file
// it cannot give ends the process by SIGBUS, as on a full disk. fill() takes
// every page but the ones asked for, release() gives them back; remount()
// makes it a read-only disk. Mounting
// needs root: isMounted() is false otherwise, and the test says it is left
// out. Unmounted when the object ends; mounted in the test binary's own
// mount namespace (TestMain.cpp), so a test killed before that leaves it
// mounted nowhere. Header only.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cerrno>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>

namespace kv::test {

class SmallDisk {
public:
    static constexpr qint64 kPage = 4096;

    // `bytes` of room (whole pages) on `folder`, made when missing; its top
    // folder has `mode` and belongs to `uid`:`gid` (the test's own user
    // when not given).
    SmallDisk(const QString& folder, qint64 bytes, mode_t mode = 0700, uid_t uid = ::getuid(), gid_t gid = ::getgid())
        : m_path(QDir::cleanPath(QDir(folder).absolutePath()))
    {
        QDir().mkpath(m_path);
        const QByteArray options = QByteArrayLiteral("size=") + QByteArray::number(bytes) + QByteArrayLiteral(",mode=")
            + QByteArray::number(int(mode), 8) + QByteArrayLiteral(",uid=") + QByteArray::number(uid)
            + QByteArrayLiteral(",gid=") + QByteArray::number(gid);
        m_mounted = ::getuid() == 0
            && ::mount("kolvara-test", QFile::encodeName(m_path).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                       options.constData())
                == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool isMounted() const { return m_mounted; }
    QString path() const { return m_path; }

    // What is left for a file's contents.
    qint64 freeBytes() const
    {
        struct statvfs st {};
        if (::statvfs(QFile::encodeName(m_path).constData(), &st) != 0)
            return -1;
        return qint64(st.f_bavail) * qint64(st.f_frsize);
    }

    // Takes every page but `freePages` with a file of root's (the test's)
    // beside what the program keeps there; true when exactly so many are
    // left.
    bool fill(int freePages = 0)
    {
        const QByteArray filler = QFile::encodeName(fillerPath());
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray page(kPage, 'x');
        for (;;) {
            const ssize_t n = ::write(fd, page.constData(), size_t(page.size()));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < qsizetype(page.size()))
                break;
        }
        struct stat st {};
        bool ok = ::fstat(fd, &st) == 0;
        // whole pages taken, then the ones asked for given back
        const qint64 keep = qMax<qint64>(0, (st.st_size / kPage - freePages) * kPage);
        ok = ok && ::ftruncate(fd, keep) == 0;
        ::close(fd);
        return ok && freeBytes() == freePages * kPage;
    }

    // Gives the filler's pages back.
    void release() { QFile::remove(fillerPath()); }

    // Mounts it again read-only, as an administrator's remount does (every
    // file made or written there then fails with the system's EROFS), or
    // writable again; true when done.
    bool remount(bool readOnly)
    {
        return m_mounted
            && ::mount(nullptr, QFile::encodeName(m_path).constData(), nullptr,
                       MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0), nullptr)
            == 0;
    }

    // Every name in `folder` (hidden ones too) but the filler's: what a
    // program left there.
    static QStringList namesIn(const QString& folder)
    {
        QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        names.removeAll(QString::fromLatin1(kFiller));
        return names;
    }

private:
    static constexpr const char* kFiller = ".kolvara-test-filler";
    QString fillerPath() const { return QDir(m_path).filePath(QString::fromLatin1(kFiller)); }

    QString m_path;
    bool m_mounted = false;
};

} // namespace kv::test
