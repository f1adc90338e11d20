#include "platform/db/Connection.h"

#include "platform/db/DatabasePath.h"
#include "platform/db/DbError.h"
#include "platform/db/EngineFolder.h"
#include "platform/db/FbApi.h"
#include "platform/db/InstallationLogin.h"
#include "platform/db/Migrations.h"
#include "platform/db/OpenWrites.h"
#include "platform/settings/Settings.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>

#include <algorithm>
#include <functional>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

using namespace Firebird;

namespace kv::db {

namespace fb {

IMaster* master()
{
    return engineMaster();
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
    const QString text = QString::fromUtf8(buf);
    // the engine's own trouble with its folder is no fault of the database:
    // told in Latvian, with the folder, before the engine's words, and with
    // none of the codes that would tell it as the database's (a file that is
    // not there); without a folder of its own (the user has none) nothing
    // the engine says is about it
    if (const QString folder = engineFolder(); !folder.isEmpty() && text.contains(folder))
        throw ToldError(engineFolderMessage({}).trimmed(), text, {}, 0, statement);
    QList<qint64> codes;
    QStringList words; // the texts the codes name: an input-output error's operation and file
    int systemError = 0;
    const intptr_t* v = st->getErrors();
    // the vector is a list of (argument kind, value) pairs; isc_arg_gds carries codes
    while (v && *v != isc_arg_end) {
        const intptr_t kind = v[0];
        if (kind == isc_arg_gds)
            codes << static_cast<qint64>(v[1]);
        else if (kind == isc_arg_string)
            words << QString::fromUtf8(reinterpret_cast<const char*>(v[1]));
        else if (kind == isc_arg_unix && systemError == 0)
            systemError = static_cast<int>(v[1]);
        v += kind == isc_arg_cstring ? 3 : 2;
    }
    const int sqlCode = codes.isEmpty() ? 0 : static_cast<int>(isc_sqlcode(reinterpret_cast<const ISC_STATUS*>(st->getErrors())));
    // a connection the engine or the server closed under the program says
    // only "connection shutdown", which does not tell a user what happened
    if (codes.contains(isc_att_shutdown))
        throw ToldError(connectionClosedText(), text, codes, sqlCode, statement);
    // a write the file-size limit cut short is told by the engine with
    // another call's error number: the system's own reason instead
    if (codes.value(0) == isc_io_error && codes.contains(isc_io_write_err) && words.size() >= 2)
        if (const QString told = writeLimitedMessage(words[1], systemError); !told.isEmpty())
            throw ToldError(told, text, codes, sqlCode, statement);
    throw DbError(text, codes, sqlCode, statement);
}

} // namespace fb

namespace {

IXpbBuilder* buildDpb(ThrowStatusWrapper& status, const ConnectionOptions& options, bool create, int forcedWrites = -1)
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
    if (forcedWrites >= 0)
        dpb->insertInt(&status, isc_dpb_force_write, forcedWrites);
    return dpb;
}

// The embedded engine opens the database file, its lock table and its shared
// memory without close-on-exec, so a program started while a database is open
// (a viewer or mail client through the desktop, gbak) kept them open, and
// with them the engine's lock on the file, after Kolvara closed the database:
// the next start was refused as "in use". After each attach every descriptor
// beyond the standard three is made close-on-exec; this program hands nothing
// to the programs it starts by inheritance.
void keepEngineFilesFromChildren()
{
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return;
    const int own = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd <= 2 || fd == own)
            continue;
        const int flags = fcntl(static_cast<int>(fd), F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC))
            fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
    }
    closedir(dir);
}

