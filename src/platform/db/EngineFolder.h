#pragma once

#include <QString>

#include <string_view>

namespace Firebird {
class IMaster;
}

namespace kv::db {

// The embedded engine keeps the lock tables and shared memory of the local
// databases it opens, and its sort and work files, in one folder. Its own
// default is /tmp/firebird, one folder for the whole machine: whoever made
// it first owned it, and every other user's engine was refused there. Each
// user's engine gets a folder of the user's own instead, "firebird" in the
// private temporary folder, owner-only (a second user cannot plant it: the
// folder around it is already the user's alone).
QString engineFolder();

// The Firebird client, with the engine pointed at engineFolder() before its
// first use (FIREBIRD_LOCK and FIREBIRD_TMP, read by the engine when it
// starts and inherited by the engine's tools this program starts). Every use
// of the client goes through here.
Firebird::IMaster* engineMaster();

// What the engine maps in its folder while the program works, measured by
// opening fresh local databases with an empty folder and the package's
// firebird.conf: for each database open, its lock table (LockMemSize, 1 MB)
// and its monitoring area (1 MB); once, the cache of user mappings (1 MB,
// made by a create) and the trace configuration (4192 bytes, two pages). The
// program holds two databases at once at most (the session's and the list
// generator's dictionaries, or a database and the dictionaries made beside
// it): 5,247,072 bytes were there then. The engine grows these files to
// their size and maps them; a page the disk cannot give, or one past the
// file-size limit, ends the process with SIGBUS.
inline constexpr qint64 kEngineFolderRoom = 5 * 1024 * 1024 + 2 * 4096;

// Makes sure engineFolder() is there and the user's alone before the local
// database file `database` is opened or made; otherwise a DbError that names
// the folder and what to do, the system's words after it. A folder whose disk
// has less free than the engine still wants of kEngineFolderRoom (what the
// engine's files there for that database already hold counted: its lock
// table and monitoring area, the user mappings and the trace configuration
// all databases share; nothing else in the folder), or a process that may
// write no file that large (ulimit -f), is refused before the engine is
// reached: kv::db::Refused, naming the folder, what it lacks and what helps.
// So is a database file `database` that has reached that limit (the engine
// writes all over the file and grows it): named with its size and the limit.
void checkEngineFolder(const QString& database = {});

// Why the engine could not write the local database file `database`, when
// the file-size limit (ulimit -f) is why: the system said so (`systemError`
// EFBIG), or the file has reached the limit. The system takes a write that
// passes the limit only up to it, with no error number, and the engine then
// tells the one an earlier call left behind ("Not a directory"). The file,
// the system's words, its size, the limit and what helps, in Latvian; empty
// when the limit is not why.
QString writeLimitedMessage(const QString& database, int systemError);

// The same in one line, for the program's SIGBUS handler: the engine could
// not have a page of its files after all (the disk filled up meanwhile).
// Made before the engine is first used, and empty until then; reading it is
// safe in a signal handler.
std::string_view engineFolderFullLine();

// How the engine names a database file by its identity (its device and
// inode, the bytes the system gives them, in hex): in the names of its
// files for that database, and where it tells which file it holds open.
QString engineFileId(quint64 device, quint64 inode);

// What the user is told when the engine failed in its folder (a file of
// another user left in it, a full disk): the folder named and what to do,
// then `detail`, the engine's own words.
QString engineFolderMessage(const QString& detail);

} // namespace kv::db
