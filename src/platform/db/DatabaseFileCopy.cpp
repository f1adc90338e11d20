#include "platform/db/DatabaseFileCopy.h"

#include "platform/db/DatabasePath.h"
#include "platform/db/FbApi.h"
#include "platform/db/Migrations.h"
#include "platform/settings/Settings.h"
#include "platform/settings/WorkFolder.h"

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

} // namespace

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
    if (::fchown(fd, uid_t(-1), st.st_gid) != 0) {
        const QString text = systemText();
        ::close(fd);
        throw DbError(QStringLiteral("Datu bāzei %1 neizdevās dot grupu %2, kas lieto %3: %4")
                          .arg(path, kv::settings::groupNameOf(st.st_gid), like, text));
    }
    const bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR | groupRights) == 0;
    const QString text = systemText();
    ::close(fd);
    if (!ok)
        throw DbError(QStringLiteral("Datu bāzei neizdevās dot grupas tiesības (%1): %2").arg(path, text));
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
        const bool refused = refusedByPermissions();
        const QString text = systemText();
        closeQuietly(m_lock);
        if (refused) // a folder this user may not write in
            onlyOwnerMay(m_path, st.st_uid);
        throw DbError(QStringLiteral("Datu bāzes kopiju neizdevās izveidot (%1): %2")
                          .arg(QFileInfo(m_path).absolutePath(), text));
    }
    m_copy = m_work->file();
    const int out =
        ::open(QFile::encodeName(m_copy).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        const QString text = systemText();
        closeQuietly(m_lock);
        throw DbError(QStringLiteral("Datu bāzes kopiju neizdevās izveidot (%1): %2").arg(m_copy, text));
    }
    // The copy becomes the database: the same owner and group (a server's
    // database stays its server's), or, for a database shared through its
    // group, the same group; else nothing is done at all.
    bool ok = (st.st_uid == ::geteuid() && st.st_gid == ::getegid()) || ::fchown(out, st.st_uid, st.st_gid) == 0;
    if (!ok && errno == EPERM) {
        if (!groupMayTakeOver(st) || ::fchown(out, uid_t(-1), st.st_gid) != 0) {
            ::close(out);
            closeQuietly(m_lock);
            onlyOwnerMay(m_path, st.st_uid);
        }
        ok = true;
    }
    QString what = QStringLiteral("Datu bāzes kopijai neizdevās dot faila īpašnieku");
    if (ok) {
        ok = copyBytes(m_lock, out) && ::fsync(out) == 0;
        what = QStringLiteral("Datu bāzi neizdevās nokopēt");
    }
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
    closeQuietly(m_lock);
}

void DatabaseFileCopy::replaceOriginal()
{
    struct stat st {};
    if (::fstat(m_lock, &st) != 0)
        fail(QStringLiteral("Datu bāzes failu neizdevās nolasīt"), m_path);
    // the group's rights as the file had them, given inside the work folder
    const int fd = ::open(QFile::encodeName(m_copy).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        fail(QStringLiteral("Datu bāzes kopiju neizdevās atvērt"), m_copy);
    const bool ok = ::fchmod(fd, st.st_mode & 07777) == 0;
    const QString text = systemText();
    ::close(fd);
    if (!ok)
        throw DbError(QStringLiteral("Datu bāzes kopiju neizdevās saglabāt (%1): %2").arg(m_copy, text));
    if (const int failed = m_work->takePlace(kv::settings::WorkFolder::Place::Replace); failed != 0) {
        errno = failed;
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
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        fail(QStringLiteral("Datu bāzes failu neizdevās atvērt"), from);
    removeLeftWork(path); // left by a copy cut off
    kv::settings::WorkFolder work(file);
    if (!work.isOpen()) {
        ::close(in);
        throw DbError(newDatabaseRefusedMessage(path, work.errorCode()));
    }
    const int out = ::open(QFile::encodeName(work.file()).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           0600);
    const bool copied = out >= 0 && copyBytes(in, out);
    const QString text = systemText();
    closeQuietly(out);
    ::close(in);
    if (!copied)
        throw DbError(QStringLiteral("Datu bāzi neizdevās nokopēt (%1): %2").arg(path, text));
    if (const int failed = work.takePlace(kv::settings::WorkFolder::Place::New); failed != 0) {
        if (failed == EEXIST)
            throw DbError(alreadyThereMessage(path));
        errno = failed;
        fail(QStringLiteral("Datu bāzi neizdevās novietot"), path);
    }
}

} // namespace kv::db
