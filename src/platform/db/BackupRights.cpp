/*
 * Tests the right to back up by making one attachment marked as the backup tool's and detaching at
 * once; no data is read, and the only result is whether something throws.
 */
#include "platform/db/BackupRights.h"

#include "platform/db/FbApi.h"

using namespace Firebird;

namespace kv::db {

void checkBackupAllowed(const QString& databaseName, const ConnectionOptions& options)
{
    // Stays outside the try block: a refusal leaves here before there is any engine handle to
    // free.
    const CheckedAttach checked = checkedAttach(databaseName, options);
    const ConnectionOptions& login = checked.options;
    ThrowStatusWrapper status(fb::master()->getStatus());
    IXpbBuilder* dpb = nullptr;
    IProvider* provider = nullptr;
    try {
        dpb = fb::util()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
        // as gbak attaches: the user alone, no role
        const QByteArray user = (login.user.isEmpty() ? QStringLiteral("SYSDBA") : login.user).toUtf8();
        dpb->insertString(&status, isc_dpb_user_name, user.constData());
        if (!login.password.isEmpty())
            dpb->insertString(&status, isc_dpb_password, login.password.toUtf8().constData());
        dpb->insertString(&status, isc_dpb_gbak_attach, "kolvara");
        provider = fb::master()->getDispatcher();
        const QByteArray name = checked.file.toUtf8();
        IAttachment* att = provider->attachDatabase(&status, name.constData(), dpb->getBufferLength(&status),
                                                    dpb->getBuffer(&status));
        att->detach(&status);
        provider->release();
        dpb->dispose();
        status.dispose();
    } catch (const FbException& e) {
        // Still null when building the parameter block failed, so only what was obtained is
        // released.
        if (provider)
            provider->release();
        if (dpb)
            dpb->dispose();
        // The exception holds its own clone of the status, so fb::rethrow can still read the
        // errors after this.
        status.dispose();
        fb::rethrow(e);
    }
}

} // namespace kv::db
