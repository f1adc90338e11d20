#include "listgen/DictionaryDatabase.h"

#include "platform/db/DatabasePath.h"
#include "platform/db/DbError.h"
#include "platform/db/Migrations.h"
#include "platform/db/Query.h"
#include "platform/settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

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

void OpenDictionaryDatabase(kv::db::Connection& connection, const QString& name,
                            const kv::db::ConnectionOptions& options, const QString& mainDatabaseName,
                            const std::function<void()>& beforeOpen)
{
    const QList<kv::db::Migration> migrations = kv::db::loadMigrations(QStringLiteral(":/listgen"));
    if (connection.isOpen())
        connection.close();
    const bool local = kv::db::isLocalDatabaseFile(name);
    // A local file is the user's own, and is checked, made and opened by
    // one path: the one its name leads to as the system follows it, which
    // nobody but the user and root can change (kv::db::walkPath, which also
    // refuses a file that is not the user's alone: what it holds runs as the
    // user). Beside the main database they are kept in the folder of the
    // file its name leads to, and only where nobody but the user may write
    // (whatever else stands or comes and goes under the name in a folder
    // others may write in is never looked at); elsewhere the user keeps
    // dictionaries of the user's own in the user's data folder: they hold
    // nothing but what the program makes. A place the setting names is not
    // left for another.
    QString asked = name;
    QString file = name;
    if (local) {
        if (!mainDatabaseName.isEmpty() && name == DictionaryDatabaseName(mainDatabaseName, {})) {
            QString folder = kv::db::onlyUsersFolderOf(mainDatabaseName);
            if (folder.isEmpty()) {
                const kv::settings::Checked<QString> own = kv::settings::ownDataFolder();
                if (!own)
                    throw kv::db::Refused(kv::settings::refusalMessage(own.refusal()));
                folder = *own;
            }
            asked = QDir(folder).filePath(QStringLiteral("KALTEP.FDB"));
        }
        file = kv::db::walkedDatabaseFile(asked, nullptr, kv::db::Holds::OnlyWhatTheProgramMakes);
    }
    // A link under the name, a file with another name too or no plain file
    // is refused wherever it stands, before anything opens it. Whoever may
    // still put one there after the check (root, the user) is found out as
    // well: the engine must then hold the very file checked.
    std::optional<kv::settings::FileIdentity> checked;
    const auto check = [&] {
        struct stat st {};
        if (::lstat(QFile::encodeName(asked).constData(), &st) == 0 && S_ISLNK(st.st_mode))
            throw kv::db::Refused(kv::settings::refusalMessage(
                kv::settings::FileRefusal{asked, kv::settings::FileRefusal::Reason::Link, {}, {}}));
        if (const auto refused = kv::settings::checkSharedFile(file, &checked))
            throw kv::db::Refused(kv::settings::refusalMessage(*refused));
    };
    if (local)
        check();
    // made only where nothing stands under the name: whatever stands there
    // is opened, and the open refuses one that is not the user's own
    if (local && !QFileInfo::exists(file)) {
        kv::db::createMigratedDatabase(file, options, migrations);
        check(); // the file made, as it stands under the name now
    }
    if (local && !checked)
        throw kv::db::DbError(QStringLiteral("Datu bāzes fails nav atrasts: %1").arg(asked));
    if (beforeOpen)
        beforeOpen();
    try {
        connection.open(file, options, checked);
    } catch (const kv::db::DbError& e) {
        if (local || !kv::db::isFileNotOpened(e))
            throw;
        // not on the server yet: made there as beside a local file
        kv::db::createMigratedDatabase(name, options, migrations);
        connection.open(name, options);
    }
    // A connection that cannot serve the dictionaries (a server user without
    // the workstation role there, an upgrade refused) is not kept open: the
    // next opening, after the owner has put it right, starts anew.
    try {
        if (!kv::db::hasSchemaVersion(connection)) {
            // on a server, one a create cut off before its first commit left
            // empty is made as one not there (the create finishes it)
            if (!kv::db::isCutOffServerCreate(connection))
                throw kv::db::DbError(QStringLiteral("Šī nav saraksta veidotāja vārdnīcas datu bāze: %1").arg(name));
            connection.close();
            kv::db::createMigratedDatabase(name, options, migrations);
            connection.open(name, options);
        }
        kv::db::upgradeDatabase(connection, migrations);
    } catch (const kv::db::DbError&) {
        try {
            connection.close();
        } catch (const kv::db::DbError&) {
            // the failure that brought us here is the one told
        }
        throw;
    }
}

namespace {

// The users (not roles) who hold the workstation role in the database.
QStringList roleMembers(kv::db::Connection& c)
{
    kv::db::Transaction tr(c, kv::db::Transaction::Access::ReadOnly);
    QStringList out;
    for (const auto& r : kv::db::Query::select(tr, QStringLiteral(
             "SELECT TRIM(RDB$USER) FROM RDB$USER_PRIVILEGES WHERE RDB$RELATION_NAME = :R AND RDB$PRIVILEGE = 'M' "
             "AND RDB$USER_TYPE = 8"), {{QStringLiteral("R"), QString::fromLatin1(kv::db::kWorkstationRole)}}).rows)
        out << r[0].toString();
    tr.commit();
    return out;
}

} // namespace

void PrepareDictionaryDatabase(kv::db::Connection& main, const QString& name, const kv::db::ConnectionOptions& options)
{
    kv::db::Connection dict;
    OpenDictionaryDatabase(dict, name, options);
    const QStringList there = roleMembers(dict);
    const QStringList holders = roleMembers(main);
    // user names go into the statement itself: only plain ones, as the
    // server keeps those made by CREATE USER with a plain name
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
    const QString role = QString::fromLatin1(kv::db::kWorkstationRole);
    kv::db::UnitOfWork unit(dict);
    for (const QString& user : holders)
        if (!there.contains(user) && plain.match(user).hasMatch())
            kv::db::Query::execute(unit.transaction(), QStringLiteral("GRANT %1 TO USER %2").arg(role, user));
    // the role taken away in the database goes in the dictionaries too
    for (const QString& user : there)
        if (!holders.contains(user) && plain.match(user).hasMatch())
            kv::db::Query::execute(unit.transaction(), QStringLiteral("REVOKE %1 FROM USER %2").arg(role, user));
    unit.commit();
    dict.close();
}

} // namespace kv::listgen
