#pragma once

#include "platform/db/Connection.h"

#include <QString>

namespace kv::db {

// Asks the server whether `options` may make a backup of `databaseName`
// (only the database's owner and the server's administrator may): the
// engine answers an attachment marked as the backup tool's as it answers
// gbak's own, so the answer is the engine's, known before gbak is started.
// The attach passes checkedAttach() as every attach does (`options` left
// empty: the installation's login; a refusal leaves as Refused). Returns
// when allowed; otherwise (or when the server cannot be reached) throws
// DbError with the engine's codes (isOwnerOrAdministratorTask).
void checkBackupAllowed(const QString& databaseName, const ConnectionOptions& options);

} // namespace kv::db
