#include "platform/db/DatabaseFileCopy.h"

#include "platform/db/DatabasePath.h"
#include "platform/db/FbApi.h"
#include "platform/db/Migrations.h"
#include "platform/settings/Settings.h"
#include "platform/settings/WorkFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::db {

namespace {

QString systemText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

[[noreturn]] void fail(const QString& what, const QString& path)
{
    throw DbError(QStringLiteral("%1 (%2): %3").arg(what, path, systemText()));
}

void closeQuietly(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

bool copyBytes(int from, int to)
{
    if (::lseek(from, 0, SEEK_SET) != 0)
        return false;
    static constexpr ssize_t kChunk = 1 << 20;
    std::unique_ptr<char[]> buffer(new char[kChunk]);
    for (;;) {
        const ssize_t n = ::read(from, buffer.get(), kChunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (kv::settings::writeFully(to, buffer.get(), n) != 0)
            return false;
    }
}

// Said when this user may not put an upgraded copy in the file's place (a
// folder the user may not write in): before anything is done, nothing
// changes.
[[noreturn]] void cannotReplace(const QString& path)
{
    throw Refused(QStringLiteral("Datu bāzes %1 struktūru nevar atjaunot: atjaunotā datu bāze jānovieto tās faila "
                                 "vietā, bet mapē %2 jums nav tiesību rakstīt.\n"
                                 "Pārvietojiet datu bāzi uz savu mapi un atjaunojiet to tur. Nekas nav mainīts.")
                      .arg(path, QFileInfo(path).absolutePath()));
}

// Whether this user may put another file in the place of the user's own
// file in `folder`, as the system decides a rename there: the folder
// written and entered (root may everything).
bool mayReplace(const QString& folder)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0 || errno == ENOENT;
}

bool refusedByPermissions()
{
    return errno == EPERM || errno == EACCES;
}

// Writes what the open file `in` holds into the new owner-only file `to`
// and puts it on the disk: its handle (the caller closes it), or -1 with
// the system's words in `text`.
int copyIntoNew(int in, const QString& to, QString& text)
{
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out >= 0 && copyBytes(in, out) && ::fsync(out) == 0)
        return out;
    text = systemText();
    closeQuietly(out);
    return -1;
}

// Gives the new file `out` the group of the database file `st`: true when
// done or so already (on a disk whose mount gives every file its group, a
// FAT stick, it is the file's).
bool keepGroup(int out, const struct stat& st)
{
    struct stat made {};
    return (::fstat(out, &made) == 0 && made.st_gid == st.st_gid) || ::fchown(out, uid_t(-1), st.st_gid) == 0;
}

} // namespace

QString writeRefusedMessage(const QString& path)
{
    const QByteArray file = QFile::encodeName(path);
    struct stat st {};
    if (::stat(file.constData(), &st) != 0 || st.st_uid != ::geteuid()
        || ::faccessat(AT_FDCWD, file.constData(), W_OK, AT_EACCESS) == 0 || errno != EACCES)
        return {};
    return QStringLiteral("Jums nav tiesību rakstīt šīs datu bāzes failā, tāpēc datu bāzi nevar atvērt !!!\n%1\n"
                          "Datu bāzu dzinējs datu bāzi atver tikai rakstīšanai. Fails ir jūsu: rakstīt tajā sev "
                          "atļaujiet ar\n  chmod u+w %1")
        .arg(path);
}

std::unique_ptr<kv::settings::WorkFolder> workElsewhere(const kv::settings::WorkFolder& beside)
{
    if (beside.keepsModes())
        return nullptr;
    const kv::settings::Checked<QString> temporary = kv::settings::privateTempFolder();
    if (!temporary)
        throw Refused(kv::settings::refusalMessage(temporary.refusal()));
    const QString near = QDir(*temporary).filePath(QFileInfo(beside.file()).fileName());
    kv::settings::removeLeftWorkFolders(near); // left by a program cut off
    auto work = std::make_unique<kv::settings::WorkFolder>(near);
    if (!work->isOpen())
        throw DbError(QStringLiteral("Mapē %1 neizdevās izveidot darba mapi datu bāzei: %2")
                          .arg(*temporary, kv::settings::systemWords(work->errorCode())));
    return work;
}

