#pragma once

// A memory stick of the test's own: a FAT file system (an image file made
// by mkfs.vfat) mounted by Debian's fusefat for one user, as a desktop
// mounts a stick for the person logged in. Everything on it is that user's,
// with the modes the mount gives (`umask`; a desktop's is usually 022,
// fusefat's own 077); none can be changed (chmod fails: "Function not
// implemented"), a file has no second name (link() fails: EPERM), and a
// rename that must not replace is not there (EINVAL). Mounted in the test
// binary's own mount namespace (TestMain.cpp), its fusefat a child of the
// test, so a test killed before its end leaves it mounted nowhere. Mounting
// needs root and the two programs: isMounted() is false otherwise, and the
// test says it is left out. Unmounted when the object ends. Header only.

#include "support/ProgramWait.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace kv::test {

class FatStick {
public:
    // The stick's image "stick.img" in `dir`, mounted on "stick" there for
    // `uid`:`gid`.
    FatStick(const QString& dir, uid_t uid, gid_t gid, mode_t umask = 077)
        : m_image(QDir(dir).filePath(QStringLiteral("stick.img")))
        , m_path(QDir(dir).filePath(QStringLiteral("stick")))
    {
        const QStringList system{QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")};
        const QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.vfat"), system);
        const QString fusefat = QStandardPaths::findExecutable(QStringLiteral("fusefat"));
        if (::getuid() != 0 || mkfs.isEmpty() || fusefat.isEmpty() || !QDir().mkpath(m_path))
            return;
        {
            QFile image(m_image);
            if (!image.open(QIODevice::WriteOnly) || !image.resize(kBytes))
                return;
        }
        QProcess format;
        format.setStandardOutputFile(QProcess::nullDevice());
        format.start(mkfs, {m_image});
        if (!WaitFinished(format) || format.exitStatus() != QProcess::NormalExit || format.exitCode() != 0)
            return;
        const QString options = QStringLiteral("rw+,uid=%1,gid=%2,umask=%3,allow_other,default_permissions")
                                    .arg(uid)
                                    .arg(gid)
                                    .arg(int(umask), 3, 8, QLatin1Char('0'));
        // in the foreground: the test's own child, ended by the unmount; what
        // it prints goes nowhere (a pipe nobody reads would stop it)
        m_fuse.setStandardOutputFile(QProcess::nullDevice());
        m_fuse.setStandardErrorFile(QProcess::nullDevice());
        m_fuse.start(fusefat, {QStringLiteral("-f"), QStringLiteral("-o"), options, m_image, m_path});
        if (!WaitStarted(m_fuse))
            return;
        const QDeadlineTimer bound(kProgramWaitMs);
        while (!isFuse() && m_fuse.state() == QProcess::Running && !bound.hasExpired())
            QThread::msleep(10);
        m_mounted = isFuse();
    }
    ~FatStick()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
        if (m_fuse.state() != QProcess::NotRunning && !m_fuse.waitForFinished(kProgramWaitMs)) {
            m_fuse.kill();
            m_fuse.waitForFinished(kProgramWaitMs);
        }
    }
    FatStick(const FatStick&) = delete;
    FatStick& operator=(const FatStick&) = delete;

    bool isMounted() const { return m_mounted; }
    QString path() const { return m_path; }

    // Every name in `folder` on it, hidden ones too: what a program left there.
    static QStringList namesIn(const QString& folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

private:
    static constexpr qint64 kBytes = qint64(64) << 20;
    static constexpr long kFuseMagic = 0x65735546;

    bool isFuse() const
    {
        struct statfs st {};
        return ::statfs(QFile::encodeName(m_path).constData(), &st) == 0 && long(st.f_type) == kFuseMagic;
    }

    QString m_image;
    QString m_path;
    QProcess m_fuse;
    bool m_mounted = false;
};

} // namespace kv::test
