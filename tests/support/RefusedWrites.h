#pragma once

// The ways the system refuses to write a file, for a table of cases over one
// writer: where an earlier one stands, a full disk (SmallDisk), a file-size
// limit (FileSizeLimit), a folder that is a file, and an earlier file the
// system will not let be replaced (made immutable); and a new file in a
// folder nobody may write (made immutable: no mode keeps root out, and the
// user's own folder of the user's own writers is given its mode back, so a
// folder closed by its mode is a case of the tests that write as a clerk).
// Each case has a folder of its own in the test's folder, the earlier file
// in it where there is one, and what the user is to be told, in the
// system's own words. A case that needs root (the small disk, the immutable
// file or folder) says so and is left out otherwise. Header only.

#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace kv::test {

enum class Refused { FullDisk, FileSizeLimit, FolderIsFile, ReplaceRefused, NewFileFolderClosed };

struct RefusedWrite {
    const char* what;
    Refused kind;
};

inline constexpr RefusedWrite kRefusedWrites[] = {
    {"a full disk", Refused::FullDisk},
    {"a file-size limit", Refused::FileSizeLimit},
    {"a folder that is a file", Refused::FolderIsFile},
    {"a replace the system refuses", Refused::ReplaceRefused},
    {"a new file in a folder nobody may write", Refused::NewFileFolderClosed},
};

// Whether a file stood under the name the writer was to write.
enum class Target { Earlier, New };

