#pragma once

#include "platform/db/Connection.h"

#include <QList>
#include <QString>

namespace kv::core {

// Creates a new database file (or server path) and brings it to the current
// schema. A local file is built under a temporary name beside it and takes
// its own name only once complete, so an interrupted create leaves no
// half-made database behind and can simply run again. Refuses a path that
// already holds a file.
void CreateDatabase(const QString& databaseName, const kv::db::ConnectionOptions& options = {});

// Whether the open database is one of ours (it carries KV_SCHEMA_VERSION).
bool IsKolvaraDatabase(kv::db::Connection& connection);

// Whether the open database lacks migrations this program has.
bool NeedsUpgrade(kv::db::Connection& connection);

// Applies the migrations the open database lacks, each all or nothing;
// returns their numbers. A database that is not ours is refused untouched.
QList<int> UpgradeDatabase(kv::db::Connection& connection);

// The messages of a refused or failed upgrade, in one place for the login
// and the command line.
inline const QString NotKolvaraDatabaseMessage =
    QStringLiteral("Šī nav Kolvaras datu bāze, tāpēc tā netiek atvērta un netiek mainīta.");
inline const QString UpgradeByOwnerMessage =
    QStringLiteral("Datu bāzes struktūra ir vecāka par šo programmas versiju, un jums nav tiesību to mainīt. "
                   "Vispirms datu bāzes struktūra jāatjauno tās īpašniekam (kolvara --upgrade-database).");
inline const QString UpgradeFailedMessage = QStringLiteral("Datu bāzes struktūru neizdevās atjaunot; nekas nav mainīts.");

} // namespace kv::core
