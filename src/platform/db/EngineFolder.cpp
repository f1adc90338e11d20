#include "platform/db/EngineFolder.h"

#include "platform/db/DbError.h"
#include "platform/settings/Settings.h"

#include <QDir>
#include <QFile>

#include <firebird/Interface.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace kv::db {

namespace {

// chosen once: the engine reads it only when it starts
const kv::settings::Checked<QString>& privateFolder()
{
    static const kv::settings::Checked<QString> folder = kv::settings::privateTempFolder();
    return folder;
}

QString headline()
{
    return QStringLiteral("Datu bāzu dzinējs nevar izmantot savu darba mapi %1 !!!").arg(engineFolder());
}

QString roomHelp()
{
    return QStringLiteral("Atbrīvojiet vietu diskā, kurā ir šī mape, vai norādiet mainīgajā TMPDIR mapi citā diskā, "
                          "kur vietas pietiek; ja programmai ir ierobežots failu lielums (ulimit -f), palaidiet to "
                          "bez šī ierobežojuma.");
}

QString sizeText(qint64 bytes)
{
    return bytes >= 1024 * 1024 ? QStringLiteral("%1 MB").arg(bytes / (1024 * 1024))
                                : QStringLiteral("%1 KB").arg(bytes / 1024);
}

[[noreturn]] void refuseRoom(qint64 wanted, const QString& lacking)
{
    throw Refused(headline() + u'\n'
                  + QStringLiteral("Tajā tas glabā atvērto lokālo datu bāzu bloķēšanas failus, kam vajag vismaz %1, "
                                   "bet %2.\n")
                        .arg(sizeText(wanted), lacking)
                  + roomHelp());
}

// What the engine's files in the folder already hold of the disk (of this
// program and of the user's others): pages that need not be given again.
qint64 heldOnDisk(const QString& folder)
{
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return 0;
    qint64 held = 0;
    while (const dirent* entry = ::readdir(dir)) {
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            held += qint64(st.st_blocks) * 512;
    }
    ::closedir(dir);
    return held;
}

// The engine's files are mapped: a page the disk or the file-size limit
// cannot give is not an error the engine could report but SIGBUS. Asked
// before each local attach, so that a disk filling up during the session is
// told at the next one.
void checkRoom(const QString& folder)
{
    struct statvfs disk {};
    if (::statvfs(QFile::encodeName(folder).constData(), &disk) == 0) {
        const qint64 free = qint64(disk.f_bavail) * qint64(disk.f_frsize);
        const qint64 wanted = kEngineFolderRoom - std::min(heldOnDisk(folder), kEngineFolderRoom);
        if (free < wanted)
            refuseRoom(wanted, QStringLiteral("diskā brīvi ir tikai %1").arg(sizeText(free)));
    }
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        && limit.rlim_cur < rlim_t(kEngineFolderRoom))
        refuseRoom(kEngineFolderRoom,
                   QStringLiteral("programmai atļautais faila lielums ir tikai %1").arg(sizeText(qint64(limit.rlim_cur))));
}

// The SIGBUS handler's line, written once before the engine is loaded; the
// handler reads it without a lock.
char g_fullLine[4096];
std::atomic<std::size_t> g_fullLineLength{0};
static_assert(std::atomic<std::size_t>::is_always_lock_free);

void prepareFullLine()
{
    const QByteArray line = (headline() + u' ' + roomHelp() + u'\n').toUtf8();
    const std::size_t length = std::min<std::size_t>(std::size_t(line.size()), sizeof g_fullLine);
    std::memcpy(g_fullLine, line.constData(), length);
    g_fullLineLength.store(length);
}

} // namespace

QString engineFolder()
{
    const auto& temp = privateFolder();
    return temp ? QDir(*temp).filePath(QStringLiteral("firebird")) : QString();
}

Firebird::IMaster* engineMaster()
{
    static Firebird::IMaster* const master = [] {
        // made here already, so that the engine's tools started later find it;
        // checkEngineFolder() tells the user when it cannot be made, or when
        // the user has no private folder to hold it
        if (const QString folder = engineFolder(); !folder.isEmpty()) {
            kv::settings::makePrivateFolder(folder);
            qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
            qputenv("FIREBIRD_TMP", QFile::encodeName(folder));
            prepareFullLine();
        }
        return Firebird::fb_get_master_interface();
    }();
    return master;
}

void checkEngineFolder()
{
    engineMaster();
    if (const auto& temp = privateFolder(); !temp)
        throw DbError(kv::settings::refusalMessage(temp.refusal()));
    const QString folder = engineFolder();
    if (kv::settings::makePrivateFolder(folder)) {
        checkRoom(folder);
        return;
    }
    const int failed = errno;
    if (const auto refused = kv::settings::closeOwnFolder(folder))
        throw DbError(kv::settings::refusalMessage(*refused));
    throw DbError(engineFolderMessage(QString::fromLocal8Bit(std::strerror(failed))));
}

std::string_view engineFolderFullLine()
{
    return {g_fullLine, g_fullLineLength.load()};
}

QString engineFolderMessage(const QString& detail)
{
    return headline() + u'\n'
        + QStringLiteral("Tajā tas glabā atvērto lokālo datu bāzu bloķēšanas un darba failus. Pārbaudiet, vai "
                         "diskā ir brīva vieta; ja mapē ir cita lietotāja faili, izdzēsiet mapi (vajadzības "
                         "gadījumā ar datora administratora palīdzību) un mēģiniet vēlreiz.\n%1")
              .arg(detail);
}

} // namespace kv::db
