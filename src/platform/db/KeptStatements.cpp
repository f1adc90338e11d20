/*
 * Reuses prepared statements per transaction and SQL text. A static table keyed by the
 * transaction's address leads to the newest object for it. Each object remembers the one it
 * displaced and puts it back when destroyed, so nested objects must end in reverse order.
 */
#include "platform/db/KeptStatements.h"

#include "platform/db/Query.h"

namespace kv::db {

namespace {

// the statements kept for each transaction now (the program's one thread)
QHash<const Transaction*, KeptStatements*>& keptByTransaction()
{
    static QHash<const Transaction*, KeptStatements*> kept;
    return kept;
}

} // namespace

KeptStatements::KeptStatements(Transaction& transaction)
    : m_tr(transaction)
    , m_outer(keptByTransaction().value(&transaction))
{
    keptByTransaction().insert(&transaction, this);
}

KeptStatements::~KeptStatements()
{
    m_bySql.clear();
    if (m_outer)
        keptByTransaction().insert(&m_tr, m_outer);
    else
        keptByTransaction().remove(&m_tr);
}

Query& KeptStatements::statement(const QString& sql)
{
    const auto it = m_bySql.constFind(sql);
    if (it != m_bySql.constEnd())
        return **it;
    auto q = std::make_shared<Query>(m_tr, sql); // a statement that does not prepare is not kept
    // The hash holds pointers, so references already handed out stay valid when it grows.
    m_bySql.insert(sql, q);
    return *q;
}

KeptStatements* KeptStatements::of(const Transaction& transaction)
{
    return keptByTransaction().value(&transaction);
}

Query& KeptStatements::statementFor(Transaction& transaction, const QString& sql, std::unique_ptr<Query>& own)
{
    if (KeptStatements* kept = of(transaction)) {
        Query& q = kept->statement(sql);
        // Values bound by the previous use must not carry over.
        q.clearBindings();
        return q;
    }
    // The caller's pointer owns this one, so the returned reference lasts only until own is reset
    // or destroyed.
    own = std::make_unique<Query>(transaction, sql);
    return *own;
}

} // namespace kv::db
