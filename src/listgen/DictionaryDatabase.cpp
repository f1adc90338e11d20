#include "listgen/DictionaryDatabase.h"

#include "platform/db/Migrations.h"
#include "platform/settings/Settings.h"

#include <QFile>
#include <QFileInfo>

namespace kv::listgen {

QString DictionaryDatabaseName(const QString& mainDatabaseName, const QString& setting)
{
    if (!setting.trimmed().isEmpty())
        return setting.trimmed();
    const qsizetype slash = std::max(mainDatabaseName.lastIndexOf(u'/'), mainDatabaseName.lastIndexOf(u'\\'));
    const qsizetype colon = mainDatabaseName.lastIndexOf(u':');
    const qsizetype cut = std::max(slash, colon);
    return mainDatabaseName.left(cut + 1) + QStringLiteral("KALTEP.FDB");
}

kv::db::ConnectionOptions InstallationOptions()
{
    const auto c = kv::settings::databaseCredentials();
    if (!c)
        throw kv::db::DbError(kv::settings::refusalMessage(c.refusal()));
    return {c->user, c->password, c->role};
}

void OpenDictionaryDatabase(kv::db::Connection& connection, const QString& name,
                            const kv::db::ConnectionOptions& options)
{
    const QList<kv::db::Migration> migrations = kv::db::loadMigrations(QStringLiteral(":/listgen"));
    if (connection.isOpen())
        connection.close();
    // one beside the default database lies in the user's own folder
    if (const auto refused = kv::settings::checkOwnDatabase(name))
        throw kv::db::DbError(kv::settings::refusalMessage(*refused));
    if (kv::db::isLocalDatabaseFile(name) && !QFileInfo::exists(name)) {
        // built under a temporary name and renamed when complete, so an
        // interrupted build leaves nothing half made
        const QString building = name + QStringLiteral(".veido");
        QFile::remove(building);
        try {
            kv::db::Connection::createDatabase(building, options, false, {kv::db::schemaVersionTableStatement()});
            kv::db::Connection c;
            c.open(building, options);
            kv::db::applyMigrations(c, migrations);
            c.close();
            kv::db::Connection::setForcedWrites(building, options, true);
        } catch (...) {
            QFile::remove(building);
            throw;
        }
        if (!QFile::rename(building, name)) {
            QFile::remove(building);
            throw kv::db::DbError(QStringLiteral("Vārdnīcas datu bāzi neizdevās novietot: %1").arg(name));
        }
    }
    connection.open(name, options);
    if (!kv::db::hasSchemaVersion(connection)) {
        connection.close();
        throw kv::db::DbError(QStringLiteral("Šī nav saraksta veidotāja vārdnīcas datu bāze: %1").arg(name));
    }
    kv::db::upgradeDatabase(connection, migrations);
}

} // namespace kv::listgen
