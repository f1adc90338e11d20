#pragma once

// Work that runs the same few statements for every line of a long file (an
// import) keeps them prepared instead of preparing each anew per line:
//
//   kv::db::KeptStatements kept(uow.transaction());
//   for (...) Query::execute(uow.transaction(), sql, values); // prepared once
//
// While the object lives, Query's one-call helpers (select, scalar, execute,
// insertReturningIsn) on that transaction reuse one prepared statement per
// SQL text; each call still binds only its own values. The object must end
// before its transaction's connection closes. Not for schema changes: a
// prepared statement keeps its tables in use until the object ends.

#include <QHash>
#include <QString>
#include <memory>

namespace kv::db {

class Query;
class Transaction;

class KeptStatements {
public:
    explicit KeptStatements(Transaction& transaction);
    ~KeptStatements();
    KeptStatements(const KeptStatements&) = delete;
    KeptStatements& operator=(const KeptStatements&) = delete;

    // The kept statement of `sql`, prepared on its first use.
    Query& statement(const QString& sql);
    int size() const { return int(m_bySql.size()); }

    // The statements kept for a transaction, if any.
    static KeptStatements* of(const Transaction& transaction);
    // The statement of `sql` for one use: the transaction's kept one (its
    // bindings cleared) while statements are kept for it, else a new one
    // made in `own`. What the one-call helpers of Query use, and code that
    // needs a statement's cursor or exact values on the same terms:
    //   std::unique_ptr<Query> own;
    //   Query& q = KeptStatements::statementFor(tr, sql, own);
    static Query& statementFor(Transaction& transaction, const QString& sql, std::unique_ptr<Query>& own);

private:
    Transaction& m_tr;
    KeptStatements* m_outer; // kept for the same transaction before this one
    QHash<QString, std::shared_ptr<Query>> m_bySql;
};

} // namespace kv::db