// The system's words for the error number.
inline QString systemWords(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What the user is told of `path` refused with the system's `error`: an
// earlier file the system keeps from being replaced said so, anything else
// (a new file its folder refuses too) in the system's words. Written out
// here, apart from the program's rule, so a test sees when that rule says
// otherwise. Whether a file stood there matters only for those two errors.
inline QString refusedText(const QString& path, int error, Target target = Target::Earlier)
{
    if (target == Target::Earlier && (error == EACCES || error == EPERM))
        return QStringLiteral("Failu \"%1\" neizdevās aizstāt (tas varbūt ir atvērts vai aizsargāts) !!!").arg(path);
    return QStringLiteral("Failu \"%1\" neizdevās ierakstīt (%2) !!!").arg(path, systemWords(error));
}

// What is told when the work file the program writes first in `folder`
// (its private temporary folder, a run's work folder) is refused there with
// `error`: that folder named, as it is its disk that refused.
inline QString folderRefusedText(const QString& folder, int error)
{
    return QStringLiteral("Mapē \"%1\" neizdevās ierakstīt failu (%2) !!!").arg(folder, systemWords(error));
}

// Sets or clears the immutable flag of `path`: then nobody, root neither,
// may replace, rename or remove it. Needs root.
inline bool setImmutable(const QString& path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

// One case: its folder `base`/<kind> (made here), the earlier file there
// (holding "vecs"), then refuse() just before the writer runs and giveBack()
// right after it.
class RefusedWriteStage {
public:
    RefusedWriteStage(Refused kind, const QString& base, const QString& fileName)
        : m_kind(kind)
    {
        const QString root = QDir(base).filePath(QStringLiteral("refused-%1").arg(int(kind)));
        QDir().mkpath(root);
        if (kind == Refused::FolderIsFile) {
            // a file where the folder should be: nobody can write into it, root neither
            m_folder = QDir(root).filePath(QStringLiteral("mape"));
            m_earlier = m_folder;
        } else {
            m_folder = QDir(root).filePath(QStringLiteral("mape"));
            if (kind == Refused::FullDisk) {
                m_disk = std::make_unique<SmallDisk>(m_folder, 64 * 1024);
                if (!m_disk->isMounted())
                    m_leftOut = QStringLiteral("a small disk needs root");
            } else {
                QDir().mkpath(m_folder);
            }
            m_earlier = QDir(m_folder).filePath(fileName);
        }
        m_target = QDir(m_folder).filePath(fileName);
        if (!m_leftOut.isEmpty())
            return;
        if (kind == Refused::NewFileFolderClosed) {
            // no earlier file, and the folder the user's alone, as the
            // program keeps its own folders
            m_earlier.clear();
            m_ready = ::chmod(QFile::encodeName(m_folder).constData(), 0700) == 0;
            if (m_ready && !(setImmutable(m_folder, true) && setImmutable(m_folder, false)))
                m_leftOut = QStringLiteral("an immutable folder needs root");
            return;
        }
        QFile earlier(m_earlier);
        m_ready = earlier.open(QIODevice::WriteOnly) && earlier.write("vecs") == 4;
        earlier.close();
        if (m_ready && kind == Refused::ReplaceRefused) {
            m_immutable = setImmutable(m_earlier, true);
            if (!m_immutable)
                m_leftOut = QStringLiteral("an immutable file needs root");
        }
    }
    ~RefusedWriteStage()
    {
        giveBack();
        if (m_immutable)
            setImmutable(m_earlier, false);
    }
    RefusedWriteStage(const RefusedWriteStage&) = delete;
    RefusedWriteStage& operator=(const RefusedWriteStage&) = delete;

    // Why the case is left out (empty: it runs).
    QString leftOut() const { return m_leftOut; }
    bool ready() const { return m_ready; }
    // Where the writer is to put its file, and the file.
    QString folder() const { return m_folder; }
    QString target() const { return m_target; }

    // The disk filled, the limit set (16 bytes, below any file written), or
    // the folder closed.
    bool refuse()
    {
        if (m_kind == Refused::FullDisk)
            return m_disk->fill(0);
        if (m_kind == Refused::FileSizeLimit) {
            m_limit.emplace(16);
            return m_limit->isSet();
        }
        if (m_kind == Refused::NewFileFolderClosed) {
            m_closed = setImmutable(m_folder, true);
            return m_closed;
        }
        return true;
    }
    void giveBack()
    {
        m_limit.reset();
        if (m_disk)
            m_disk->release();
        if (m_closed) {
            setImmutable(m_folder, false);
            m_closed = false;
        }
    }

    // The system's words for the case.
    int errorNumber() const
    {
        switch (m_kind) {
        case Refused::FullDisk:
            return ENOSPC;
        case Refused::FileSizeLimit:
            return EFBIG;
        case Refused::FolderIsFile:
            return ENOTDIR;
        case Refused::ReplaceRefused:
        case Refused::NewFileFolderClosed:
            return EPERM;
        }
        return 0;
    }
    // What the user is told of `file` (the target unless given).
    QString said(const QString& file = {}) const
    {
        return refusedText(file.isEmpty() ? m_target : file, errorNumber(),
                           m_earlier.isEmpty() ? Target::New : Target::Earlier);
    }

    // Whether an earlier file stands under the target's name.
    bool hasEarlier() const { return !m_earlier.isEmpty(); }
    // The earlier file as it stands now ("vecs" when kept).
    QByteArray earlier() const { return fileBytes(m_earlier); }
    // What stands where the earlier file stands: its name alone when nothing
    // was left beside it.
    QStringList besideEarlier() const { return SmallDisk::namesIn(QFileInfo(m_earlier).path()); }
    QString earlierName() const { return QFileInfo(m_earlier).fileName(); }

private:
    Refused m_kind;
    QString m_folder;
    QString m_target;
    QString m_earlier;
    QString m_leftOut;
    bool m_ready = false;
    bool m_immutable = false;
    bool m_closed = false;
    std::unique_ptr<SmallDisk> m_disk;
    std::optional<FileSizeLimit> m_limit;
};

// Runs a writer once for each way of kRefusedWrites, in a folder of its own
// under `base` that holds the earlier `fileName` (but for a new file):
// `prepare` points the writer there, `write` runs it with the refusal in
// force, `check` looks at what it told. Then the earlier file must stand as
// it was, with nothing left beside it (a new file's folder empty). A way that
// needs root is left out, and said so.
inline void eachRefusedWrite(const QString& base, const QString& fileName,
                             const std::function<void(RefusedWriteStage&)>& prepare,
                             const std::function<void(RefusedWriteStage&)>& write,
                             const std::function<void(const RefusedWrite&, RefusedWriteStage&)>& check)
{
    for (const RefusedWrite& c : kRefusedWrites) {
        SCOPED_TRACE(c.what);
        RefusedWriteStage stage(c.kind, base, fileName);
        if (!stage.leftOut().isEmpty()) {
            std::printf("[  NOTE    ] %s left out: %s\n", c.what, qPrintable(stage.leftOut()));
            continue;
        }
        ASSERT_TRUE(stage.ready());
        prepare(stage);
        ASSERT_TRUE(stage.refuse());
        write(stage);
        stage.giveBack();
        check(c, stage);
        if (stage.hasEarlier()) {
            EXPECT_EQ(stage.earlier(), QByteArray("vecs"));
            EXPECT_EQ(stage.besideEarlier(), QStringList{stage.earlierName()});
        } else {
            EXPECT_EQ(SmallDisk::namesIn(stage.folder()), QStringList());
        }
    }
}

// The one box a refused write was told in: the error's, saying `said`.
inline void expectToldOnce(const ScriptedPrompts& prompts, const QString& said)
{
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].shown.toStdString(), said.toStdString());
    EXPECT_EQ(prompts.messages[0].icon, kv::Prompts::Icon::Error);
}

} // namespace kv::test
