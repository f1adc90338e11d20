#pragma once

#include "platform/settings/FileIdentity.h"

#include <QString>
#include <QByteArray>
#include <QList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Firebird {
class IAttachment;
class ITransaction;
}

namespace kv::db {

class Transaction;

// How the system writes (one model for every writer):
//
//   kv::db::UnitOfWork uow(connection);        // a new transaction of its own
//   SaveSomething(uow.transaction(), ...);     // logic takes the transaction it works in
//   {
//       kv::db::Savepoint line(uow.transaction()); // a nested unit: a SAVEPOINT
//       ...; line.commit();                    // leaving without commit() undoes only the nested part
//   }
//   uow.commit();                              // hard commit; the destructor rolls back otherwise
//
// Each user operation is one short unit of work with a hard commit or
// rollback of its own work only. Logic never commits; it takes the
// Transaction& it works in, so a test can run it on a second connection as
// another workstation would. The connection's long-lived default
// transaction is read-only and serves reading lists; a write on it fails
// loudly. Every transaction is read committed, record versions, no wait: a
// row another workstation is changing is refused at once, not waited for.

// How an attach logs in. All three left empty: the installation decides
// (connectionOptionsFor: the embedded engine's own login for a local file,
// the installation's server login for a server's database); anything given
// is used as given.
struct ConnectionOptions {
    QString user;
    QString password;  // never logged
    QString role;
};

// One attachment to a Firebird database: an embedded file path ("/data/x.fdb")
// or a server path ("host:/data/x.fdb"). The client always speaks UTF-8; the
// server transliterates to the database's code page.
//
// Every attach (open, createDatabase, setForcedWrites) passes checkedAttach()
// first: a local file is given to the engine only by the path followed from
// "/" (links and ".." as the system takes them) when nobody but the user and
// root can change what it leads to; a refusal leaves as kv::db::Refused.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // `file`, given for a local database file: the file a check found under
    // the name. What stands there may change before the engine opens it (a
    // link put in its place by whoever may write the folder), so the engine
    // must hold that very file open; else it is closed again at once, before
    // anything is read or run in it, and refused (Refused), telling what
    // stands under the name now. Kept: opening it again after an upgrade
    // asks the same.
    void open(const QString& databaseName, const ConnectionOptions& options = {},
              std::optional<kv::settings::FileIdentity> file = {});
    // Rolls back every transaction still active on it, then detaches.
    void close();
    bool isOpen() const { return m_attachment != nullptr; }
    const QString& databaseName() const { return m_databaseName; }
    // The options it was opened with, as given (to open the same database
    // again: left empty, the installation decides again).
    const ConnectionOptions& options() const { return m_options; }
    // The file it was opened to hold, when given.
    const std::optional<kv::settings::FileIdentity>& checkedFile() const { return m_checkedFile; }

    // The connection's read-only transaction for reading lists. It starts by
    // itself with the first statement and lives as long as the attachment.
    Transaction& defaultTransaction() { return *m_default; }

    // Creates a new dialect-3 database with default character set WIN1257.
    // Without forced writes the engine does not wait for the disk at each
    // commit: only for a file nobody uses yet (see setForcedWrites).
    // The database's first transaction runs firstTransaction(firstStatements)
    // (what marks the database as ours) and commits right after the
    // creation; `beforeFirstCommit` is called before it commits. On a server
    // the two are not one step: cut off between them (the server stopped,
    // the program killed), the database is left there empty.
    static void createDatabase(const QString& databaseName, const ConnectionOptions& options = {},
                               bool forcedWrites = true, const QList<QByteArray>& firstStatements = {},
                               const std::function<void()>& beforeFirstCommit = {});
    // What a new database's first transaction runs: the Latvian sort order
    // as the default of its code page, then `firstStatements`.
    static QList<QByteArray> firstTransaction(const QList<QByteArray>& firstStatements);
    // Turns the database's forced writes on or off (owner only).
    static void setForcedWrites(const QString& databaseName, const ConnectionOptions& options, bool on);

