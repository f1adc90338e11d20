#pragma once

#include "platform/db/Connection.h"

#include <QString>

#include <functional>

namespace kv::listgen {

// The dictionary database: a second Firebird database holding the D_ tables,
// built and brought up to date by the program from its own migration set
// (db/listgen), like the main database.

// Where it lives: the setting "Kaltep/Katalogs" when given, else beside the
// main database ("KALTEP.FDB" in the same folder, or on the same server).
// A local one beside the main database is opened in the folder of the file
// the main database's name leads to (links and ".." as the system follows
// them) where nobody but the user may write, else in the user's own data
// folder (OpenDictionaryDatabase).
QString DictionaryDatabaseName(const QString& mainDatabaseName, const QString& setting);

// Opens the dictionary database, creating it when it is not there (a local
// file, or on a server for a user the server lets create databases), and
// applies the dictionary migrations it lacks. A local file is the user's
// own, owner-only when made, and is checked, made and opened by the one path
// its name leads to as the system follows it (kv::db::walkPath: a path
// nobody but the user and root can change, and a file nobody but the user
// may write, for what it holds runs as the user). Beside the main database
// `mainDatabaseName` (`name` being DictionaryDatabaseName(mainDatabaseName,
// {})) it is kept in the folder of the file that name leads to where nobody
// but the user may write in it (kv::db::onlyUsersFolderOf), else in the
// user's data folder (kv::settings::ownDataFolder); a place the setting
// names that fails the walk is refused (kv::db::Refused, naming the place).
// On a server a workstation user may neither create it nor change its
// structure: that is refused with the server's permission error
// (kv::db::isPermissionError), as is reading it for a user without the
// workstation role there. Throws kv::db::DbError; a file in the program's
// own folders that is not the user's own, a local file anywhere that is a
// link, has another name too or is no plain file
// (kv::settings::checkSharedFile), and a refused installation file, as
// kv::db::Refused, the file untouched. `options` left empty: the
// installation's login (see kv::db::ConnectionOptions). The engine is made
// to hold the very file the check passed: one put under the name in between
// (a link to another database of the user's, by root or the user) is
// refused as a link, before anything is read or run in it, and the
// upgrade's copy is made of the file checked. `beforeOpen`, when given,
// runs between the check of a local file and the engine's opening of it:
// where a test changes what stands under the name.
void OpenDictionaryDatabase(kv::db::Connection& connection, const QString& name,
                            const kv::db::ConnectionOptions& options, const QString& mainDatabaseName = {},
                            const std::function<void()>& beforeOpen = {});

// The owner's part on a server (kolvara --create-database and
// --upgrade-database, which scripts/server-setup runs): makes or upgrades the
// dictionary database `name`, whose workstation role then has the holders
// the role has in the main database `main`: given to every user who holds
// it there, so each workstation user reads the dictionaries as well, and
// taken from every user who no longer does. Throws kv::db::DbError.
void PrepareDictionaryDatabase(kv::db::Connection& main, const QString& name,
                               const kv::db::ConnectionOptions& options);

// Told to a workstation user whom the server does not let make, upgrade or
// read the dictionary database.
inline const QString DictionaryByOwnerMessage =
    QStringLiteral("Saraksta veidotāja vārdnīcu datu bāzi serverī izveido, atjauno un darbstaciju lietotājiem "
                   "pieejamu dara datu bāzes īpašnieks ar scripts/server-setup; jums tas nav atļauts.");

} // namespace kv::listgen
