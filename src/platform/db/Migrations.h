#pragma once

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace kv::db {

struct Migration {
    int number = 0;
    QString name;
    QString sql;
};

// Splits a script into statements on ";" (or the terminator set by
// "SET TERM x ;"), outside quotes and comments.
QStringList splitScript(const QString& script);

// Reads "NNNN_name.sql" files from a folder (a Qt resource folder works too),
// ordered by number.
QList<Migration> loadMigrations(const QString& folder);

// Whether the database carries the table KV_SCHEMA_VERSION: only such a
// database is one of ours, and only such a database is ever migrated.
bool hasSchemaVersion(Connection& connection);

// Creates KV_SCHEMA_VERSION in a brand-new, empty database (committed).
void createSchemaVersionTable(Connection& connection);

// The role every workstation user gets; the runner grants it every table,
// view, generator, procedure and exception, after each migration.
inline constexpr const char* kWorkstationRole = "KOLVARA_DARBS";

struct MigrationOptions {
    // Called before each statement (its index in the migration); a test
    // stops a migration half-way by throwing from here.
    std::function<void(const Migration&, int statement)> beforeStatement = {};
    // Called just before a migration commits, and (upgradeDatabase on a
    // local file) before the finished copy takes the file's place: where a
    // test stops the process.
    std::function<void(const Migration&)> beforeCommit = {};
    std::function<void()> beforeReplace = {};
    // Called once the finished file has taken its name, before its work
    // folder is removed: the last step of a local create or upgrade.
    std::function<void()> afterReplace = {};
    // Called when the clean-up before the migrations has made its tables
    // (committed) and not yet dropped them.
    std::function<void()> afterCleanUpTablesMade = {};
    // Called when a create has had the engine make the new database and run
    // its first statements, before they commit (Connection::createDatabase).
    std::function<void()> beforeFirstCommit = {};
};

// Applies, in order, each migration the database has not recorded yet. Each
// migration is ONE transaction: its statements, the key generators and
// triggers of new tables, the role's grants and its KV_SCHEMA_VERSION row
// are committed together or not at all, so an interrupted upgrade leaves the
// database as it was and simply runs again. (Firebird makes a new table
// usable for rows only after its commit: a migration must not fill a table it
// creates itself; such rows belong in a later migration or a start-up step.)
// Afterwards every table with an ISN column has its generator "<TABLE>GEN"
// and a BEFORE INSERT trigger that assigns ISN from it. A database without
// KV_SCHEMA_VERSION is refused and left untouched. Returns the numbers applied.
QList<int> applyMigrations(Connection& connection, const QList<Migration>& migrations,
                           const MigrationOptions& options = {});

// Whether the open database is one on a server that a create cut off
// between the server's making it and its first commit left there (the server
// stopped, the program killed): made as a create of ours makes one (dialect
// 3, code page WIN1257) and holding nothing of anyone's, nothing but the
// engine's own. Only createMigratedDatabase finishes one; a database that
// holds anything else, or was made otherwise, is nobody's to finish.
bool isCutOffServerCreate(Connection& connection);

// Whether `name` is a file this process opens with the embedded engine:
// "host:/path" and "host/port:/path" name a server ("C:/path" is a file).
bool isLocalDatabaseFile(const QString& name);

// The statement that creates KV_SCHEMA_VERSION; a new database of ours gets
// it in its very first transaction (Connection::createDatabase), so no
// database we made is ever without it.
QByteArray schemaVersionTableStatement();

// Brings the open database up to date (applyMigrations), all or nothing even
// when the process is killed half-way. A server undoes a killed client's
// transaction itself, so a server database is changed in place. The
// embedded engine cannot undo the metadata that a process killed inside a
// migration's commit left half-written in the file (every later try fails),
// so a local file is upgraded on a copy that takes its place only when every
// migration has committed (DatabaseFileCopy): killed at any point, the file
// is as it was and the upgrade simply runs again; what a cut-off upgrade or
// create left beside the file is removed first (kv::db::removeLeftWork), also
// when nothing is to be upgraded. The connection is closed
// for the copy and is open on the database again afterwards, also when the
// upgrade failed. Returns the numbers applied.
QList<int> upgradeDatabase(Connection& connection, const QList<Migration>& migrations,
                           const MigrationOptions& options = {});

// Creates a new database of ours (KV_SCHEMA_VERSION from its first
// transaction) and applies `migrations`. A local file is built in a work
// folder beside it that only this user may enter (kv::settings::WorkFolder)
// and takes its own name only once complete, so no other user opens it
// before, and an interrupted create leaves nothing half made (the next
// create or upgrade of that file removes its work folder before anything
// else, kv::db::removeLeftWork) and can simply run again; a path that
// already holds a file is refused, and so is a folder that is not there
// (newDatabaseRefusedMessage). The local file is owner-only. On a server
// each migration commits by itself: a create cut off half-way (the database
// there empty, isCutOffServerCreate, or ours with migrations still to come)
// is completed by running it again; a complete database of ours, or anybody
// else's, is refused.
void createMigratedDatabase(const QString& name, const ConnectionOptions& options, const QList<Migration>& migrations,
                            const MigrationOptions& hooks = {});

// The numbers recorded as applied (none on a database without KV_SCHEMA_VERSION).
QList<int> appliedMigrations(Connection& connection);

// Those of `migrations` the database has not recorded yet.
QList<Migration> pendingMigrations(Connection& connection, const QList<Migration>& migrations);

// Whether the server refused because the user lacks a right (for a
// migration: the user may not change the schema; for a create on a server:
// the user may not create databases there; for opening a local file: the
// user may not write it).
bool isPermissionError(const DbError& error);

// Whether opening failed because the database file could not be opened at
// all (not there, or not readable), as opposed to a refused login.
bool isFileNotOpened(const DbError& error);

// Whether the database file is held by another program's embedded engine on
// this computer (an embedded attachment locks the file for its process).
bool isInUseByAnotherProcess(const DbError& error);

// Whether the server refused the user name and password it was given (or
// none was given).
bool isLoginRefused(const DbError& error);

// Whether the engine refused a task only the database's owner or the
// server's administrator may do (a backup among them).
bool isOwnerOrAdministratorTask(const DbError& error);

} // namespace kv::db
