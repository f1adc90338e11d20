/*
 * Creates databases and brings them to the current schema, handing the work to the migration
 * runner with one shared list of migrations. A first start goes through CreateDefaultDatabase,
 * which secures the folder, tries to copy the prebuilt database and falls back to running the
 * migrations. Failures are thrown as DbError; a false from CreateDatabaseFromPrebuilt means only
 * that the prebuilt file is unusable.
 */
#include "core/Schema.h"

#include "platform/db/DatabaseFileCopy.h"
#include "platform/db/Migrations.h"
#include "platform/db/Query.h"
#include "platform/settings/Settings.h"

#include <QFile>
#include <QFileInfo>

namespace kv::core {

namespace {

// Creating, checking and upgrading all take their list from here, so they agree on what the
// current schema is.
QList<kv::db::Migration> ourMigrations()
{
    return kv::db::loadMigrations(QStringLiteral(":/migrations"));
}

} // namespace

QString UnfinishedDatabaseMessage(const QString& database)
{
    return QStringLiteral("Datu bāze %1 ir tukša: tās izveide tika pārtraukta (piemēram, apturot serveri), pirms tajā "
                          "kaut kas tika ierakstīts. Izveidi pabeidz datu bāzes īpašnieks ar scripts/server-setup %1 "
                          "vai kolvara --create-database %1.")
        .arg(database);
}

bool IsKolvaraDatabase(kv::db::Connection& connection)
{
    return kv::db::hasSchemaVersion(connection);
}

bool NeedsUpgrade(kv::db::Connection& connection)
{
    return !kv::db::pendingMigrations(connection, ourMigrations()).isEmpty();
}

QList<int> UpgradeDatabase(kv::db::Connection& connection)
{
    return UpgradeDatabase(connection, {});
}

// The ownership check comes before any migration, so a foreign database is refused while still
// unchanged.
QList<int> UpgradeDatabase(kv::db::Connection& connection, const kv::db::MigrationOptions& hooks)
{
    if (!IsKolvaraDatabase(connection))
        throw kv::db::DbError(NotKolvaraDatabaseMessage);
    return kv::db::upgradeDatabase(connection, ourMigrations(), hooks);
}

void CreateDatabase(const QString& databaseName, const kv::db::ConnectionOptions& options)
{
    CreateDatabase(databaseName, options, {});
}

void CreateDatabase(const QString& databaseName, const kv::db::ConnectionOptions& options,
                    const kv::db::MigrationOptions& hooks)
{
    kv::db::createMigratedDatabase(databaseName, options, ourMigrations(), hooks);
}

namespace {

// Whether the file starts with a Firebird 3 database's header page (page
// type 1, on-disk structure 12): what a copy can check without the engine,
// whose first start would cost the first start its time.
bool isFirebird3Database(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(20);
    if (head.size() < 20 || head[0] != 1)
        return false;
    // The version is stored low byte first and its top bit is a flag, not part of the number:
    // bytes 0C 80 read as 0x800C, and masking with 0x7fff leaves 12.
    const auto ods = quint16(quint8(head[18]) | quint8(head[19]) << 8);
    return (ods & 0x7fff) == 12;
}

} // namespace

bool CreateDatabaseFromPrebuilt(const QString& prebuilt, const QString& databaseName)
{
    if (!isFirebird3Database(prebuilt))
        return false;
    // Thrown rather than returned as false, since false would send the caller on to create a
    // database at a path already taken.
    if (QFileInfo::exists(databaseName))
        throw kv::db::DbError(kv::db::alreadyThereMessage(databaseName));
    kv::db::copyToNewDatabaseFile(prebuilt, databaseName);
    return true;
}

// The folder is made private before any file is put in it, and nothing is created when that fails.
void CreateDefaultDatabase(const QString& path, const QString& prebuilt)
{
    // the folder will hold every personal code of the college
    if (!kv::settings::makePrivateFolder(QFileInfo(path).absolutePath()))
        throw kv::db::DbError(QStringLiteral("Datu bāzes mapi neizdevās izveidot tā, lai to varētu lietot tikai jūs: %1")
                                  .arg(QFileInfo(path).absolutePath()));
    if (!CreateDatabaseFromPrebuilt(prebuilt, path))
        CreateDatabase(path);
}

} // namespace kv::core
