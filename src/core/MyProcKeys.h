#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace kv::db {
class Transaction;
}

namespace kv::core {

// Key lists travel between windows as text: keys joined by "," ("12,34").
// Before such a list reaches a statement it is read here, so only whole
// numbers ever become part of SQL.

// The keys of a list text; blanks around items are allowed, an empty text
// gives an empty list. Nothing when an item is not a whole number.
std::optional<QList<int>> ParseKeyList(const QString& text);

// The most keys the database takes in one "IN (…)".
constexpr int MaxKeysPerIn = 1500;

// The keys cut into runs of at most MaxKeysPerIn, for one statement per run.
QList<QList<int>> SplitKeys(const QList<int>& keys, int perRun = MaxKeysPerIn);

// "(COLUMN IN (1,2,…) OR COLUMN IN (…))" with a run of at most MaxKeysPerIn
// keys per IN; "(1=0)" for no keys. `column` is a name from the calling code
// ("O_STUDPLANI.ISN"); anything else throws std::invalid_argument. The
// statement's text carries every key (a whole college: well over 100 KB to
// send and parse with each statement): a statement over keys the user chose
// goes through KeySet instead.
QString KeyInCondition(const QString& column, const QList<int>& keys);

// The keys a statement is restricted to, any number of them (a whole college
// ticked in the student list):
//
//   const KeySet chosen(tr, students);
//   Query q(tr, "SELECT … FROM N_STUDENTS WHERE " + chosen.condition("N_STUDENTS.ISN"));
//
// A few (up to MaxKeysPerIn) go into the statement as one literal list, which
// the server reads along the column's index. More are written in bulk into
// the transaction's own key table (KV_ATSLEGAS, which no other transaction
// sees and which empties itself when the transaction ends). The statements
// run in the transaction the set was made in; a read-only one will do. The
// set removes its rows when it goes, so a long-lived reading transaction does
// not gather them.
//
// How the statement meets the key table decides what the server reads. A
// condition is checked row by row against whatever the rest of the statement
// reads: the whole table where nothing else restricts it, which is right for
// a table about the size of the set (the students of a college ticked). Where
// the table is large beside the keys (invoices, payments, grades, plan rows),
// join(), update() and deleteFrom() let the key table lead and read each
// keyed row along the column's index: 2,000 rows of 200,000 are read as
// 2,000, not 200,000.
class KeySet {
public:
    KeySet(kv::db::Transaction& tr, const QList<int>& keys);
    ~KeySet();
    KeySet(const KeySet&) = delete;
    KeySet& operator=(const KeySet&) = delete;

    // The keys once each, ascending.
    const QList<int>& keys() const { return m_keys; }
    bool isEmpty() const { return m_keys.isEmpty(); }
    int size() const { return int(m_keys.size()); }
    // Whether the keys went into the key table (more than one list takes).
    bool inTable() const { return m_inTable; }

    // "COLUMN is one of the keys" as a condition in parentheses; "(1=0)" for
    // no keys. `column` as for KeyInCondition.
    QString condition(const QString& column) const;

    // The same restriction as a join, to put in FROM right after the table
    // of `column` (names from the calling code, as for KeyInCondition):
    //
    //   "SELECT … FROM O_STUDPLANI " + rows.join("O_STUDPLANI.ISN") + " LEFT JOIN … WHERE …"
    //
    // It joins one row per key at most, so the statement's rows are those the
    // condition would give. Before any LEFT JOIN: the server reads the tables
    // of an outer join in the order written, and the key table could not lead.
    QString join(const QString& column) const;

    // "UPDATE `table` SET `set`" and "DELETE FROM `table`" of the rows whose
    // `column` is one of the keys. `table` and `column` are names from the
    // calling code (anything else throws std::invalid_argument), `set` is the
    // calling code's SET list ("KZQ_EXPORT = 'T'", values as parameters).
    QString update(const QString& table, const QString& column, const QString& set) const;
    QString deleteFrom(const QString& table, const QString& column) const;

private:
    void drop() noexcept;
    // "MERGE INTO `table` USING the key table … WHEN MATCHED THEN `action`"
    QString merge(const QString& table, const QString& column, const QString& action) const;

    kv::db::Transaction& m_tr;
    QList<int> m_keys;
    int m_set; // the set's number: its rows in the key table, its name in a join
    bool m_inTable = false;
};

// A student key list as it passes between windows: keys joined by ",".
QString JoinKeys(const QList<int>& keys);

} // namespace kv::core
