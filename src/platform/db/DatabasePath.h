#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kv::db {

// The embedded engine opens a local database file by its name twice: to read
// its header, and again to write (synchronously). Whoever may put another
// file under the name between the two (rename, exchange, a link) has the
// engine write this database's header into that other file. So the engine
// is given a local file only by a name nobody but the user and root can
// change, as OpenSSH's StrictModes and sudo's secure path judge a path.
//
// And what a database holds (triggers, procedures) runs inside the process
// that opens it, with that user's rights on files: a database another user
// may write is that user's code run as this one, able to reach this user's
// other databases. So the file itself must be the user's own (root's for
// root) and nobody else's to write.

// Who besides its owner may write a file or folder. A group that holds
// nobody but the owner (a user-private group, as umask 002 desktops give
// every user) is the owner's alone, as Debian's OpenSSH judges it: the group
// is there, no other user has it as the primary group, its listed members
// are none or the owner alone, and the owner is in it.
struct Writers {
    bool everyone = false;  // every user of the computer
    QString group;          // the members of its group (empty: none may)
    QStringList aclUsers;   // users its ACL names
    QStringList aclGroups;  // groups its ACL names
    bool any() const { return everyone || !group.isEmpty() || !aclUsers.isEmpty() || !aclGroups.isEmpty(); }
};

// Where following a local path found that another user could change what
// the name leads to, or the file it leads to is not the user's alone.
struct PathRefusal {
    enum class Reason {
        OthersMayWrite, // a folder without the sticky bit that others may write in
        OthersFolder,   // a folder of another user's (not root's), who may change it
        OthersEntry,    // another user's entry in a folder others may write in (sticky)
        TooManyLinks,   // a loop of links, or more than the system follows
        NotLooked,      // the system would not let it be looked at
        OthersFile,     // the file is another user's
        FileOpenToOthers, // the user's own file, which others may write
    };
    QString place;  // the folder, entry or file at fault, as followed from "/"
    Reason reason = Reason::NotLooked;
    QString owner;  // whose the place is (OthersFolder, OthersEntry, OthersFile)
    QString folder; // the folder the entry stands in (OthersEntry)
    Writers writers; // who else may write the place (OthersMayWrite, OthersFile, FileOpenToOthers, OthersEntry: a file)
    QString systemReason;
    bool own = false; // the place is the user's own: closing it to others helps
    bool plainFile = false; // the place is a plain file (the database itself, another's in a sticky folder)
};

struct WalkedPath {
    // The path as the system reaches it: absolute, every link followed, no
    // "." or ".." left; what follows the first missing part is added as given.
    QString file;
    bool exists = false; // something stands at its end
    std::optional<PathRefusal> refused;
};

// Follows `path` (relative: from the working folder) from "/" one part at a
// time, as the system resolves it: a link's target put in its place (at
// most 40 links), ".." the parent of the folder reached so far. Every folder
// on the way must be the user's or root's and nobody else (see Writers; an
// ACL's mask shows in the group's bits) may write in it, unless it has the
// sticky bit; in a folder others may write in, the next part (folder, link
// or file) must be the user's or root's. The file it reaches, when there,
// must be the user's own (root's for root) and nobody else's to write. The
// first place that fails is the refusal; nothing is opened.
WalkedPath walkPath(const QString& path);

// What a local database holds: the user's data, or nothing but what the
// program makes in it where none stands (the list generator's
// dictionaries), which removing the file takes from nobody.
enum class Holds { UsersData, OnlyWhatTheProgramMakes };

// What the user is told when the local database `database` (as given) is
// not opened because of `refusal`: the place, who could put another file
// there, why that matters, and what helps.
QString pathRefusalMessage(const QString& database, const PathRefusal& refusal, Holds holds = Holds::UsersData);

// What a local database's name leads to, for the engine and for everything
// done with the file: walkPath(), refused as kv::db::Refused with
// pathRefusalMessage() (a file in the program's own folders that is not the
// user's alone with kv::settings::checkOwnDatabase()'s words, as the
// program's own files there are told). `exists`, given, is set to whether
// something stands there (a file to be made must not be, one to be opened
// must). `holds` says what helps when the file itself is refused.
QString walkedDatabaseFile(const QString& database, bool* exists = nullptr, Holds holds = Holds::UsersData);

// The folder of the file `database` leads to (walkPath(), which it passes)
// when only the user may write in it: the user's own (root's for root) and
// nobody else's to write, so nothing but what the user (or root) puts there
// ever stands under a name in it. Empty otherwise.
QString onlyUsersFolderOf(const QString& database);

} // namespace kv::db
