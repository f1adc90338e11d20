#pragma once

#include <QString>

namespace kv::db {
class Transaction;
}

namespace kv::core {

// Makes sure the "not chosen" row with key 1 exists in a classifier table.
// Only tables of the fixed list below are accepted. Does not commit.
void EnsurePlaceholderRow(kv::db::Transaction& tr, const QString& tableName);
// Inserts that row without looking first: a key 1 already there, committed
// or not, fails the insert. For work that claims an empty table by it.
void InsertPlaceholderRow(kv::db::Transaction& tr, const QString& tableName);

// N_PASNIEDZEJS, N_STUDPROGR, N_STUDKURSS, N_RAJONS, N_STUDENTS, N_TEMA,
// N_USERGROUP, N_TELPA, N_PRECE, in this order.
void EnsurePlaceholderRows(kv::db::Transaction& tr);

// Whether key 1 of the table is its "not chosen" row (a table of the list
// above), which no list edits or deletes. In every other table (grades,
// orders, invoices, payments, lessons, order kinds, …) key 1 is an ordinary
// row like any other.
bool HasPlaceholderRow(const QString& tableName);

} // namespace kv::core
