#pragma once

#include <QString>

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

// Makes sure engineFolder() is there and the user's alone before a local
// database is opened; otherwise a DbError that names the folder and what to
// do, the system's words after it.
void checkEngineFolder();

// What the user is told when the engine failed in its folder (a file of
// another user left in it, a full disk): the folder named and what to do,
// then `detail`, the engine's own words.
QString engineFolderMessage(const QString& detail);

} // namespace kv::db
