#pragma once

#include <QString>

namespace kv::core {

// What a workstation user is told when a database server lets the
// workstation's server user in but not to what it came for: what that user
// lacks, and who gives it. The user and the file are the workstation's
// installation file's (kv::settings::databaseCredentials()). `database` is
// the database as the login list and scripts/server-setup name it.

// The login, when the server user may not read the college's tables: the
// workstation role is not in the installation file, or the server user does
// not hold it in this database (never given, or taken away); its owner
// gives it with scripts/server-setup.
QString WorkstationRoleMissingMessage(const QString& database);

// `--create-database` on a server, refused by the server: the owner makes a
// database there, with scripts/server-setup.
QString CreateOnServerRefusedMessage(const QString& database);

// The command line, when the server refused the login it was given: the
// installation file's user, or, without one, SYSDBA with the password of
// ISC_PASSWORD (as scripts/server-setup runs the commands).
QString CommandLineLoginRefusedMessage();

// `--upgrade-database` by a workstation user, whose server user may not give
// or take the workstation role in the list generator's dictionaries, where
// others hold it than in the database (given or taken away in the database
// alone): the owner brings them in line with scripts/server-setup.
QString DictionaryRoleByOwnerMessage(const QString& database);

} // namespace kv::core
