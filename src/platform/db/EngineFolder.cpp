#include "platform/db/EngineFolder.h"

#include "platform/db/DbError.h"
#include "platform/settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <firebird/Interface.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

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

// A size in whole MB (KB below one MB): what is asked for, or a file's
// size, rounded up, so that it never reads as less than it is; what there
// is (free room, a limit) rounded down, never more.
enum class Rounding { Up, Down };
QString sizeText(qint64 bytes, Rounding rounding)
{
    const qint64 unit = bytes >= 1024 * 1024 ? 1024 * 1024 : 1024;
    const qint64 whole = rounding == Rounding::Up ? (bytes + unit - 1) / unit : bytes / unit;
    return QStringLiteral("%1 %2").arg(whole).arg(unit == 1024 ? QStringLiteral("KB") : QStringLiteral("MB"));
}

[[noreturn]] void refuseRoom(qint64 wanted, const QString& lacking)
{
    throw Refused(headline() + u'\n'
                  + QStringLiteral("Tajā tas glabā atvērto lokālo datu bāzu bloķēšanas failus, kam vajag vismaz %1, "
                                   "bet %2.\n")
                        .arg(sizeText(wanted, Rounding::Up), lacking)
                  + roomHelp());
}

// The most this process may write into a file (ulimit -f); -1: no limit.
qint64 fileSizeLimit()
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return -1;
    return qint64(limit.rlim_cur);
}

QString limitText(qint64 limit)
{
    return QStringLiteral("programmai atļautais faila lielums ir tikai %1").arg(sizeText(limit, Rounding::Down));
}

// The names of the engine's files in its folder that an attach of the local
// database file `database` uses again, so that what they hold of the disk
// need not be given anew: that file's lock table and monitoring area, named
// by the file's identity (its device and inode, the bytes the system gives
// them, in hex), and the cache of user mappings and the trace configuration
// that every database of the folder shares. Another database's files, and
// anything else in the folder, are no room for it. A database not made yet
// has no files of its own there.
QStringList reusedFiles(const QString& database)
{
    QStringList names = {QStringLiteral("fb_user_mapping"), QStringLiteral("fb12_trace")};
    struct stat st {};
    if (!database.isEmpty() && ::stat(QFile::encodeName(database).constData(), &st) == 0) {
        const QString hex = engineFileId(st.st_dev, st.st_ino);
        names << QStringLiteral("fb_lock_") + hex << QStringLiteral("fb12_monitor_") + hex;
    }
    return names;
}

// What those files already hold of the disk (made by this program or by
// another of the user's): pages that need not be given again.
qint64 heldOnDisk(const QString& folder, const QString& database)
{
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return 0;
    qint64 held = 0;
    for (const QString& name : reusedFiles(database)) {
        struct stat st {};
        if (::fstatat(dir, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            held += qint64(st.st_blocks) * 512;
    }
    ::close(dir);
    return held;
}

// The engine's files are mapped: a page the disk or the file-size limit
// cannot give is not an error the engine could report but SIGBUS. Asked
// before each local attach, so that a disk filling up during the session is
// told at the next one.
void checkRoom(const QString& folder, const QString& database)
{
    struct statvfs disk {};
    if (::statvfs(QFile::encodeName(folder).constData(), &disk) == 0) {
        const qint64 free = qint64(disk.f_bavail) * qint64(disk.f_frsize);
        const qint64 wanted = kEngineFolderRoom - std::min(heldOnDisk(folder, database), kEngineFolderRoom);
        if (free < wanted)
            refuseRoom(wanted, QStringLiteral("diskā brīvi ir tikai %1").arg(sizeText(free, Rounding::Down)));
    }
    if (const qint64 limit = fileSizeLimit(); limit >= 0 && limit < kEngineFolderRoom)
        refuseRoom(kEngineFolderRoom, limitText(limit));
}

// Why a database file of `size` bytes is too large for the file-size limit
// `limit`, and what helps.
QString limitReached(qint64 size, qint64 limit)
{
    return QStringLiteral("Tās fails ir %1 liels, bet %2; datu bāzu dzinējs raksta visā failā un to "
                          "palielina, tāpēc failam jābūt mazākam par to.\n")
               .arg(sizeText(size, Rounding::Up), limitText(limit))
        + QStringLiteral("Palaidiet programmu bez faila lieluma ierobežojuma (ulimit -f) vai ar lielāku.");
}

// The engine writes a page wherever it lies in the database file and adds
// pages at its end; under a file-size limit a write at or past the limit
// fails ("File too large"), and the engine, cut off half-way, leaves pages
// that nothing refers to. A file that has reached the limit cannot take a
// single page more, and one past it not even the pages it has: refused
// before the engine is reached. Below the limit the file may grow up to it;
// what it might need beyond is a guess, and that write fails as on a full
// disk.
void checkDatabaseSize(const QString& database)
{
    const qint64 limit = fileSizeLimit();
    struct stat st {};
    if (limit < 0 || database.isEmpty() || ::stat(QFile::encodeName(database).constData(), &st) != 0
        || !S_ISREG(st.st_mode) || qint64(st.st_size) < limit)
        return;
    throw Refused(QStringLiteral("Datu bāzi %1 nevar atvērt !!!\n").arg(database) + limitReached(st.st_size, limit));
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

void checkEngineFolder(const QString& database)
{
    engineMaster();
    if (const auto& temp = privateFolder(); !temp)
        throw DbError(kv::settings::refusalMessage(temp.refusal()));
    const QString folder = engineFolder();
    if (kv::settings::makePrivateFolder(folder)) {
        checkRoom(folder, database);
        checkDatabaseSize(database);
        return;
    }
    const int failed = errno;
    if (const auto refused = kv::settings::closeOwnFolder(folder))
        throw DbError(kv::settings::refusalMessage(*refused));
    throw DbError(engineFolderMessage(kv::settings::systemWords(failed)));
}

QString engineFileId(quint64 device, quint64 inode)
{
    const auto dev = dev_t(device);
    const auto ino = ino_t(inode);
    QByteArray id(reinterpret_cast<const char*>(&dev), sizeof dev);
    id.append(reinterpret_cast<const char*>(&ino), sizeof ino);
    return QString::fromLatin1(id.toHex());
}

QString writeLimitedMessage(const QString& database, int systemError)
{
    const qint64 limit = fileSizeLimit();
    struct stat st {};
    if (limit < 0 || database.isEmpty() || ::stat(QFile::encodeName(database).constData(), &st) != 0
        || !S_ISREG(st.st_mode) || (systemError != EFBIG && qint64(st.st_size) < limit))
        return {};
    return QStringLiteral("Datu bāzē %1 neizdevās ierakstīt (%2) !!!\n")
               .arg(database, kv::settings::systemWords(EFBIG))
        + limitReached(st.st_size, limit);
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
