#include "core/Schema.h"

#include "platform/db/Migrations.h"
#include "platform/db/Query.h"
#include "platform/settings/Settings.h"

#include <QFile>
#include <QFileInfo>

namespace kv::core {

namespace {

QList<kv::db::Migration> ourMigrations()
{
    return kv::db::loadMigrations(QStringLiteral(":/migrations"));
}

// A new database is ours from its first transaction on (KV_SCHEMA_VERSION);
// each migration then commits by itself.
void buildSchema(const QString& name, const kv::db::ConnectionOptions& options, bool forcedWrites,
                 const kv::db::MigrationOptions& hooks)
{
    kv::db::Connection::createDatabase(name, options, forcedWrites, {kv::db::schemaVersionTableStatement()});
    kv::db::Connection c;
    c.open(name, options);
    kv::db::applyMigrations(c, ourMigrations(), hooks);
    c.close();
}

// Whether the open database holds nothing of anyone's: no table, view or
// procedure of its own. A server database in that state at the path a create
// names is one whose create was cut off before its first commit.
bool isBare(kv::db::Connection& c)
{
    kv::db::Transaction tr(c, kv::db::Transaction::Access::ReadOnly);
    return kv::db::Query::scalar(tr, QStringLiteral(
               "SELECT (SELECT COUNT(*) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0) "
               "+ (SELECT COUNT(*) FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0) FROM RDB$DATABASE"))
               .toInt()
        == 0;
}

// On a server a create cut off half-way leaves the database at the path,
// bare (cut off before its first commit) or ours with migrations still to
// come: the next create completes it. A complete database of ours, or
// anybody else's, is refused.
void createOnServer(const QString& name, const kv::db::ConnectionOptions& options,
                    const kv::db::MigrationOptions& hooks)
{
    kv::db::Connection c;
    try {
        c.open(name, options);
    } catch (const kv::db::DbError&) {
        buildSchema(name, options, true, hooks); // not there yet (any other fault is told by the create)
        return;
    }
    if (isBare(c))
        kv::db::createSchemaVersionTable(c);
    else if (!kv::db::hasSchemaVersion(c))
        throw kv::db::DbError(QStringLiteral("Datu bāze jau ir, un tā nav Kolvaras datu bāze: %1").arg(name));
    else if (kv::db::pendingMigrations(c, ourMigrations()).isEmpty())
        throw kv::db::DbError(QStringLiteral("Datu bāze jau ir: %1").arg(name));
    kv::db::applyMigrations(c, ourMigrations(), hooks);
    c.close();
}

} // namespace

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
    if (!kv::db::isLocalDatabaseFile(databaseName)) {
        createOnServer(databaseName, options, hooks);
        return;
    }
    if (QFileInfo::exists(databaseName))
        throw kv::db::DbError(QStringLiteral("Fails jau ir: %1").arg(databaseName));
    const QString building = databaseName + QStringLiteral(".veido");
    QFile::remove(building); // left by an interrupted create
    try {
        // Written without waiting for the disk on every commit (the file is
        // not in use until renamed); the finished database gets forced writes.
        buildSchema(building, options, false, hooks);
        kv::db::Connection::setForcedWrites(building, options, true);
        if (hooks.beforeReplace)
            hooks.beforeReplace();
    } catch (...) {
        QFile::remove(building);
        throw;
    }
    if (!QFile::rename(building, databaseName)) {
        QFile::remove(building);
        throw kv::db::DbError(QStringLiteral("Datu bāzi neizdevās novietot: %1").arg(databaseName));
    }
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
    const auto ods = quint16(quint8(head[18]) | quint8(head[19]) << 8);
    return (ods & 0x7fff) == 12;
}

} // namespace

bool CreateDatabaseFromPrebuilt(const QString& prebuilt, const QString& databaseName)
{
    if (!isFirebird3Database(prebuilt))
        return false;
    if (QFileInfo::exists(databaseName))
        throw kv::db::DbError(QStringLiteral("Fails jau ir: %1").arg(databaseName));
    const QString building = databaseName + QStringLiteral(".veido");
    QFile::remove(building); // left by an interrupted create
    if (!QFile::copy(prebuilt, building)) {
        QFile::remove(building);
        return false;
    }
    QFile::setPermissions(building, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!QFile::rename(building, databaseName)) {
        QFile::remove(building);
        throw kv::db::DbError(QStringLiteral("Datu bāzi neizdevās novietot: %1").arg(databaseName));
    }
    return true;
}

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