    Firebird::IAttachment* attachment() const { return m_attachment; }

private:
    friend class Transaction;
    friend bool WriteOpen(const Connection& connection);
    QString m_databaseName;
    ConnectionOptions m_options;
    std::optional<kv::settings::FileIdentity> m_checkedFile;
    Firebird::IAttachment* m_attachment = nullptr;
    std::vector<Transaction*> m_transactions; // every Transaction object on this connection
    std::unique_ptr<Transaction> m_default;
};

// What an attach gives the engine.
struct CheckedAttach {
    // A local file's path as the system reaches it (kv::db::walkPath), the
    // one name the engine and everything done with the file use; a server's
    // database as given.
    QString file;
    ConnectionOptions options;
};

// What every attach of the program passes before the engine sees the
// database, so that no entry can forget it (Connection's own, the question
// whether a login may make a backup, the engine's backup of a local file):
// a local file only by a path nobody but the user and root can change
// (walkedDatabaseFile: the engine opens the name twice, and whatever stands
// under it the second time is written), one in the program's own folders
// only when it is the user's own (one another user planted there is neither
// opened nor made over), one to be opened only when it is there (a name
// that leads nowhere is told as the engine tells a file not there:
// isFileNotOpened), and the login it is opened with. Options left empty are
// the installation's: the embedded engine's own for a local file, whatever
// the installation file holds, and the server login of the installation
// file for a server's database; options given (a test's own) are used as
// given, for a local file as for a server's. The program's refusal leaves
// as Refused, an engine folder that cannot be used as DbError. `create`: the
// file is to be made, so nothing stands there yet.
CheckedAttach checkedAttach(const QString& databaseName, const ConnectionOptions& options, bool create = false);

// Throws Refused when `databaseName` is a local database file in the
// program's own folders that is not the user's own (a link, another user's,
// a second name of a file, open to others' writes): every attach checks the
// name it opens, and a create the name it will take as well.
void checkOwnDatabaseFile(const QString& databaseName);

class Transaction {
public:
    enum class Access { ReadWrite, ReadOnly };
    explicit Transaction(Connection& connection, Access access = Access::ReadWrite);
    // A transaction that waits up to `lockTimeoutSeconds` for a row another
    // transaction holds, instead of failing at once (the schema migrations:
    // they wait for another upgrade of the same database to end).
    Transaction(Connection& connection, Access access, int lockTimeoutSeconds);
    ~Transaction(); // rolls back when still active
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    Connection& connection() const { return *m_connection; }
    bool isActive() const { return m_handle != nullptr; }
    bool isReadOnly() const { return m_access == Access::ReadOnly; }
    void start();
    void commit();
    void rollback();
    // Starts the transaction when it is not active; used by every statement.
    Firebird::ITransaction* handle();

    // Savepoints, for nested units (see Savepoint).
    QByteArray newSavepointName();
    void execute(const QByteArray& statement);

private:
    friend class Connection;
    void forget();
    Connection* m_connection; // null once the connection is gone
    Access m_access;
    int m_lockTimeout = 0; // 0: no wait
    Firebird::ITransaction* m_handle = nullptr;
    int m_savepoints = 0;
};

// One user operation: a transaction of its own on the connection. commit()
// makes it permanent; leaving the scope without commit() rolls it back. Both
// are hard: nothing of another window's work is touched.
class UnitOfWork {
public:
    explicit UnitOfWork(Connection& connection);
    ~UnitOfWork();
    UnitOfWork(const UnitOfWork&) = delete;
    UnitOfWork& operator=(const UnitOfWork&) = delete;

    Transaction& transaction() { return m_tr; }
    void commit();
    void rollback();

private:
    Transaction m_tr;
    bool m_done = false;
};

// A unit nested in a transaction: a SAVEPOINT. commit() keeps its work in the
// outer transaction (whose own commit makes it permanent); leaving the scope
// without commit() undoes only what was done since the savepoint.
class Savepoint {
public:
    explicit Savepoint(Transaction& transaction);
    ~Savepoint();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;

    Transaction& transaction() { return m_tr; }
    void commit();
    void rollback();

private:
    Transaction& m_tr;
    QByteArray m_name;
    bool m_done = false;
};

} // namespace kv::db
