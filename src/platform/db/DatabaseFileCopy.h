#pragma once

#include "platform/settings/FileIdentity.h"

#include <QString>

#include <memory>
#include <optional>

namespace kv::settings {
class WorkFolder;
}

namespace kv::db {

// What a user is told when the engine refused to open the local database
// file `path` (isPermissionError), the user's own (no other is given to the
// engine) that the user may not write: the embedded engine opens a database
// for writing only. Empty when the user may write it after all (the refusal
// has another cause).
QString writeRefusedMessage(const QString& path);

// A working copy of a local database file, for a change that must be all or
// nothing even when the process is killed half-way: the embedded engine
// cannot undo what a killed process left half-committed in the file's
// metadata, so the change is made on the copy, and the copy takes the
// file's place in one rename once the change is complete.
//
// While the object lives it holds the file's lock, the one the embedded
// engine takes, so no program opens the database in between. The copy lies
// in a work folder beside the file that only this user may enter
// (kv::settings::WorkFolder: the same disk, so the rename is atomic), is
// owner-only from its first byte and gets the file's group (where the user
// may give it; else no group keeps a right) and mode there, right before it
// takes the file's place. On a disk that keeps no modes (a FAT stick) the
// copy is upgraded in the private temporary folder and comes into that work
// folder once upgraded (workElsewhere). The file is the user's own
// (kv::db::walkPath sees to it); a folder the user may not write in, where
// the copy cannot take its place, is told in Latvian before anything is
// done. A work folder left by a killed process is removed by the next one.
// Failures are DbError; a file in use by another program is reported with
// the engine's own code for it (isInUseByAnotherProcess).
class DatabaseFileCopy {
public:
    // `path`: an existing local database file, closed by this process.
    // `of`, given: the file the copy must be made of (the one checked and
    // held open under the name before); another one found under the name
    // now is refused (Refused, as a link under the name) and left as it is.
    explicit DatabaseFileCopy(const QString& path, std::optional<kv::settings::FileIdentity> of = {});
    ~DatabaseFileCopy(); // removes the copy unless it took the file's place; releases the lock
    DatabaseFileCopy(const DatabaseFileCopy&) = delete;
    DatabaseFileCopy& operator=(const DatabaseFileCopy&) = delete;

    const QString& copyPath() const { return m_copy; }
    // The copy's own file, which stands under the name once it took its place.
    const kv::settings::FileIdentity& copyFile() const { return m_copyFile; }
    // Writes the copy to the disk and puts it in the file's place.
    void replaceOriginal();

private:
    QString m_path;
    std::unique_ptr<kv::settings::WorkFolder> m_work;
    std::unique_ptr<kv::settings::WorkFolder> m_elsewhere; // where the copy is made, when not in m_work
    QString m_copy;
    kv::settings::FileIdentity m_copyFile;
    bool m_groupKept = false; // the copy has the file's group
    int m_lock = -1;
};

// Where the engine works on a local database file that is to take its name
// from the work folder `beside`: there itself (nothing), unless a file made
// there does not keep the mode it is given, as on a disk whose mount gives
// every file its mode (a FAT stick). The engine gives every new file its
// mode and gives up where the system refuses; and on such a disk, a stick,
// the many small writes that every migration waits for are slow. The work
// is then done in a work folder of the user's private temporary folder
// (returned, owner-only; one a program cut off left there is removed
// first) and copied into `beside` whole once done (copyIntoWork). Failures
// are DbError (Refused for a private temporary folder refused), in Latvian.
std::unique_ptr<kv::settings::WorkFolder> workElsewhere(const kv::settings::WorkFolder& beside);

// Copies the local database file `from` into the new file `to` of a work
// folder, owner-only from its first byte, and puts it on the disk. Failures
// are DbError naming the database `database`, with the system's words.
void copyIntoWork(const QString& from, const QString& to, const QString& database);

// Makes `path`, where no file stands yet, a copy of the local database file
// `from`, as new databases are made: in a work folder beside `path` that only
// this user may enter, owner-only, and under its name only once it is whole
// on the disk; a work folder that an interrupted copy left is removed first.
// Failures (a file under the name meanwhile included) are DbError, said in
// Latvian with the system's words.
void copyToNewDatabaseFile(const QString& from, const QString& path);

// What a user is told when a new local database file `path` is not made
// because a file stands under its name already (found before, or put there
// while it was made).
QString alreadyThereMessage(const QString& path);

// Removes what a program cut off left beside the local database file
// `database` while it made or upgraded it (its work folders, never a living
// program's: kv::settings::removeLeftWorkFolders), beside the file a link of
// that name points at as well. Nothing for a server's database.
void removeLeftWork(const QString& database);

// What a user is told when no work folder could be made beside the local
// database file `path` that is to be made (the system's error number
// `error`): its folder named, and that it is not there when so.
QString newDatabaseRefusedMessage(const QString& path, int error);

} // namespace kv::db
