#pragma once

#include <QString>

#include <optional>

namespace kv::db {

// The embedded engine opens a local database file by its name twice: to read
// its header, and again to write (synchronously). Whoever may put another
// file under the name between the two (rename, exchange, a link) has the
// engine write this database's header into that other file. So the engine
// is given a local file only by a name nobody but the user and root can
// change, as OpenSSH's StrictModes and sudo's secure path judge a path.

// Where following a local path found that another user could change what
// the name leads to.
struct PathRefusal {
    enum class Reason {
        OthersMayWrite, // a folder without the sticky bit that others may write in
        OthersFolder,   // a folder of another user's (not root's), who may change it
        OthersEntry,    // another user's entry in a folder others may write in (sticky)
        TooManyLinks,   // a loop of links, or more than the system follows
        NotLooked,      // the system would not let it be looked at
    };
    QString place;  // the folder or entry at fault, as followed from "/"
    Reason reason = Reason::NotLooked;
    QString owner;  // whose the place is (OthersFolder, OthersEntry)
    QString folder; // the folder the entry stands in (OthersEntry)
    QString group;  // the group that may write in the folder (OthersMayWrite); empty: every user
    QString systemReason;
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
// on the way must be the user's or root's and others (its group, every
// user, also through an ACL, whose mask the group's bits show) may not write
// in it, unless it has the sticky bit; in a folder others may write in, the
// next part (folder, link or file) must be the user's or root's. The first
// place that fails is the refusal; nothing is opened.
WalkedPath walkPath(const QString& path);

// What the user is told when the local database `database` (as given) is
// not opened because of `refusal`: the place, who could put another file
// there, why that matters, and what helps.
QString pathRefusalMessage(const QString& database, const PathRefusal& refusal);

// What a local database's name leads to, for the engine and for everything
// done with the file: walkPath(), refused as kv::db::Refused with
// pathRefusalMessage(). `exists`, given, is set to whether something stands
// there (a file to be made must not be, one to be opened must).
QString walkedDatabaseFile(const QString& database, bool* exists = nullptr);

} // namespace kv::db
