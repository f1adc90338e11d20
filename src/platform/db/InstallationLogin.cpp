/*
 * Picks the login by database name: a local file gets default options without the credentials
 * being read, any other the stored login or its refusal.
 */
#include "platform/db/InstallationLogin.h"

#include "platform/db/Migrations.h"

namespace kv::db {

kv::settings::Checked<ConnectionOptions> connectionOptionsFor(const QString& databaseName)
{
    if (isLocalDatabaseFile(databaseName))
        return ConnectionOptions{};
    const auto credentials = kv::settings::databaseCredentials();
    if (!credentials)
        return credentials.refusal();
    return ConnectionOptions{credentials->user, credentials->password, credentials->role};
}

} // namespace kv::db