void copyIntoWork(const QString& from, const QString& to, const QString& database)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        fail(QStringLiteral("Datu bāzes failu neizdevās atvērt"), from);
    QString text;
    const int out = copyIntoNew(in, to, text);
    ::close(in);
    if (out < 0)
        throw DbError(QStringLiteral("Datu bāzi neizdevās nokopēt (%1): %2").arg(database, text));
    ::close(out);
}

DatabaseFileCopy::DatabaseFileCopy(const QString& path, std::optional<kv::settings::FileIdentity> of)
{
    // the file the name leads to, by a path nobody else can change
    bool there = false;
    m_path = walkedDatabaseFile(path, &there);
    if (!there)
        throw DbError(QStringLiteral("Datu bāzes fails nav atrasts: %1").arg(path));
    const QByteArray file = QFile::encodeName(m_path);
    m_lock = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
    if (m_lock < 0)
        fail(QStringLiteral("Datu bāzes failu neizdevās atvērt"), m_path);
    // the lock the embedded engine takes on the file it opens
    if (::flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        closeQuietly(m_lock);
        m_lock = -1;
        if (busy)
            throw DbError(QStringLiteral("Datu bāzi šobrīd izmanto cita programma: %1").arg(m_path), {isc_already_opened});
        fail(QStringLiteral("Datu bāzes failu neizdevās aizslēgt"), m_path);
    }
    struct stat st {};
    if (::fstat(m_lock, &st) != 0) {
        closeQuietly(m_lock);
        fail(QStringLiteral("Datu bāzes failu neizdevās nolasīt"), m_path);
    }
    if (of && *of != kv::settings::FileIdentity{quint64(st.st_dev), quint64(st.st_ino)}) {
        closeQuietly(m_lock);
        throw Refused(kv::settings::refusalMessage(kv::settings::replacedFileRefusal(path)));
    }

    // an upgrade puts a new file in the file's place: where the user may
    // not, told before anything is copied or changed
    if (!mayReplace(QFileInfo(m_path).path())) {
        closeQuietly(m_lock);
        cannotReplace(m_path);
    }

    removeLeftWork(path); // left by a process killed half-way
    m_work = std::make_unique<kv::settings::WorkFolder>(m_path);
    if (!m_work->isOpen()) {
        errno = m_work->errorCode();
        // a folder this user may not write in; a mode the disk refuses (EPERM) is no such thing
        const bool refused = errno == EACCES;
        const QString text = systemText();
        closeQuietly(m_lock);
        if (refused)
            cannotReplace(m_path);
        throw DbError(QStringLiteral("Datu bāzes kopiju neizdevās izveidot (%1): %2")
                          .arg(QFileInfo(m_path).absolutePath(), text));
    }
    // Where the file system keeps no modes (a FAT stick), the engine
    // upgrades a copy in the private temporary folder, which comes beside
    // the file once the upgrade is in.
    try {
        m_elsewhere = workElsewhere(*m_work);
    } catch (const DbError&) {
        closeQuietly(m_lock);
        throw;
    }
    m_copy = m_elsewhere ? m_elsewhere->file() : m_work->file();
    const int out =
        ::open(QFile::encodeName(m_copy).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        const QString text = systemText();
        closeQuietly(m_lock);
        throw DbError(QStringLiteral("Datu bāzes kopiju neizdevās izveidot (%1): %2").arg(m_copy, text));
    }
    // The copy becomes the database, the user's as the file is, with its
    // group where the user may give it that group; else no group keeps any
    // right on it (another group would get them). One made elsewhere gets
    // it once it comes beside the file.
    if (!m_elsewhere)
        m_groupKept = keepGroup(out, st);
    const bool ok = copyBytes(m_lock, out) && ::fsync(out) == 0;
    const QString what = QStringLiteral("Datu bāzi neizdevās nokopēt");
    struct stat made {};
    if (ok && ::fstat(out, &made) == 0)
        m_copyFile = {quint64(made.st_dev), quint64(made.st_ino)};
    const QString text = systemText();
    ::close(out);
    if (!ok) {
        closeQuietly(m_lock);
        throw DbError(QStringLiteral("%1 (%2): %3").arg(what, m_copy, text));
    }
}

