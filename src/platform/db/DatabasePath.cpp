#include "platform/db/DatabasePath.h"

#include "platform/db/DbError.h"
#include "platform/settings/Settings.h"

#include <QByteArrayList>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <deque>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace kv::db {

namespace {

// As many links as the system follows in one name (MAXSYMLINKS).
constexpr int kMaxLinks = 40;

// Whether others than the owner may write in it: the group's bits show
// the mask of an ACL, so a user or group an ACL lets write shows there too.
bool othersMayWrite(const struct stat& st)
{
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

bool trusted(uid_t owner)
{
    return owner == 0 || owner == ::geteuid();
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

// Why the folder `st` at `place` lets others change what is in it.
std::optional<PathRefusal> judgeFolder(const QString& place, const struct stat& st)
{
    if (othersMayWrite(st) && !(st.st_mode & S_ISVTX)) {
        PathRefusal r{place, PathRefusal::Reason::OthersMayWrite, {}, {}, {}, {}};
        if (!(st.st_mode & S_IWOTH))
            r.group = kv::settings::groupNameOf(st.st_gid);
        return r;
    }
    if (!trusted(st.st_uid))
        return PathRefusal{place, PathRefusal::Reason::OthersFolder, kv::settings::userNameOf(st.st_uid), {}, {}, {}};
    return std::nullopt;
}

// Whether the place a refusal names is the database's own folder or the
// database itself (not a folder higher up, nor a link on the way): compared
// as the system names them, so a folder written through a link matches.
bool atDatabase(const QString& database, const QString& folder, const PathRefusal& refusal)
{
    const auto same = [](const QString& a, const QString& b, bool followLast) {
        struct stat x {}, y {};
        const auto look = followLast ? ::stat : ::lstat;
        return look(QFile::encodeName(a).constData(), &x) == 0 && look(QFile::encodeName(b).constData(), &y) == 0
            && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
    };
    if (refusal.reason != PathRefusal::Reason::OthersEntry)
        return same(refusal.place, folder, true);
    // another's entry in a sticky folder: the file, or the folder it is in
    // (a link there stays another's whatever is done to what it leads to)
    struct stat entry {};
    return ::lstat(QFile::encodeName(refusal.place).constData(), &entry) == 0 && !S_ISLNK(entry.st_mode)
        && (same(refusal.place, database, false) || same(refusal.place, folder, true));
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
    std::vector<struct stat> folders(1);
    if (::lstat("/", &folders[0]) != 0)
        return refuse({QStringLiteral("/"), PathRefusal::Reason::NotLooked, {}, {}, {}, kv::settings::systemWords(errno)});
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
        // refused above), only what the user or root owns stays as it is
        const struct stat& folder = folders.back();
        if (othersMayWrite(folder) && !trusted(st.st_uid))
            return refuse({place, PathRefusal::Reason::OthersEntry, kv::settings::userNameOf(st.st_uid),
                           QFile::decodeName(joined(std::vector<QByteArray>(names.begin(), names.end() - 1))), {}, {}});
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
            if (auto refused = judgeFolder(place, st))
                return refuse(std::move(*refused));
            folders.push_back(st);
            continue;
        }
        if (!todo.empty()) // a file where a folder should be
            return notThere(at);
        out.file = place;
        out.exists = true;
        return out;
    }
    out.file = QFile::decodeName(joined(names));
    out.exists = true;
    return out;
}

QString pathRefusalMessage(const QString& database, const PathRefusal& refusal)
{
    using Reason = PathRefusal::Reason;
    const QString headline = QStringLiteral("Kolvara neatver datu bāzi %1 !!!").arg(database);
    QString why;
    switch (refusal.reason) {
    case Reason::OthersMayWrite:
        why = refusal.group.isEmpty()
            ? QStringLiteral("Mapē %1 drīkst rakstīt visi datora lietotāji").arg(refusal.place)
            : QStringLiteral("Mapē %1 drīkst rakstīt arī grupas %2 dalībnieki").arg(refusal.place, refusal.group);
        why += QStringLiteral(", un tai nav t bita (sticky): katrs no viņiem tajā var pārdēvēt failus un to vietā "
                              "ielikt citus.");
        break;
    case Reason::OthersFolder:
        why = QStringLiteral("Mape %1 pieder lietotājam %2: tas tajā var pārdēvēt failus un to vietā ielikt citus.")
                  .arg(refusal.place, refusal.owner);
        break;
    case Reason::OthersEntry:
        why = QStringLiteral("%1 pieder lietotājam %2, un mapē %3 drīkst rakstīt arī citi: %2 to var pārdēvēt un tā "
                             "vietā ielikt citu failu vai saiti.")
                  .arg(refusal.place, refusal.owner, refusal.folder);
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
    const QString engineTwice = QStringLiteral(
        "Datu bāzu dzinējs atver datu bāzes failu pēc tā nosaukuma divreiz; ja kāds starplaikā tā vietā ieliek citu "
        "failu, dzinējs ieraksta šīs datu bāzes galveni tajā un to sabojā. Tāpēc lokālu datu bāzi atver tikai tad, ja "
        "katra mape ceļā uz to pieder jums vai root un citi tajā rakstīt nedrīkst, izņemot mapi ar t bitu, kurā ceļa "
        "nākamā daļa pieder jums vai root.\n");
    const QString server = QStringLiteral("Vai arī grupas datu bāzi glabā datu bāzu serverī, ko sagatavo "
                                          "scripts/server-setup un kurā datu bāzu dzinējs strādā kā savs lietotājs.");
    const QString folder = QFileInfo(database).absolutePath();
    if (!atDatabase(database, folder, refusal)) {
        // a folder higher up the path, or another entry on the way: the
        // database's own folder and file cannot mend that
        const QString help = refusal.reason == Reason::OthersMayWrite
            ? QStringLiteral("Palīdz, ja mapes %1 īpašnieks vai datora administrators citiem tajā rakstīt neļauj:\n"
                             "  chmod go-w %1\n"
                             "vai, ja tajā jāraksta arī citiem, uzliek tai t bitu:\n"
                             "  chmod +t %1\n"
                             "Vai arī datu bāzi pārvieto uz mapi, kuras ceļā tā nav.\n")
                  .arg(refusal.place)
            : QStringLiteral("Pārvietojiet datu bāzi uz mapi, kuras ceļā %1 nav (piemēram, uz savu mapi vai mapi, "
                             "kas pieder root).\n")
                  .arg(refusal.place);
        return headline + u'\n' + why + u'\n' + engineTwice + help + server;
    }
    // the database's own folder, or the file in it: what helps names them and
    // the folder's group
    struct stat st {};
    const QString group = ::stat(QFile::encodeName(folder).constData(), &st) == 0 && st.st_gid != 0
        ? kv::settings::groupNameOf(st.st_gid)
        : QStringLiteral("GRUPA");
    return headline + u'\n' + why + u'\n' + engineTwice
        + QStringLiteral("Datu bāzi, ko šajā datorā lieto grupa, glabā mapē, kas pieder root un kurā katrs grupas "
                         "dalībnieks var pārdēvēt tikai savus failus, un arī datu bāzes fails pieder root; datora "
                         "administrators to izdara ar komandām\n"
                         "  sudo chown root:%1 %2 && sudo chmod 3770 %2\n"
                         "  sudo chown root:%1 %3 && sudo chmod 660 %3\n")
              .arg(group, folder, database)
        + server;
}

QString walkedDatabaseFile(const QString& database, bool* exists)
{
    const WalkedPath walked = walkPath(database);
    if (walked.refused)
        throw Refused(pathRefusalMessage(database, *walked.refused));
    if (exists)
        *exists = walked.exists;
    return walked.file;
}

} // namespace kv::db
