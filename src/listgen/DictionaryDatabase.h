#pragma once

#include "platform/db/Connection.h"

#include <QString>

namespace kv::listgen {

// The dictionary database: a second Firebird database holding the D_ tables,
// built and brought up to date by the program from its own migration set
// (db/listgen), like the main database.

// Where it lives: the setting "Kaltep/Katalogs" when given, else beside the
// main database ("KALTEP.FDB" in the same folder, or on the same server).
QString DictionaryDatabaseName(const QString& mainDatabaseName, const QString& setting);

// Opens the dictionary database, creating it when a local file is missing,
// and applies the dictionary migrations it lacks. Throws kv::db::DbError.
void OpenDictionaryDatabase(kv::db::Connection& connection, const QString& name,
                            const kv::db::ConnectionOptions& options);

// The connection options of the installation (never built into the program).
kv::db::ConnectionOptions InstallationOptions();

} // namespace kv::listgen
