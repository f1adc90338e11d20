#include "platform/db/EngineFolder.h"

#include "platform/db/DbError.h"
#include "platform/settings/Settings.h"

#include <QDir>
#include <QFile>

#include <firebird/Interface.h>

#include <cerrno>
#include <cstring>

namespace kv::db {

namespace {

// chosen once: the engine reads it only when it starts
const kv::settings::Checked<QString>& privateFolder()
{
    static const kv::settings::Checked<QString> folder = kv::settings::privateTempFolder();
    return folder;
}

} // namespace

QString engineFolder()
{
    const auto& temp = privateFolder();
    return temp ? QDir(*temp).filePath(QStringLiteral("firebird")) : QString();
}

Firebird::IMaster* engineMaster()
{
    static Firebird::IMaster* const master = [] {
        // made here already, so that the engine's tools started later find it;
        // checkEngineFolder() tells the user when it cannot be made, or when
        // the user has no private folder to hold it
        if (const QString folder = engineFolder(); !folder.isEmpty()) {
            kv::settings::makePrivateFolder(folder);
            qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
            qputenv("FIREBIRD_TMP", QFile::encodeName(folder));
        }
        return Firebird::fb_get_master_interface();
    }();
    return master;
}

void checkEngineFolder()
{
    engineMaster();
    if (const auto& temp = privateFolder(); !temp)
        throw DbError(kv::settings::refusalMessage(temp.refusal()));
    const QString folder = engineFolder();
    if (kv::settings::makePrivateFolder(folder))
        return;
    const int failed = errno;
    if (const auto refused = kv::settings::closeOwnFolder(folder))
        throw DbError(kv::settings::refusalMessage(*refused));
    throw DbError(engineFolderMessage(QString::fromLocal8Bit(std::strerror(failed))));
}

QString engineFolderMessage(const QString& detail)
{
    return QStringLiteral("Datu bāzu dzinējs nevar izmantot savu darba mapi %1 !!!\n"
                          "Tajā tas glabā atvērto lokālo datu bāzu bloķēšanas un darba failus. Pārbaudiet, vai "
                          "diskā ir brīva vieta; ja mapē ir cita lietotāja faili, izdzēsiet mapi (vajadzības "
                          "gadījumā ar datora administratora palīdzību) un mēģiniet vēlreiz.\n%2")
        .arg(engineFolder(), detail);
}

} // namespace kv::db
