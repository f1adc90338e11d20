#pragma once

// How a connection's statements read a table, from the engine's own counters.

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QString>

namespace kv::test {

// The rows of `table` that `connection` has read in storage order (not along
// an index) since it attached. A statement that finds its rows by key leaves
// the count as it was; one that reads the whole table adds every row.
inline qint64 RowsReadInOrder(kv::db::Connection& connection, const QString& table)
{
    // the counters are a snapshot taken once per transaction: a new one each time
    kv::db::Transaction look(connection, kv::db::Transaction::Access::ReadOnly);
    return kv::db::Query::scalar(look, QStringLiteral(
        "SELECT COALESCE(SUM(R.MON$RECORD_SEQ_READS), 0) FROM MON$ATTACHMENTS A "
        "JOIN MON$TABLE_STATS T ON T.MON$STAT_ID = A.MON$STAT_ID "
        "JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = T.MON$RECORD_STAT_ID "
        "WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION AND T.MON$TABLE_NAME = :T"),
        {{QStringLiteral("T"), table}}).toLongLong();
}

} // namespace kv::test
