#include "core/Schema.h"

#include "platform/db/Migrations.h"

#include <QFile>
#include <QFileInfo>

namespace kv::core {

namespace {

QList<kv::db::Migration> ourMigrations()
{
    return kv::db::loadMigrations(QStringLiteral(":/migrations"));
}

// "host:/path" or "host/port:/path" names a server; anything else is a local file.
bool isLocalFile(const QString& name)
{
    const qsizetype colon = name.indexOf(u':');
    return colon < 0 || (colon == 1 && name.size() > 2 && (name[2] == u'/' || name[2] == u'\\'));
}

void buildSchema(const QString& name, const kv::db::ConnectionOptions& options, bool forcedWrites)
{
    kv::db::Connection::createDatabase(name, options, forcedWrites);
    kv::db::Connection c;
    c.open(name, options);
    kv::db::createSchemaVersionTable(c);
    kv::db::applyMigrations(c, ourMigrations());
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
    if (!IsKolvaraDatabase(connection))
        throw kv::db::DbError(NotKolvaraDatabaseMessage);
    return kv::db::applyMigrations(connection, ourMigrations());
}

void CreateDatabase(const QString& databaseName, const kv::db::ConnectionOptions& options)
{
    if (!isLocalFile(databaseName)) {
        // on a server each migration is still all or nothing; an interrupted
        // create is completed by --upgrade-database
        buildSchema(databaseName, options, true);
        return;
    }
    if (QFileInfo::exists(databaseName))
        throw kv::db::DbError(QStringLiteral("Fails jau ir: %1").arg(databaseName));
    const QString building = databaseName + QStringLiteral(".veido");
    QFile::remove(building); // left by an interrupted create
    try {
        // Written without waiting for the disk on every commit (the file is
        // not in use until renamed); the finished database gets forced writes.
        buildSchema(building, options, false);
        kv::db::Connection::setForcedWrites(building, options, true);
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

} // namespace kv::core
