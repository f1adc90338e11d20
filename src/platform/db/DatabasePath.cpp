#include "platform/db/DatabasePath.h"

#include "platform/db/DbError.h"
#include "platform/settings/Settings.h"

#include <QByteArrayList>
#include <QFile>
#include <QFileInfo>

#include <QtEndian>

#include <cerrno>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace kv::db {

namespace {

// As many links as the system follows in one name (MAXSYMLINKS).
constexpr int kMaxLinks = 40;

bool trusted(uid_t owner)
{
    return owner == 0 || owner == ::geteuid();
}

// The account of `uid`: its name and primary group; nothing without one.
std::optional<std::pair<QByteArray, gid_t>> accountOf(uid_t uid)
{
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(4096);
    int failed = 0;
    while ((failed = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (failed != 0 || !found)
        return std::nullopt;
    return std::pair{QByteArray(found->pw_name), found->pw_gid};
}

// Whether the group `gid` holds nobody but `owner` (a user-private group):
// it is there, no other account has it as its primary group, its listed
// members are none or the owner alone, and the owner is in it one way or
// the other. A group with nobody in it is no one's.
bool heldByOwnerAlone(gid_t gid, uid_t owner)
{
    const auto account = accountOf(owner);
    if (!account)
        return false;
    struct group entry {};
    struct group* found = nullptr;
    std::vector<char> buffer(16384);
    int failed = 0;
    while ((failed = ::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (failed != 0 || !found)
        return false;
    bool listed = false;
    for (char** member = found->gr_mem; member && *member; ++member) {
        if (account->first != *member)
            return false;
        listed = true;
    }
    // every account's primary group: the system's list of them is one, read
    // by one caller at a time
    static std::mutex accounts;
    const std::lock_guard<std::mutex> lock(accounts);
    bool another = false;
    ::setpwent();
    struct passwd pw {};
    struct passwd* next = nullptr;
    std::vector<char> line(4096);
    for (;;) {
        const int read = ::getpwent_r(&pw, line.data(), line.size(), &next);
        if (read == ERANGE) {
            line.resize(line.size() * 2);
            continue;
        }
        if (read != 0 || !next)
            break;
        if (next->pw_gid == gid && next->pw_uid != owner) {
            another = true;
            break;
        }
    }
    ::endpwent();
    return !another && (listed || account->second == gid);
}

// The entries of a POSIX access ACL as the system keeps them (the
// "system.posix_acl_access" attribute, little-endian).
struct AclEntry {
    quint16 tag;
    quint16 perm;
    quint32 id;
};
constexpr quint16 kAclUser = 0x02, kAclGroupObj = 0x04, kAclGroup = 0x08, kAclMask = 0x10, kAclOther = 0x20;
constexpr quint16 kAclWrite = 2;

// The ACL of `path` (not followed when a link): nothing when it has none
// beyond its mode; false when it could not be read.
bool readAcl(const QByteArray& path, std::vector<AclEntry>& entries)
{
    entries.clear();
    std::vector<char> value(256);
    ssize_t n = 0;
    for (;;) {
        n = ::lgetxattr(path.constData(), "system.posix_acl_access", value.data(), value.size());
        if (n >= 0)
            break;
        if (errno == ENODATA || errno == ENOTSUP)
            return true;
        if (errno != ERANGE)
            return false;
        value.resize(value.size() * 4);
    }
    if (n < 4 || (n - 4) % 8 != 0 || qFromLittleEndian<quint32>(value.data()) != 2)
        return false;
    for (ssize_t at = 4; at < n; at += 8)
        entries.push_back({qFromLittleEndian<quint16>(value.data() + at), qFromLittleEndian<quint16>(value.data() + at + 2),
                           qFromLittleEndian<quint32>(value.data() + at + 4)});
    return true;
}

// Who besides its owner may write what `st` tells of `path`. Without an
// ACL the mode says it; with one, the users and groups it names besides
// the owning group, as far as its mask lets them (the group's bits of the
// mode show the mask). An ACL that cannot be read leaves the group's bits
// as they are, for its members and whoever else it names.
Writers writersOf(const QByteArray& path, const struct stat& st)
{
    Writers w;
    if (S_ISLNK(st.st_mode))
        return w; // a link's own mode means nothing
    w.everyone = (st.st_mode & S_IWOTH) != 0;
    const auto byGroup = [&st](gid_t gid) { return !heldByOwnerAlone(gid, st.st_uid); };
    std::vector<AclEntry> acl;
    if (!readAcl(path, acl)) {
        if (st.st_mode & S_IWGRP)
            w.group = kv::settings::groupNameOf(st.st_gid);
        return w;
    }
    if (acl.empty()) {
        if ((st.st_mode & S_IWGRP) && byGroup(st.st_gid))
            w.group = kv::settings::groupNameOf(st.st_gid);
        return w;
    }
    quint16 mask = 7;
    for (const AclEntry& e : acl)
        if (e.tag == kAclMask)
            mask = e.perm;
    for (const AclEntry& e : acl) {
        const bool writes = (e.perm & mask & kAclWrite) != 0;
        if (e.tag == kAclOther)
            w.everyone = (e.perm & kAclWrite) != 0;
        else if (!writes)
            continue;
        else if (e.tag == kAclGroupObj && byGroup(st.st_gid))
            w.group = kv::settings::groupNameOf(st.st_gid);
        else if (e.tag == kAclUser && uid_t(e.id) != st.st_uid)
            w.aclUsers << kv::settings::userNameOf(uid_t(e.id));
        else if (e.tag == kAclGroup && byGroup(gid_t(e.id)))
            w.aclGroups << kv::settings::groupNameOf(gid_t(e.id));
    }
    return w;
}

QByteArray joined(const std::vector<QByteArray>& parts)
{
    QByteArray out;
    for (const QByteArray& part : parts)
        out += '/' + part;
    return out.isEmpty() ? QByteArray("/") : out;
}

// Puts the parts of `path` in front of what is still to be followed.
void putInFront(std::deque<QByteArray>& todo, const QByteArray& path)
{
    const QByteArrayList parts = path.split('/');
    for (auto it = parts.crbegin(); it != parts.crend(); ++it)
        if (!it->isEmpty() && *it != ".")
            todo.push_front(*it);
}

// A folder reached: what it is, and whether others may write in it.
struct Folder {
    struct stat st {};
    Writers writers;
};

// Why the folder `f` at `place` lets others change what is in it.
std::optional<PathRefusal> judgeFolder(const QString& place, const Folder& f)
{
    const bool own = f.st.st_uid == ::geteuid();
    if (f.writers.any() && !(f.st.st_mode & S_ISVTX))
        return PathRefusal{place, PathRefusal::Reason::OthersMayWrite, {}, {}, f.writers, {}, own};
    if (!trusted(f.st.st_uid))
        return PathRefusal{place, PathRefusal::Reason::OthersFolder, kv::settings::userNameOf(f.st.st_uid), {}, {}, {}, false};
    return std::nullopt;
}

// Why the file `st` at `place` is not the user's alone.
std::optional<PathRefusal> judgeFile(const QString& place, const QByteArray& at, const struct stat& st)
{
    const Writers writers = writersOf(at, st);
    if (st.st_uid != ::geteuid())
        return PathRefusal{place, PathRefusal::Reason::OthersFile, kv::settings::userNameOf(st.st_uid), {}, writers, {}, false};
    if (writers.any())
        return PathRefusal{place, PathRefusal::Reason::FileOpenToOthers, {}, {}, writers, {}, true};
    return std::nullopt;
}

// "A, B un C".
QString listed(const QStringList& items)
{
    if (items.size() < 2)
        return items.join(QString());
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" un ") + items.last();
}

// Who `w` lets write, besides the owner: "grupas G dalībnieki un lietotājs U (to atļauj ACL)".
QString othersWho(const Writers& w)
{
    if (w.everyone)
        return QStringLiteral("visi datora lietotāji");
    QStringList who;
    if (!w.group.isEmpty())
        who << QStringLiteral("grupas %1 dalībnieki").arg(w.group);
    if (w.aclUsers.size() == 1)
        who << QStringLiteral("lietotājs %1").arg(w.aclUsers.first());
    else if (!w.aclUsers.isEmpty())
        who << QStringLiteral("lietotāji %1").arg(w.aclUsers.join(QStringLiteral(", ")));
    for (const QString& g : w.aclGroups)
        who << QStringLiteral("grupas %1 dalībnieki").arg(g);
    QString text = listed(who);
    if (!w.aclUsers.isEmpty() || !w.aclGroups.isEmpty())
        text += QStringLiteral(" (to atļauj ACL)");
    return text;
}

// What closes the user's own `place` to the others `w` names, taking
// nothing from anybody else.
QString closing(const QString& place, const Writers& w)
{
    QString lines = QStringLiteral("Palīdz, ja citiem tajā rakstīt neļaujat:\n");
    if (w.everyone || !w.group.isEmpty())
        lines += QStringLiteral("  chmod go-w %1\n").arg(place);
    for (const QString& user : w.aclUsers)
        lines += QStringLiteral("  setfacl -x u:%1 %2\n").arg(user, place);
    for (const QString& group : w.aclGroups)
        lines += QStringLiteral("  setfacl -x g:%1 %2\n").arg(group, place);
    return lines;
}

} // namespace

WalkedPath walkPath(const QString& path)
{
    WalkedPath out;
    const auto refuse = [&out](PathRefusal refusal) {
        out.refused = std::move(refusal);
        return out;
    };
    std::deque<QByteArray> todo;
    const QByteArray given = QFile::encodeName(path);
    putInFront(todo, given);
    if (!given.startsWith('/')) {
        std::unique_ptr<char, decltype(&std::free)> here(::getcwd(nullptr, 0), &std::free);
        if (!here)
            return refuse({QStringLiteral("."), PathRefusal::Reason::NotLooked, {}, {}, {}, kv::settings::systemWords(errno)});
        putInFront(todo, QByteArray(here.get()));
    }
    // the folders reached so far, from "/", and what each is
    std::vector<QByteArray> names;
    std::vector<Folder> folders(1);
    if (::lstat("/", &folders[0].st) != 0)
        return refuse({QStringLiteral("/"), PathRefusal::Reason::NotLooked, {}, {}, {}, kv::settings::systemWords(errno)});
    folders[0].writers = writersOf("/", folders[0].st);
    if (auto refused = judgeFolder(QStringLiteral("/"), folders[0]))
        return refuse(std::move(*refused));
    // the name leads nowhere from `at` on: what is left of it is where it would be
    const auto notThere = [&out, &todo](const QByteArray& at) {
        QByteArray rest = at;
        for (const QByteArray& part : todo)
            rest += '/' + part;
        out.file = QFile::decodeName(rest);
        return out;
    };
    int links = 0;
    while (!todo.empty()) {
        const QByteArray name = todo.front();
        todo.pop_front();
        if (name == "..") {
            if (!names.empty()) {
                names.pop_back();
                folders.pop_back();
            }
            continue;
        }
        names.push_back(name);
        const QByteArray at = joined(names);
        const QString place = QFile::decodeName(at);
        struct stat st {};
        if (::lstat(at.constData(), &st) != 0) {
            const int failed = errno;
            if (failed != ENOENT && failed != ENOTDIR)
                return refuse({place, PathRefusal::Reason::NotLooked, {}, {}, {}, kv::settings::systemWords(failed)});
            return notThere(at);
        }
        // in a folder others may write in (it has the sticky bit, or it was
        // refused above), only what the user or root owns stays as it is;
        // who else may write it is told of a file, whose contents are theirs
        // too
        if (folders.back().writers.any() && !trusted(st.st_uid))
            return refuse({place, PathRefusal::Reason::OthersEntry, kv::settings::userNameOf(st.st_uid),
                           QFile::decodeName(joined(std::vector<QByteArray>(names.begin(), names.end() - 1))),
                           S_ISREG(st.st_mode) ? writersOf(at, st) : Writers{}, {}, false, S_ISREG(st.st_mode)});
        if (S_ISLNK(st.st_mode)) {
            if (++links > kMaxLinks)
                return refuse({place, PathRefusal::Reason::TooManyLinks, {}, {}, {}, kv::settings::systemWords(ELOOP)});
            std::vector<char> target(size_t(st.st_size > 0 ? st.st_size : 4095) + 1);
            const ssize_t n = ::readlink(at.constData(), target.data(), target.size());
            if (n < 0 || size_t(n) >= target.size())
                return refuse({place, PathRefusal::Reason::NotLooked, {}, {}, {}, kv::settings::systemWords(n < 0 ? errno : ENAMETOOLONG)});
            const QByteArray to(target.data(), n);
            if (to.isEmpty()) // as the system takes it
                return notThere(at);
            names.pop_back();
            if (to.startsWith('/')) {
                names.clear();
                folders.resize(1);
            }
            putInFront(todo, to);
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            const Folder reached{st, writersOf(at, st)};
            if (auto refused = judgeFolder(place, reached))
                return refuse(std::move(*refused));
            folders.push_back(reached);
            continue;
        }
        if (!todo.empty()) // a file where a folder should be
            return notThere(at);
        // what the file holds runs as whoever opens it
        if (auto refused = judgeFile(place, at, st))
            return refuse(std::move(*refused));
        out.file = place;
        out.exists = true;
        return out;
    }
    out.file = QFile::decodeName(joined(names));
    out.exists = true;
    return out;
}

QString pathRefusalMessage(const QString& database, const PathRefusal& refusal, Holds holds)
{
    using Reason = PathRefusal::Reason;
    const QString headline = QStringLiteral("Kolvara neatver datu bāzi %1 !!!").arg(database);
    // the file itself at fault (another user's plain file under the name too)
    const bool theFile = refusal.reason == Reason::OthersFile || refusal.reason == Reason::FileOpenToOthers
        || (refusal.reason == Reason::OthersEntry && refusal.plainFile);
    QString why;
    switch (refusal.reason) {
    case Reason::OthersMayWrite: {
        // one user an ACL names is told as one, the rest as the many they are
        const Writers& w = refusal.writers;
        const bool one = !w.everyone && w.group.isEmpty() && w.aclGroups.isEmpty() && w.aclUsers.size() == 1;
        why = QStringLiteral("Mapē %1 drīkst rakstīt %2, un tai nav t bita (sticky): %3 tajā var pārdēvēt failus un to "
                             "vietā ielikt citus.")
                  .arg(refusal.place, w.everyone ? othersWho(w) : QStringLiteral("arī ") + othersWho(w),
                       one ? QStringLiteral("tas") : QStringLiteral("katrs no viņiem"));
        break;
    }
    case Reason::OthersFolder:
        why = QStringLiteral("Mape %1 pieder lietotājam %2: tas tajā var pārdēvēt failus un to vietā ielikt citus.")
                  .arg(refusal.place, refusal.owner);
        break;
    case Reason::OthersEntry:
        why = QStringLiteral("%1 pieder lietotājam %2, un mapē %3 drīkst rakstīt arī citi: %2 to var pārdēvēt un tā "
                             "vietā ielikt citu failu vai saiti.")
                  .arg(refusal.place, refusal.owner, refusal.folder);
        break;
    case Reason::OthersFile:
        why = QStringLiteral("Datu bāzes fails %1 pieder lietotājam %2: tajā drīkst rakstīt %2").arg(refusal.place, refusal.owner);
        if (refusal.writers.everyone)
            why += QStringLiteral(" un visi citi datora lietotāji");
        else if (refusal.writers.any())
            why += QStringLiteral(" un ") + othersWho(refusal.writers);
        why += u'.';
        break;
    case Reason::FileOpenToOthers:
        why = QStringLiteral("Datu bāzes failā %1 drīkst rakstīt %2.")
                  .arg(refusal.place,
                       refusal.writers.everyone ? othersWho(refusal.writers) : QStringLiteral("arī ") + othersWho(refusal.writers));
        break;
    case Reason::TooManyLinks:
        return headline + u'\n'
            + QStringLiteral("Ceļā uz to ir saišu cilpa vai vairāk nekā %1 saišu (%2).\n").arg(kMaxLinks).arg(refusal.place)
            + QStringLiteral("Norādiet datu bāzi ar tās faila īsto ceļu.");
    case Reason::NotLooked:
        return headline + u'\n'
            + QStringLiteral("Ceļu uz to nevar pārbaudīt: %1 (%2).\n").arg(refusal.place, refusal.systemReason)
            + QStringLiteral("Novērsiet to (vajadzības gadījumā ar datora administratora palīdzību) un mēģiniet vēlreiz.");
    }
    const QString matters = theFile
        ? QStringLiteral("Tas, kas glabājas datu bāzē (trigeri, procedūras), darbojas tajā Kolvarā, kas datu bāzi atver, "
                         "ar tās lietotāja tiesībām, un var piekļūt arī citām šī lietotāja datu bāzēm. Tāpēc lokālu datu "
                         "bāzi atver tikai tad, ja tās fails pieder jums un neviens cits tajā rakstīt nedrīkst.\n")
        : QStringLiteral("Datu bāzu dzinējs atver datu bāzes failu pēc tā nosaukuma divreiz; ja kāds starplaikā tā vietā "
                         "ieliek citu failu, dzinējs ieraksta šīs datu bāzes galveni tajā un to sabojā, un tas, kas "
                         "glabājas citā failā, darbojas ar jūsu tiesībām. Tāpēc lokālu datu bāzi atver tikai tad, ja katra "
                         "mape ceļā uz to pieder jums vai root un citi tajā rakstīt nedrīkst, izņemot mapi ar t bitu, "
                         "kurā ceļa nākamā daļa pieder jums vai root.\n");
    // What helps changes only the place at fault, and only when it is the
    // user's own: closing it to others takes nothing from anybody. Another
    // user's folder or file is left as it is, the database moved away.
    QString help;
    // what the program alone makes is made anew without what anybody else
    // put into the file: closing it would keep that
    const bool fileJudged = refusal.reason == Reason::FileOpenToOthers || refusal.reason == Reason::OthersFile;
    if (holds == Holds::OnlyWhatTheProgramMakes && fileJudged) {
        help = QStringLiteral("Tajā ir tikai tas, ko tajā ieliek programma, tāpēc palīdz, ja to izdzēšat; programma "
                              "izveidos jaunu, kurā rakstīt varēsiet tikai jūs:\n  rm %1\n")
                   .arg(refusal.place);
    } else if (refusal.own) {
        // closing a file keeps what others may have written into it
        // meanwhile: told before the command that would let it run
        if (refusal.reason == Reason::FileOpenToOthers)
            help = QStringLiteral("Ja citi tajā jau ir rakstījuši, tas, ko viņi tajā ielikuši, tur paliek: atveriet to "
                                  "tikai tad, ja zināt, ka tā nav noticis, vai lietojiet tās kopiju no laika, kad tajā "
                                  "rakstīt varējāt tikai jūs.\n");
        help += closing(refusal.place, refusal.writers);
    } else if (theFile) {
        help = QStringLiteral("Kolvara atver tikai jūsu pašu datu bāzes failu. Ja šī datu bāze ir jūsu, lai tās "
                              "īpašnieks (%1) vai datora administrators to novieto jūsu mapē kā jūsu failu.\n")
                   .arg(refusal.owner);
        // moved, the file keeps what its owner and its other writers put
        // into it, which then runs as the user: only root's that nobody
        // else may write holds nothing but what root put there
        const bool othersWrote = refusal.writers.any();
        if (refusal.owner != kv::settings::userNameOf(0) || othersWrote)
            help += QStringLiteral("Tas, ko tajā ielicis tās īpašnieks (%1)%2, tur paliek arī jūsu mapē: pieņemiet to kā "
                                   "savu tikai tad, ja zināt, ka tā nav noticis.\n")
                        .arg(refusal.owner, othersWrote ? QStringLiteral(" vai kāds cits, kas tajā drīkst rakstīt") : QString());
    } else {
        help = QStringLiteral("Pārvietojiet datu bāzi uz savu mapi, kuras ceļā %1 nav (piemēram, savā mājas mapē).\n")
                   .arg(refusal.place);
    }
    const QString server = QStringLiteral(
        "Datu bāzi, ko lieto vairāki lietotāji, glabā Firebird datu bāzu serverī, ko sagatavo scripts/server-setup (der "
        "arī serveris šajā pašā datorā, localhost:): tajā datu bāzu dzinējs strādā kā savs lietotājs, un katram "
        "lietotājam ir tikai darbstacijas loma.");
    return headline + u'\n' + why + u'\n' + matters + help + server;
}

QString walkedDatabaseFile(const QString& database, bool* exists, Holds holds)
{
    const WalkedPath walked = walkPath(database);
    if (walked.refused) {
        // a file another user left in the program's own folders is named as
        // every file of the program's there is
        const PathRefusal::Reason why = walked.refused->reason;
        if (why == PathRefusal::Reason::OthersFile || why == PathRefusal::Reason::FileOpenToOthers)
            if (const auto own = kv::settings::checkOwnDatabase(database))
                throw Refused(kv::settings::refusalMessage(*own));
        throw Refused(pathRefusalMessage(database, *walked.refused, holds));
    }
    if (exists)
        *exists = walked.exists;
    return walked.file;
}

QString onlyUsersFolderOf(const QString& database)
{
    const WalkedPath walked = walkPath(database);
    if (walked.refused || !walked.exists)
        return {};
    const QString folder = QFileInfo(walked.file).path();
    const QByteArray at = QFile::encodeName(folder);
    struct stat st {};
    if (::lstat(at.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || writersOf(at, st).any())
        return {};
    return folder;
}

} // namespace kv::db