DatabaseFileCopy::~DatabaseFileCopy()
{
    m_work.reset(); // with the copy, unless it took the file's place
    m_elsewhere.reset();
    closeQuietly(m_lock);
}

void DatabaseFileCopy::replaceOriginal()
{
    struct stat st {};
    if (::fstat(m_lock, &st) != 0)
        fail(QStringLiteral("Datu bāzes failu neizdevās nolasīt"), m_path);
    int fd = -1;
    if (m_elsewhere) {
        // the upgraded copy brought beside the file, with the file's group there
        const int in = ::open(QFile::encodeName(m_copy).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (in < 0)
            fail(QStringLiteral("Datu bāzes kopiju neizdevās atvērt"), m_copy);
        QString text;
        fd = copyIntoNew(in, m_work->file(), text);
        ::close(in);
        if (fd < 0)
            throw DbError(QStringLiteral("Datu bāzi neizdevās nokopēt (%1): %2").arg(m_work->file(), text));
        struct stat made {};
        if (::fstat(fd, &made) != 0) {
            const QString why = systemText();
            ::close(fd);
            throw DbError(QStringLiteral("Datu bāzes kopiju neizdevās nolasīt (%1): %2").arg(m_work->file(), why));
        }
        m_copyFile = {quint64(made.st_dev), quint64(made.st_ino)};
        m_groupKept = keepGroup(fd, st);
    } else {
        fd = ::open(QFile::encodeName(m_copy).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            fail(QStringLiteral("Datu bāzes kopiju neizdevās atvērt"), m_copy);
    }
    // the file's mode, given inside the work folder
    const int failed = kv::settings::giveMode(fd, st.st_mode & (m_groupKept ? 07777 : 07707));
    ::close(fd);
    if (failed != 0)
        throw DbError(QStringLiteral("Datu bāzes kopiju neizdevās saglabāt (%1): %2")
                          .arg(m_copy, kv::settings::systemWords(failed)));
    if (const int placed = m_work->takePlace(kv::settings::WorkFolder::Place::Replace); placed != 0) {
        errno = placed;
        if (refusedByPermissions())
            cannotReplace(m_path);
        fail(QStringLiteral("Datu bāzes kopiju neizdevās novietot"), m_path);
    }
}

QString alreadyThereMessage(const QString& path)
{
    return QStringLiteral("Fails jau ir: %1").arg(path);
}

void removeLeftWork(const QString& database)
{
    if (!isLocalDatabaseFile(database))
        return;
    // creates and upgrades work beside the file the name leads to; where
    // others could change the way there, nothing was made
    const WalkedPath walked = walkPath(database);
    if (!walked.refused)
        kv::settings::removeLeftWorkFolders(walked.file);
}

QString newDatabaseRefusedMessage(const QString& path, int error)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (error == ENOENT || error == ENOTDIR)
        return QStringLiteral("Mapes %1 nav, tāpēc datu bāzi %2 tajā nevar izveidot !!!\n"
                              "Vispirms izveidojiet mapi vai norādiet datu bāzei citu vietu.")
            .arg(folder, QFileInfo(path).fileName());
    return QStringLiteral("Mapē %1 nevar izveidot datu bāzi %2 !!!\n%3")
        .arg(folder, QFileInfo(path).fileName(), QString::fromLocal8Bit(std::strerror(error)));
}

void copyToNewDatabaseFile(const QString& from, const QString& path)
{
    const QString file = walkedDatabaseFile(path);
    removeLeftWork(path); // left by a copy cut off
    kv::settings::WorkFolder work(file);
    if (!work.isOpen())
        throw DbError(newDatabaseRefusedMessage(path, work.errorCode()));
    copyIntoWork(from, work.file(), path);
    if (const int failed = work.takePlace(kv::settings::WorkFolder::Place::New); failed != 0) {
        if (failed == EEXIST)
            throw DbError(alreadyThereMessage(path));
        errno = failed;
        fail(QStringLiteral("Datu bāzi neizdevās novietot"), path);
    }
}

} // namespace kv::db