// Which file the engine holds open for the attachment, as the engine names
// it (engineFileId): asked of the engine itself, since the name may stand
// for another file by now.
QString heldFile(IAttachment* att)
{
    const unsigned char items[] = {fb_info_db_file_id, isc_info_end};
    unsigned char buffer[256] = {};
    ThrowStatusWrapper status(fb::master()->getStatus());
    try {
        att->getInfo(&status, sizeof items, items, sizeof buffer, buffer);
        status.dispose();
    } catch (const FbException& e) {
        status.dispose();
        fb::rethrow(e);
    }
    if (buffer[0] != fb_info_db_file_id)
        return {};
    const auto length = qsizetype(isc_portable_integer(buffer + 1, 2));
    if (length <= 0 || length > qsizetype(sizeof buffer) - 3)
        return {};
    return QString::fromLatin1(reinterpret_cast<const char*>(buffer + 3), length);
}

bool anyGiven(const ConnectionOptions& options)
{
    return !options.user.isEmpty() || !options.password.isEmpty() || !options.role.isEmpty();
}

} // namespace

CheckedAttach checkedAttach(const QString& databaseName, const ConnectionOptions& options, bool create)
{
    CheckedAttach checked{databaseName, options};
    if (isLocalDatabaseFile(databaseName)) {
        bool exists = false;
        checked.file = walkedDatabaseFile(databaseName, &exists);
        checkEngineFolder(checked.file);
        checkOwnDatabaseFile(databaseName);
        if (checked.file != databaseName)
            checkOwnDatabaseFile(checked.file);
        // another user could put a file under a name that leads nowhere
        // between this look and the engine's open
        if (!exists && !create)
            throw DbError(QStringLiteral("Datu bāzes faila %1 nav (%2).")
                              .arg(databaseName, QString::fromLocal8Bit(std::strerror(ENOENT))),
                          {isc_io_error});
    }
    if (anyGiven(options))
        return checked;
    const auto login = connectionOptionsFor(databaseName);
    if (!login)
        throw Refused(kv::settings::refusalMessage(login.refusal()));
    checked.options = *login;
    return checked;
}

namespace {

// Attaches to the database (or creates it) and hands the attachment to
// `use`; the parameter block and the status are freed whatever happens, and a
// Firebird error leaves as a DbError. Returns the file the engine was given.
QString withAttachment(const QString& databaseName, const ConnectionOptions& given, bool create, int forcedWrites,
                       const std::function<void(ThrowStatusWrapper& status, IAttachment* att)>& use)
{
    const CheckedAttach checked = checkedAttach(databaseName, given, create);
    const ConnectionOptions& options = checked.options;
    ThrowStatusWrapper status(fb::master()->getStatus());
    IXpbBuilder* dpb = nullptr;
    try {
        dpb = buildDpb(status, options, create, forcedWrites);
        IProvider* prov = fb::master()->getDispatcher();
        const QByteArray name = checked.file.toUtf8();
        IAttachment* att = create
            ? prov->createDatabase(&status, name.constData(), dpb->getBufferLength(&status), dpb->getBuffer(&status))
            : prov->attachDatabase(&status, name.constData(), dpb->getBufferLength(&status), dpb->getBuffer(&status));
        keepEngineFilesFromChildren();
        use(status, att);
        prov->release();
        dpb->dispose();
        status.dispose();
    } catch (const FbException& e) {
        if (dpb) dpb->dispose();
        status.dispose();
        fb::rethrow(e);
    }
    return checked.file;
}

} // namespace

void checkOwnDatabaseFile(const QString& databaseName)
{
    if (!isLocalDatabaseFile(databaseName))
        return;
    if (const auto refused = kv::settings::checkOwnDatabase(databaseName))
        throw Refused(kv::settings::refusalMessage(*refused));
}

Connection::Connection()
    : m_default(std::make_unique<Transaction>(*this, Transaction::Access::ReadOnly))
{
}

Connection::~Connection()
{
    try {
        close();
    } catch (const std::exception& e) {
        qWarning("closing the database failed: %s", e.what());
    }
    m_default.reset();
    // a Transaction that outlives its connection must not reach back into it
    for (Transaction* t : m_transactions) {
        t->forget();
        t->m_connection = nullptr;
    }
}

