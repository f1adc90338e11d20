#pragma once

// One row of a table as a plain value, and the one store that reads and
// writes such rows for any table described by a TableDef. Table and column
// names reach SQL only from TableDef constants written in code; values always
// travel as parameters.
//
//   extern const kv::core::TableDef kTema;   // {"N_TEMA", {{"ISN"}, {"ISSTUDKURSS"}, {"KODS", 30}, …}}
//   kv::core::RecordStore store(kTema);
//   kv::core::Record r = store.load(key);     // empty when missing
//   r["GNOS"] = "Ievads";
//   store.update(uow.transaction(), r);      // or: int key = store.insert(uow.transaction(), r);
//
// A Record maps upper-case column names to values: text as QString, dates as
// QDate, date-times as QDateTime, numbers as int/double, binary blobs as
// QByteArray, NULL as an invalid QVariant.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace kv::db {
class Transaction;
struct RowSet;
}

namespace kv::core {

using Record = QVariantMap;

// Row `row` of a read result as a record by column name; empty when there is
// no such row.
Record RowRecord(const kv::db::RowSet& rows, int row = 0);

struct ColumnDef {
    QString name;
    int width = 0; // text width in characters (0: not a sized text); editors take their maximum length from it
};

struct TableDef {
    QString name;
    QList<ColumnDef> columns; // ISN first; the audit columns included where the table has them
    QString keyColumn = QStringLiteral("ISN");

    QStringList columnNames() const;
    int width(const QString& column) const;
    bool has(const QString& column) const;
};

// The four audit columns of documents and classifier rows.
QList<ColumnDef> AuditColumns();

// The one way a subsystem describes a table it writes: the key column ISN
// first, then `columns`, then (for tables that have them) the audit columns.
// Each subsystem keeps its tables as functions in its `tables` namespace
// (masterdata/MasterTables.h, masterdata/StudentTables.h), the fixed list
// from which table and column names reach SQL; a test compares them with the
// schema.
TableDef DescribeTable(const QString& name, const QList<ColumnDef>& columns, bool audit = true);

class RecordStore {
public:
    explicit RecordStore(const TableDef& table);

    const TableDef& table() const { return m_table; }

    // Every column present, every value NULL.
    Record blank() const;
    // The row with that key (read in the session's list transaction); an
    // empty Record when there is none.
    Record load(int key) const;
    // The same read in the caller's transaction (it sees the caller's own
    // uncommitted rows too).
    Record load(kv::db::Transaction& tr, int key) const;
    // The writers work in the caller's transaction and never commit.
    // Inserts every column but the key; returns the key the database gave the row.
    int insert(kv::db::Transaction& tr, const Record& record) const;
    // Writes every column of the table's definition (key excluded) to the row.
    void update(kv::db::Transaction& tr, const Record& record) const;
    // Writes only the named columns of the row with that key.
    void updateColumns(kv::db::Transaction& tr, int key, const Record& values) const;
    // The named columns of the row as committed now, locked until the
    // caller's unit of work ends (another workstation writing the row is
    // refused at once); an empty Record when the row is gone.
    Record lockColumns(kv::db::Transaction& tr, int key, const QStringList& columns) const;
    // Copies the columns of the database table that the definition does not
    // know (added by other subsystems) from one row to another, so a copy
    // carries every column of its source.
    void copyOtherColumns(kv::db::Transaction& tr, int fromKey, int toKey) const;

private:
    const TableDef& m_table;
};

// True for a plain upper-case SQL identifier; every name the store splices is tested.
bool IsPlainIdentifier(const QString& name);

} // namespace kv::core
