#pragma once

#include <QDateTime>
#include <QString>

namespace kv::db {
class Transaction;
}

namespace kv::core {

// Writes one row of the operation log O_OPERACIJAS in the caller's
// transaction (the caller's commit makes it permanent). It never interrupts
// the caller: a failed write is reported on standard error, not raised.
// Returns whether the row was written.
bool WriteOperationLog(kv::db::Transaction& tr, const QString& key, const QString& number, const QString& tableName,
                       const QDateTime& documentDate, int rowKey, const QString& note = {});

} // namespace kv::core
