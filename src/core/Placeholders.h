#pragma once

#include <QString>

namespace kv::db {
class Transaction;
}

namespace kv::core {

// Makes sure the "not chosen" row with key 1 exists in a classifier table.
// Only tables of the fixed list below are accepted. Does not commit.
void EnsurePlaceholderRow(kv::db::Transaction& tr, const QString& tableName);

// N_PASNIEDZEJS, N_STUDPROGR, N_STUDKURSS, N_RAJONS, N_STUDENTS, N_TEMA,
// N_USERGROUP, N_TELPA, N_PRECE, in this order.
void EnsurePlaceholderRows(kv::db::Transaction& tr);

} // namespace kv::core
