#include "platform/db/Connection.h"

#include "platform/db/FbApi.h"

#include <QByteArray>
#include <QDebug>

using namespace Firebird;

namespace kv::db {

namespace fb {

IMaster* master()
{
    static IMaster* m = fb_get_master_interface();
    return m;
}

IUtil* util()
{
    return master()->getUtilInterface();
}

void rethrow(const FbException& e, const QString& statement)
{
    IStatus* st = e.getStatus();
    char buf[2048];
    util()->formatStatus(buf, sizeof buf, st);
    QList<qint64> codes;
    const intptr_t* v = st->getErrors();
    // the vector is a list of (argument kind, value) pairs; isc_arg_gds carries codes
    while (v && *v != isc_arg_end) {
        const intptr_t kind = v[0];
        if (kind == isc_arg_gds)
            codes << static_cast<qint64>(v[1]);
        v += 2;
    }
    const int sqlCode = codes.isEmpty() ? 0 : static_cast<int>(isc_sqlcode(reinterpret_cast<const ISC_STATUS*>(st->getErrors())));
    throw DbError(QString::fromUtf8(buf), codes, sqlCode, statement);
}

} // namespace fb

namespace {

IXpbBuilder* buildDpb(ThrowStatusWrapper& status, const ConnectionOptions& options, bool create)
{
    IXpbBuilder* dpb = fb::util()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
    const QByteArray user = (options.user.isEmpty() ? QStringLiteral("SYSDBA") : options.user).toUtf8();
    dpb->insertString(&status, isc_dpb_user_name, user.constData());
    if (!options.password.isEmpty())
        dpb->insertString(&status, isc_dpb_password, options.password.toUtf8().constData());
    if (!options.role.isEmpty())
        dpb->insertString(&status, isc_dpb_sql_role_name, options.role.toUtf8().constData());
    dpb->insertString(&status, isc_dpb_lc_ctype, "UTF8");
    if (create) {
        dpb->insertInt(&status, isc_dpb_page_size, 8192);
        dpb->insertInt(&status, isc_dpb_sql_dialect, 3);
        dpb->insertString(&status, isc_dpb_set_db_charset, "WIN1257");
    }
    return dpb;
}

} // namespace

Connection::Connection()
    : m_default(std::make_unique<Transaction>(*this))
{
}

Connection::~Connection()
{
    try {
        close();
    } catch (const std::exception& e) {
        qWarning("closing the database failed: %s", e.what());
    }
}

void Connection::open(const QString& databaseName, const ConnectionOptions& options)
{
    close();
    ThrowStatusWrapper status(fb::master()->getStatus());
    IXpbBuilder* dpb = nullptr;
    try {
        dpb = buildDpb(status, options, false);
        IProvider* prov = fb::master()->getDispatcher();
        const QByteArray name = databaseName.toUtf8();
        m_attachment = prov->attachDatabase(&status, name.constData(), dpb->getBufferLength(&status),
                                            dpb->getBuffer(&status));
        prov->release();
        dpb->dispose();
        status.dispose();
        m_databaseName = databaseName;
    } catch (const FbException& e) {
        if (dpb) dpb->dispose();
        status.dispose();
        fb::rethrow(e);
    }
}

void Connection::close()
{
    if (!m_attachment)
        return;
    ThrowStatusWrapper status(fb::master()->getStatus());
    try {
        if (m_default->isActive())
            m_default->rollback();
        m_attachment->detach(&status);
        m_attachment = nullptr;
        status.dispose();
    } catch (const FbException& e) {
        // the attachment is gone either way; free our handle
        m_attachment->release();
        m_attachment = nullptr;
        m_default->forget();
        status.dispose();
        fb::rethrow(e);
    }
}

void Connection::createDatabase(const QString& databaseName, const ConnectionOptions& options)
{
    ThrowStatusWrapper status(fb::master()->getStatus());
    IXpbBuilder* dpb = nullptr;
    try {
        dpb = buildDpb(status, options, true);
        IProvider* prov = fb::master()->getDispatcher();
        const QByteArray name = databaseName.toUtf8();
        IAttachment* att = prov->createDatabase(&status, name.constData(), dpb->getBufferLength(&status),
                                                dpb->getBuffer(&status));
        // Latvian sort order for every text column of the database's own code page
        const char* ddl = "ALTER CHARACTER SET WIN1257 SET DEFAULT COLLATION WIN1257_LV";
        ITransaction* tr = att->startTransaction(&status, 0, nullptr);
        att->execute(&status, tr, 0, ddl, 3, nullptr, nullptr, nullptr, nullptr);
        tr->commit(&status);
        att->detach(&status);
        prov->release();
        dpb->dispose();
        status.dispose();
    } catch (const FbException& e) {
        if (dpb) dpb->dispose();
        status.dispose();
        fb::rethrow(e);
    }
}

Transaction::Transaction(Connection& connection)
    : m_connection(connection)
{
}

Transaction::~Transaction()
{
    if (m_handle) {
        try {
            rollback();
        } catch (const std::exception& e) {
            qWarning("rolling back a transaction failed: %s", e.what());
        }
    }
}

void Transaction::forget()
{
    if (m_handle) {
        m_handle->release();
        m_handle = nullptr;
    }
}

void Transaction::start()
{
    if (m_handle)
        return;
    if (!m_connection.attachment())
        throw DbError(QStringLiteral("Datu bāze nav atvērta"));
    ThrowStatusWrapper status(fb::master()->getStatus());
    try {
        IXpbBuilder* tpb = fb::util()->getXpbBuilder(&status, IXpbBuilder::TPB, nullptr, 0);
        tpb->insertTag(&status, isc_tpb_write);
        tpb->insertTag(&status, isc_tpb_read_committed);
        tpb->insertTag(&status, isc_tpb_rec_version);
        tpb->insertTag(&status, isc_tpb_nowait);
        m_handle = m_connection.attachment()->startTransaction(&status, tpb->getBufferLength(&status),
                                                               tpb->getBuffer(&status));
        tpb->dispose();
        status.dispose();
    } catch (const FbException& e) {
        status.dispose();
        fb::rethrow(e);
    }
}

ITransaction* Transaction::handle()
{
    if (!m_handle)
        start();
    return m_handle;
}

#define KV_TR_CALL(expr)                                                                                     \
    ThrowStatusWrapper status(fb::master()->getStatus());                                                    \
    try {                                                                                                    \
        expr;                                                                                                \
        status.dispose();                                                                                    \
    } catch (const FbException& e) {                                                                         \
        status.dispose();                                                                                    \
        fb::rethrow(e);                                                                                      \
    }

void Transaction::commit()
{
    if (!m_handle)
        return;
    KV_TR_CALL(m_handle->commit(&status); m_handle = nullptr)
}

void Transaction::rollback()
{
    if (!m_handle)
        return;
    KV_TR_CALL(m_handle->rollback(&status); m_handle = nullptr)
}

void Transaction::commitRetaining()
{
    KV_TR_CALL(handle()->commitRetaining(&status))
}

void Transaction::rollbackRetaining()
{
    if (!m_handle)
        return;
    KV_TR_CALL(m_handle->rollbackRetaining(&status))
}

void Transaction::commitRetainingIfActive()
{
    if (m_handle)
        commitRetaining();
}

UnitOfWork::~UnitOfWork()
{
    if (m_done)
        return;
    try {
        m_tr.rollbackRetaining();
    } catch (const std::exception& e) {
        qWarning("rolling back an unfinished write failed: %s", e.what());
    }
}

void UnitOfWork::commit()
{
    m_tr.commitRetainingIfActive();
    m_done = true;
}

} // namespace kv::db
