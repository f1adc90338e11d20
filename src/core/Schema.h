#pragma once

#include "platform/db/Connection.h"

#include <QList>
#include <QString>

namespace kv::db {
struct MigrationOptions;
}

namespace kv::core {

// Creates a new database file (or server path) and brings it to the current
// schema. A local file is built in a work folder beside it that only its
// user may enter and takes its own name only once complete, so an
// interrupted create leaves no half-made database behind and can simply run
// again (kv::db::createMigratedDatabase). Refuses a path that
// already holds a file. On a server each migration commits by itself: a
// create cut off half-way is completed by running it again.
void CreateDatabase(const QString& databaseName, const kv::db::ConnectionOptions& options = {});
// The same, with the migration runner's hooks (tests stop it at a chosen point).
void CreateDatabase(const QString& databaseName, const kv::db::ConnectionOptions& options,
                    const kv::db::MigrationOptions& hooks);

// Creates a new local database file as a copy of `prebuilt`, the empty
// database the build makes beside the program with CreateDatabase; copied
// in a work folder like CreateDatabase (kv::db::copyToNewDatabaseFile). Copying is much quicker than
// running every migration on a first start, and the engine is not started
// for it: the login, as for every database, checks that it is ours and
// applies any migration it lacks. False, with nothing made, when `prebuilt`
// is missing or is no Firebird 3 database: the caller then creates the
// database with CreateDatabase. A copy that fails is DbError.
bool CreateDatabaseFromPrebuilt(const QString& prebuilt, const QString& databaseName);

// The first start's database at `path` (the user's data folder): its folder,
// and those above it that are made for it, owner-only (0700, whatever the
// file-creation mask); the database a copy of `prebuilt` when that is
// usable, else made by every migration; owner-only either way.
void CreateDefaultDatabase(const QString& path, const QString& prebuilt);

// Whether the open database is one of ours (it carries KV_SCHEMA_VERSION).
bool IsKolvaraDatabase(kv::db::Connection& connection);

// Whether the open database lacks migrations this program has.
bool NeedsUpgrade(kv::db::Connection& connection);

// Applies the migrations the open database lacks, all or nothing even when
// the program is killed half-way (a local file is upgraded on a copy, see
// kv::db::upgradeDatabase; the connection is open on it again afterwards);
// returns their numbers. A database that is not ours is refused untouched.
QList<int> UpgradeDatabase(kv::db::Connection& connection);
QList<int> UpgradeDatabase(kv::db::Connection& connection, const kv::db::MigrationOptions& hooks);

// The messages of a refused or failed upgrade, in one place for the login
// and the command line.
inline const QString NotKolvaraDatabaseMessage =
    QStringLiteral("Šī nav Kolvaras datu bāze, tāpēc tā netiek atvērta un netiek mainīta.");
inline const QString UpgradeByOwnerMessage =
    QStringLiteral("Datu bāzes struktūra ir vecāka par šo programmas versiju, un jums nav tiesību to mainīt. "
                   "Vispirms datu bāzes struktūra jāatjauno tās īpašniekam (kolvara --upgrade-database).");
inline const QString UpgradeFailedMessage = QStringLiteral("Datu bāzes struktūru neizdevās atjaunot; nekas nav mainīts.");
// Told by the owner's upgrade of a server database that a create cut off
// before its first commit left empty: the create finishes it.
QString UnfinishedDatabaseMessage(const QString& database);

} // namespace kv::core