void Connection::open(const QString& databaseName, const ConnectionOptions& options,
                      std::optional<kv::settings::FileIdentity> file)
{
    close();
    withAttachment(databaseName, options, false, -1, [this](ThrowStatusWrapper&, IAttachment* att) { m_attachment = att; });
    m_databaseName = databaseName;
    m_options = options;
    m_checkedFile = file;
    if (!file)
        return;
    const auto closeQuietly = [this] {
        try {
            close();
        } catch (const DbError&) {
            // what brought us here is what is told
        }
    };
    QString held;
    try {
        held = heldFile(m_attachment);
    } catch (const DbError&) {
        closeQuietly();
        throw;
    }
    if (held != engineFileId(file->device, file->inode)) {
        closeQuietly();
        throw Refused(kv::settings::refusalMessage(kv::settings::replacedFileRefusal(databaseName)));
    }
}

void Connection::close()
{
    if (!m_attachment)
        return;
    // work given up here: only then does an attachment the engine has shut
    // down already (at the end of the process) lose anything worth a word
    const bool unfinished = WriteOpen(*this);
    ThrowStatusWrapper status(fb::master()->getStatus());
    try {
        // whatever is still open is unfinished work: it goes back
        for (Transaction* t : m_transactions) {
            if (t->isActive()) {
                try {
                    t->rollback();
                } catch (const DbError&) {
                    t->forget();
                }
            }
        }
        m_attachment->detach(&status);
        m_attachment = nullptr;
        status.dispose();
    } catch (const FbException& e) {
        // the attachment is gone either way; free our handles
        for (Transaction* t : m_transactions)
            t->forget();
        m_attachment->release();
        m_attachment = nullptr;
        status.dispose();
        try {
            fb::rethrow(e);
        } catch (const DbError& error) {
            if (unfinished || !error.codes().contains(isc_att_shutdown))
                throw;
        }
    }
}

void Connection::setForcedWrites(const QString& databaseName, const ConnectionOptions& options, bool on)
{
    withAttachment(databaseName, options, false, on ? 1 : 0,
                   [](ThrowStatusWrapper& status, IAttachment* att) { att->detach(&status); });
}

void Connection::createDatabase(const QString& databaseName, const ConnectionOptions& options, bool forcedWrites,
                                const QList<QByteArray>& firstStatements, const std::function<void()>& beforeFirstCommit)
{
    const QString file = withAttachment(databaseName, options, true, forcedWrites ? -1 : 0, [&](ThrowStatusWrapper& status, IAttachment* att) {
        ITransaction* tr = att->startTransaction(&status, 0, nullptr);
        for (const QByteArray& statement : firstTransaction(firstStatements))
            att->execute(&status, tr, 0, statement.constData(), 3, nullptr, nullptr, nullptr, nullptr);
        if (beforeFirstCommit)
            beforeFirstCommit();
        tr->commit(&status);
        att->detach(&status);
    });
    // The engine gives a new file its group's access (0660); the database
    // will hold every personal code: its owner's alone, before anything of
    // the college is in it. A server's file is the server's business.
    if (isLocalDatabaseFile(databaseName) && ::chmod(QFile::encodeName(file).constData(), S_IRUSR | S_IWUSR) != 0)
        throw DbError(QStringLiteral("Datu bāzes failam neizdevās liegt piekļuvi citiem (%1): %2")
                          .arg(databaseName, QString::fromLocal8Bit(std::strerror(errno))));
}

QList<QByteArray> Connection::firstTransaction(const QList<QByteArray>& firstStatements)
{
    // Latvian sort order for every text column of the database's own code page
    return QList<QByteArray>{QByteArrayLiteral("ALTER CHARACTER SET WIN1257 SET DEFAULT COLLATION WIN1257_LV")}
        + firstStatements;
}

bool WriteOpen(const Connection& connection)
{
    const auto& list = connection.m_transactions;
    return std::any_of(list.cbegin(), list.cend(), [](const Transaction* t) { return t->isActive() && !t->isReadOnly(); });
}

