#include "platform/db/DatabaseFileCopy.h"

#include "platform/db/DatabasePath.h"
#include "platform/db/FbApi.h"
#include "platform/db/Migrations.h"
#include "platform/settings/Settings.h"
#include "platform/settings/WorkFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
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

bool isMemberOf(uid_t uid, gid_t group)
{
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &pw, buffer, sizeof buffer, &found) != 0 || !found)
        return false;
    const gid_t primary = pw.pw_gid;
    const QByteArray name(pw.pw_name);
    if (primary == group)
        return true;
    int count = 64;
    std::unique_ptr<gid_t[]> groups(new gid_t[size_t(count)]);
    if (::getgrouplist(name.constData(), primary, groups.get(), &count) < 0) {
        groups.reset(new gid_t[size_t(count)]);
        if (::getgrouplist(name.constData(), primary, groups.get(), &count) < 0)
            return false;
    }
    return std::find(groups.get(), groups.get() + count, group) != groups.get() + count;
}

// A database shared through its group (the file another user's, the group
// holding every right its owner has) may be upgraded by any member of the
// group: the upgraded file is then the member's, with the same group and
// mode, and everybody who used it, its former owner among them, still can.
bool groupMayTakeOver(const struct stat& st)
{
    const mode_t owner = (st.st_mode >> 6) & 7;
    const mode_t group = (st.st_mode >> 3) & 7;
    if ((owner & ~group) != 0)
        return false;
    return st.st_uid == 0 || isMemberOf(st.st_uid, st.st_gid);
}

// Said when this user may not put an upgraded copy in the file's place:
// before anything is done, nothing changes. A file of root's is upgraded by
// the administrator, with the command that does it.
[[noreturn]] void onlyOwnerMay(const QString& path, uid_t owner)
{
    if (owner == 0)
        throw Refused(QStringLiteral("Šīs datu bāzes struktūru var atjaunot tikai datora administrators: failu %1 "
                                     "aizstāt drīkst tikai root.\n"
                                     "Lūdziet administratoru to atjaunot ar komandu\n"
                                     "  sudo kolvara --upgrade-database %1\n"
                                     "Nekas nav mainīts.")
                          .arg(path));
    throw Refused(QStringLiteral("Šīs datu bāzes struktūru var atjaunot tikai tās faila īpašnieks (%1) vai "
                                 "administrators: %2").arg(kv::settings::userNameOf(owner), path));
}

