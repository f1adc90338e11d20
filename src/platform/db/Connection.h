#pragma once

#include <QString>
#include <memory>

namespace Firebird {
class IAttachment;
class ITransaction;
}

namespace kv::db {

class Transaction;

struct ConnectionOptions {
    QString user;      // empty: embedded default (SYSDBA)
    QString password;  // never logged
    QString role;
};

// One attachment to a Firebird database: an embedded file path ("/data/x.fdb")
// or a server path ("host:/data/x.fdb"). The client always speaks UTF-8; the
// server transliterates to the database's code page.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void open(const QString& databaseName, const ConnectionOptions& options = {});
    void close();
    bool isOpen() const { return m_attachment != nullptr; }
    const QString& databaseName() const { return m_databaseName; }

    // The connection's default transaction: read committed, record versions,
    // no wait. It starts by itself with the first statement.
    Transaction& defaultTransaction() { return *m_default; }

    // Creates a new dialect-3 database with default character set WIN1257.
    static void createDatabase(const QString& databaseName, const ConnectionOptions& options = {});

    Firebird::IAttachment* attachment() const { return m_attachment; }

private:
    QString m_databaseName;
    Firebird::IAttachment* m_attachment = nullptr;
    std::unique_ptr<Transaction> m_default;
};

class Transaction {
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    Connection& connection() const { return m_connection; }
    bool isActive() const { return m_handle != nullptr; }
    void start();
    void commit();
    void rollback();
    void commitRetaining();
    void rollbackRetaining();
    // The system's one commit: retaining, and only while a transaction is active.
    void commitRetainingIfActive();
    // Starts the transaction when it is not active; used by every statement.
    Firebird::ITransaction* handle();

private:
    friend class Connection;
    void forget();
    Connection& m_connection;
    Firebird::ITransaction* m_handle = nullptr;
};

// A write that must land whole: commit() makes it permanent, leaving the scope
// without commit() rolls it back (retaining, so the session's datasets live on).
class UnitOfWork {
public:
    explicit UnitOfWork(Transaction& transaction) : m_tr(transaction) {}
    ~UnitOfWork();
    void commit();

private:
    Transaction& m_tr;
    bool m_done = false;
};

} // namespace kv::db
