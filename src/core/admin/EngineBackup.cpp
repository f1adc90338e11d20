#include "core/admin/EngineBackup.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/EngineFolder.h"

#include <QByteArray>
#include <firebird/Interface.h>
#include <ibase.h>

using namespace Firebird;

namespace kv::core {

namespace {

QString statusText(IStatus* status)
{
    char buffer[2048];
    kv::db::engineMaster()->getUtilInterface()->formatStatus(buffer, sizeof buffer, status);
    return QString::fromUtf8(buffer);
}

} // namespace

QString RunEngineBackup(const QString& databasePath, const QString& backupPath, bool noGarbageCollection,
                        const std::function<void(const QString&)>& line)
{
    // the engine's service opens the file itself: it passes first what
    // every attach of the program passes (a path nobody else can change, the
    // user's own file, the engine's folder) and is given the path checked
    QString database;
    try {
        database = kv::db::checkedAttach(databasePath, {}).file;
    } catch (const kv::db::Refused&) {
        throw;
    } catch (const kv::db::DbError& e) {
        return e.serverText();
    }
    IMaster* master = kv::db::engineMaster();
    IUtil* util = master->getUtilInterface();
    ThrowStatusWrapper status(master->getStatus());
    IProvider* provider = nullptr;
    IService* service = nullptr;
    IXpbBuilder* attach = nullptr;
    IXpbBuilder* start = nullptr;
    QString error;
    try {
        provider = master->getDispatcher();
        attach = util->getXpbBuilder(&status, IXpbBuilder::SPB_ATTACH, nullptr, 0);
        attach->insertString(&status, isc_spb_user_name, "SYSDBA");
        service = provider->attachServiceManager(&status, "service_mgr", attach->getBufferLength(&status),
                                                 attach->getBuffer(&status));
        start = util->getXpbBuilder(&status, IXpbBuilder::SPB_START, nullptr, 0);
        start->insertTag(&status, isc_action_svc_backup);
        const QByteArray db = database.toUtf8();
        const QByteArray file = backupPath.toUtf8();
        start->insertString(&status, isc_spb_dbname, db.constData());
        start->insertString(&status, isc_spb_bkp_file, file.constData());
        if (noGarbageCollection)
            start->insertInt(&status, isc_spb_options, isc_spb_bkp_no_garbage_collect);
        start->insertTag(&status, isc_spb_verbose);
        service->start(&status, start->getBufferLength(&status), start->getBuffer(&status));

        // read the report line by line until the service has nothing more;
        // a failure of the backup itself arrives as an error of the query
        const unsigned char request[] = {isc_info_svc_line};
        unsigned char buffer[8192];
        for (;;) {
            service->query(&status, 0, nullptr, sizeof request, request, sizeof buffer, buffer);
            if (buffer[0] != isc_info_svc_line)
                break;
            const int length = buffer[1] | (buffer[2] << 8);
            if (length == 0)
                break;
            if (line)
                line(QString::fromUtf8(reinterpret_cast<const char*>(buffer + 3), length).trimmed());
        }
    } catch (const FbException& e) {
        error = statusText(e.getStatus());
    }
    if (start)
        start->dispose();
    if (attach)
        attach->dispose();
    if (service) {
        try {
            service->detach(&status);
        } catch (const FbException&) {
            service->release();
        }
    }
    if (provider)
        provider->release();
    status.dispose();
    return error;
}

} // namespace kv::core
