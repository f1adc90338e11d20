#include "core/Schema.h"

#include "platform/db/Migrations.h"

namespace kv::core {

QList<int> UpgradeDatabase(kv::db::Connection& connection)
{
    return kv::db::applyMigrations(connection, kv::db::loadMigrations(QStringLiteral(":/migrations")));
}

void CreateDatabase(const QString& databaseName, const kv::db::ConnectionOptions& options)
{
    kv::db::Connection::createDatabase(databaseName, options);
    kv::db::Connection c;
    c.open(databaseName, options);
    UpgradeDatabase(c);
    c.close();
}

} // namespace kv::core