// Whether this user may put another file in the place of the file `st` in
// `folder`, as the system decides a rename there: the folder written and
// entered, and where it has the sticky bit, the file or the folder the
// user's own (root may everything).
bool mayReplace(const QString& folder, const struct stat& st)
{
    const uid_t me = ::geteuid();
    if (me == 0)
        return true;
    const QByteArray name = QFile::encodeName(folder);
    struct stat dir {};
    if (::stat(name.constData(), &dir) != 0)
        return true; // told by what tries
    if (::faccessat(AT_FDCWD, name.constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return false;
    return !(dir.st_mode & S_ISVTX) || st.st_uid == me || dir.st_uid == me;
}

bool refusedByPermissions()
{
    return errno == EPERM || errno == EACCES;
}

// Gives the new file `out` the owner and group of the database file `st`
// (a server's database stays its server's), or, for a database shared
// through its group, that group: true when done or so already (on a disk
// whose mount gives every file its owner, a FAT stick, they are the
// file's). False when only the file's owner or the administrator may put it
// in the file's place.
bool takeOwnerOf(int out, const struct stat& st)
{
    struct stat made {};
    if (::fstat(out, &made) == 0 && made.st_uid == st.st_uid && made.st_gid == st.st_gid)
        return true;
    if (::fchown(out, st.st_uid, st.st_gid) == 0)
        return true;
    if (errno != EPERM)
        return false;
    return groupMayTakeOver(st) && (made.st_gid == st.st_gid || ::fchown(out, uid_t(-1), st.st_gid) == 0);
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

} // namespace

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

QString writeRefusedMessage(const QString& path)
{
    const QByteArray file = QFile::encodeName(path);
    struct stat st {};
    if (::stat(file.constData(), &st) != 0 || ::faccessat(AT_FDCWD, file.constData(), W_OK, AT_EACCESS) == 0)
        return {};
    return QStringLiteral("Jums nav tiesību rakstīt šīs datu bāzes failā, tāpēc datu bāzi nevar atvērt !!!\n%1\n"
                          "Tiesības tajā rakstīt var dot tikai faila īpašnieks (%2) vai administrators; ja datu bāzi "
                          "lieto visa grupa, grupai jāļauj tajā rakstīt (chmod g+rw).")
        .arg(path, kv::settings::userNameOf(st.st_uid));
}

void giveGroupAccessOf(const QString& path, const QString& like)
{
    struct stat st {};
    if (!QFileInfo(like).isFile() || ::stat(QFile::encodeName(like).constData(), &st) != 0)
        return;
    const mode_t groupRights = st.st_mode & (S_IRGRP | S_IWGRP);
    if (groupRights == 0)
        return;
    // the file itself, never what a link put in its place points at
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        fail(QStringLiteral("Datu bāzes failu neizdevās atvērt"), path);
    struct stat made {};
    if (::fstat(fd, &made) != 0 || (made.st_gid != st.st_gid && ::fchown(fd, uid_t(-1), st.st_gid) != 0)) {
        const QString text = systemText();
        ::close(fd);
        throw DbError(QStringLiteral("Datu bāzei %1 neizdevās dot grupu %2, kas lieto %3: %4")
                          .arg(path, kv::settings::groupNameOf(st.st_gid), like, text));
    }
    const int failed = kv::settings::giveMode(fd, S_IRUSR | S_IWUSR | groupRights);
    ::close(fd);
    if (failed != 0)
        throw DbError(QStringLiteral("Datu bāzei neizdevās dot grupas tiesības (%1): %2")
                          .arg(path, kv::settings::systemWords(failed)));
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

    // only root may put another file in the place of root's file in a
    // folder whose sticky bit keeps each user to the user's own: told
    // before anything is copied or changed
    if (!mayReplace(QFileInfo(m_path).path(), st)) {
        closeQuietly(m_lock);
        onlyOwnerMay(m_path, st.st_uid);
    }

    removeLeftWork(path); // left by a process killed half-way
    m_work = std::make_unique<kv::settings::WorkFolder>(m_path);
    if (!m_work->isOpen()) {
        errno = m_work->errorCode();
        const bool refused = errno == EACCES;
        const QString text = systemText();
        closeQuietly(m_lock);
        if (refused) // a folder this user may not write in
            onlyOwnerMay(m_path, st.st_uid);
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
    // The copy becomes the database: the same owner and group, or, for a
    // database shared through its group, the same group; else nothing is
    // done at all. One made elsewhere is the user's until it comes beside
    // the file.
    if (!m_elsewhere && !takeOwnerOf(out, st)) {
        const bool refused = refusedByPermissions();
        const QString text = systemText();
        ::close(out);
        closeQuietly(m_lock);
        if (refused)
            onlyOwnerMay(m_path, st.st_uid);
        throw DbError(QStringLiteral("Datu bāzes kopijai neizdevās dot faila īpašnieku (%1): %2").arg(m_copy, text));
    }
    const bool ok = copyBytes(m_lock, out) && ::fsync(out) == 0;
    struct stat made {};
    if (ok && ::fstat(out, &made) == 0)
        m_copyFile = {quint64(made.st_dev), quint64(made.st_ino)};
    const QString text = systemText();
    ::close(out);
    if (!ok) {
        closeQuietly(m_lock);
        throw DbError(QStringLiteral("Datu bāzi neizdevās nokopēt (%1): %2").arg(m_copy, text));
    }
}

DatabaseFileCopy::~DatabaseFileCopy()
{
    m_elsewhere.reset();
    m_work.reset(); // with the copy, unless it took the file's place
    closeQuietly(m_lock);
}

void DatabaseFileCopy::replaceOriginal()
{
    struct stat st {};
    if (::fstat(m_lock, &st) != 0)
        fail(QStringLiteral("Datu bāzes failu neizdevās nolasīt"), m_path);
    int fd = -1;
    if (m_elsewhere) {
        // the upgraded copy brought beside the file, the file's own there
        const int in = ::open(QFile::encodeName(m_copy).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (in < 0)
            fail(QStringLiteral("Datu bāzes kopiju neizdevās atvērt"), m_copy);
        QString text;
        fd = copyIntoNew(in, m_work->file(), text);
        ::close(in);
        if (fd < 0)
            throw DbError(QStringLiteral("Datu bāzi neizdevās nokopēt (%1): %2").arg(m_work->file(), text));
        struct stat made {};
        if (!takeOwnerOf(fd, st) || ::fstat(fd, &made) != 0) {
            const bool refused = refusedByPermissions();
            const QString why = systemText();
            ::close(fd);
            if (refused)
                onlyOwnerMay(m_path, st.st_uid);
            throw DbError(QStringLiteral("Datu bāzes kopijai neizdevās dot faila īpašnieku (%1): %2")
                              .arg(m_work->file(), why));
        }
        m_copyFile = {quint64(made.st_dev), quint64(made.st_ino)};
    } else {
        fd = ::open(QFile::encodeName(m_copy).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            fail(QStringLiteral("Datu bāzes kopiju neizdevās atvērt"), m_copy);
    }
    // the group's rights as the file had them, given inside the work folder
    const int failed = kv::settings::giveMode(fd, st.st_mode & 07777);
    ::close(fd);
    if (failed != 0)
        throw DbError(QStringLiteral("Datu bāzes kopiju neizdevās saglabāt (%1): %2")
                          .arg(m_copy, kv::settings::systemWords(failed)));
    if (const int placed = m_work->takePlace(kv::settings::WorkFolder::Place::Replace); placed != 0) {
        errno = placed;
        if (refusedByPermissions()) // a folder whose sticky bit keeps others' files
            onlyOwnerMay(m_path, st.st_uid);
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