namespace {

// Work given up (a destructor's rollback) that the engine did not take
// back: a connection closed under the program took it with it, and the
// statement that met the closed connection has told so already; anything
// else goes on the standard error in Latvian.
void tellRollbackFailed(const std::exception& e)
{
    if (isConnectionClosed(e))
        return;
    std::fprintf(stderr, "%s\n", qUtf8Printable(failureLine(QStringLiteral("Kolvara: nepabeigto darbu neizdevās atsaukt"), e)));
}

} // namespace

Transaction::Transaction(Connection& connection, Access access)
    : Transaction(connection, access, 0)
{
}

Transaction::Transaction(Connection& connection, Access access, int lockTimeoutSeconds)
    : m_connection(&connection)
    , m_access(access)
    , m_lockTimeout(std::max(lockTimeoutSeconds, 0))
{
    m_connection->m_transactions.push_back(this);
}

Transaction::~Transaction()
{
    if (m_handle) {
        try {
            rollback();
        } catch (const std::exception& e) {
            tellRollbackFailed(e);
            forget();
        }
    }
    if (m_connection) {
        auto& list = m_connection->m_transactions;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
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
    if (!m_connection || !m_connection->attachment())
        throw DbError(QStringLiteral("Datu bāze nav atvērta"));
    ThrowStatusWrapper status(fb::master()->getStatus());
    IXpbBuilder* tpb = nullptr;
    try {
        tpb = fb::util()->getXpbBuilder(&status, IXpbBuilder::TPB, nullptr, 0);
        tpb->insertTag(&status, m_access == Access::ReadOnly ? isc_tpb_read : isc_tpb_write);
        tpb->insertTag(&status, isc_tpb_read_committed);
        tpb->insertTag(&status, isc_tpb_rec_version);
        if (m_lockTimeout > 0) {
            tpb->insertTag(&status, isc_tpb_wait);
            tpb->insertInt(&status, isc_tpb_lock_timeout, m_lockTimeout);
        } else {
            tpb->insertTag(&status, isc_tpb_nowait);
        }
        m_handle = m_connection->attachment()->startTransaction(&status, tpb->getBufferLength(&status),
                                                               tpb->getBuffer(&status));
        tpb->dispose();
        status.dispose();
    } catch (const FbException& e) {
        if (tpb) tpb->dispose();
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

QByteArray Transaction::newSavepointName()
{
    return "KV_SP_" + QByteArray::number(++m_savepoints);
}

void Transaction::execute(const QByteArray& statement)
{
    ITransaction* tr = handle();
    KV_TR_CALL(m_connection->attachment()->execute(&status, tr, 0, statement.constData(), 3, nullptr, nullptr, nullptr,
                                                  nullptr))
}

UnitOfWork::UnitOfWork(Connection& connection)
    : m_tr(connection)
{
}

UnitOfWork::~UnitOfWork()
{
    if (m_done)
        return;
    try {
        m_tr.rollback();
    } catch (const std::exception& e) {
        tellRollbackFailed(e);
    }
}

void UnitOfWork::commit()
{
    m_tr.commit();
    m_done = true;
}

void UnitOfWork::rollback()
{
    m_done = true;
    m_tr.rollback();
}

Savepoint::Savepoint(Transaction& transaction)
    : m_tr(transaction)
    , m_name(transaction.newSavepointName())
{
    if (m_tr.isReadOnly())
        throw DbError(QStringLiteral("Rakstīt drīkst tikai savā darba vienībā (UnitOfWork), ne lasīšanas transakcijā"));
    m_tr.execute("SAVEPOINT " + m_name);
}

Savepoint::~Savepoint()
{
    if (m_done || !m_tr.isActive())
        return;
    try {
        rollback();
    } catch (const std::exception& e) {
        tellRollbackFailed(e);
    }
}

void Savepoint::commit()
{
    m_done = true;
    if (m_tr.isActive())
        m_tr.execute("RELEASE SAVEPOINT " + m_name);
}

void Savepoint::rollback()
{
    m_done = true;
    if (!m_tr.isActive())
        return;
    m_tr.execute("ROLLBACK TO SAVEPOINT " + m_name);
    m_tr.execute("RELEASE SAVEPOINT " + m_name);
}

} // namespace kv::db
