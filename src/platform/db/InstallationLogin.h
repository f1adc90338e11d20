#pragma once

#include "platform/db/Connection.h"
#include "platform/settings/Settings.h"

#include <QString>

namespace kv::db {

// The options the program opens `databaseName` with when none are given:
// every attach (Connection::open, createDatabase) takes them itself, and so
// does what hands the login to the engine's tools (gbak).
// A server's database: the installation's server login
// (kv::settings::databaseCredentials()), or the refusal of its file. A
// local database file: the embedded engine's own (SYSDBA, no role), whatever
// that file holds, so the user's own databases open as on a workstation
// without it; the server's user and role are the server's and mean nothing
// in a file the user owns, and a database made with them would be theirs.
kv::settings::Checked<ConnectionOptions> connectionOptionsFor(const QString& databaseName);

} // namespace kv::db
