/*
 * Builds the SELECT, INSERT and UPDATE statements for any table from its TableDef and carries rows
 * as maps from column name to value. The constructor tests the definition's names once, and the
 * methods then splice them without testing again; names handed in by a caller are checked against
 * the definition first. Writing goes through the caller's transaction, so several calls can
 * succeed or be undone together. Failures surface as DbError, while a missing row on reading gives
 * an empty Record.
 */
#include "core/RecordStore.h"

#include "core/Session.h"
#include "platform/db/Query.h"

#include <QRegularExpression>

namespace kv::core {

using kv::db::Query;

Record RowRecord(const kv::db::RowSet& rs, int row)
{
    Record r;
    if (row < 0 || row >= rs.size())
        return r;
    // Names and values are paired by position; value(i) gives an invalid QVariant, the same as
    // NULL, should the row be shorter than the column list.
    for (int i = 0; i < rs.columns.size(); ++i)
        r.insert(rs.columns[i], rs.rows[row].value(i));
    return r;
}

bool IsPlainIdentifier(const QString& name)
{
    // N_TEMA passes; lower case, a leading digit, a blank, a quote or the $ of system names does
    // not.
    static const QRegularExpression re(QStringLiteral("^[A-Z][A-Z0-9_]*$"));
    return re.match(name).hasMatch();
}

QStringList TableDef::columnNames() const
{
    QStringList out;
    for (const ColumnDef& c : columns)
        out << c.name;
    return out;
}

int TableDef::width(const QString& column) const
{
    for (const ColumnDef& c : columns)
        if (c.name == column)
            return c.width;
    // Also the answer for a column without a sized text, so 0 does not tell whether the column
    // exists; has() does.
    return 0;
}

bool TableDef::has(const QString& column) const
{
    for (const ColumnDef& c : columns)
        if (c.name == column)
            return true;
    return false;
}

QList<ColumnDef> AuditColumns()
{
    return {{QStringLiteral("ISUSER_NEW")}, {QStringLiteral("IEVDAT_NEW")}, {QStringLiteral("ISUSER_EDIT")},
            {QStringLiteral("IEVDAT_EDIT")}};
}

namespace {
void checkNames(const TableDef& t)
{
    if (!IsPlainIdentifier(t.name) || !IsPlainIdentifier(t.keyColumn))
        throw kv::db::DbError(QStringLiteral("Nederīgs tabulas nosaukums"));
    for (const ColumnDef& c : t.columns)
        if (!IsPlainIdentifier(c.name))
            throw kv::db::DbError(QStringLiteral("Nederīgs lauka nosaukums"));
}
} // namespace

// Keeps a reference, not a copy: the TableDef must outlive the store, so a temporary must not be
// passed.
RecordStore::RecordStore(const TableDef& table)
    : m_table(table)
{
    checkNames(m_table);
}

Record RecordStore::blank() const
{
    Record r;
    // The key column is included, also as NULL. The result is therefore not empty, unlike what
    // load gives for a missing row.
    for (const ColumnDef& c : m_table.columns)
        r.insert(c.name, QVariant());
    return r;
}

Record RecordStore::load(int key) const
{
    return load(kv::core::sessionTransaction(), key);
}

Record RecordStore::load(kv::db::Transaction& tr, int key) const
{
    const kv::db::RowSet rs = Query::select(tr,
        QStringLiteral("SELECT %1 FROM %2 WHERE %3=:KEY").arg(m_table.columnNames().join(QStringLiteral(", ")), m_table.name,
                                                              m_table.keyColumn),
        {{QStringLiteral("KEY"), key}});
    return RowRecord(rs);
}

int RecordStore::insert(kv::db::Transaction& tr, const Record& record) const
{
    QStringList cols, params;
    QVariantMap values;
    for (const ColumnDef& c : m_table.columns) {
        // Left out so that the database assigns the key, which RETURNING hands back; a key already
        // in the record is ignored.
        if (c.name == m_table.keyColumn)
            continue;
        cols << c.name;
        params << u':' + c.name;
        // A column missing from the record yields an invalid QVariant and is written as NULL.
        values.insert(c.name, record.value(c.name));
    }
    return Query::insertReturningIsn(tr,
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
            .arg(m_table.name, cols.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")), m_table.keyColumn),
        values);
}

// Needs a complete record that includes its key: a column missing from it is set to NULL, not left
// as it was. To change a few columns use updateColumns.
void RecordStore::update(kv::db::Transaction& tr, const Record& record) const
{
    Record values;
    for (const ColumnDef& c : m_table.columns)
        if (c.name != m_table.keyColumn)
            values.insert(c.name, record.value(c.name));
    updateColumns(tr, record.value(m_table.keyColumn).toInt(), values);
}

void RecordStore::updateColumns(kv::db::Transaction& tr, int key, const Record& values) const
{
    QStringList sets;
    QVariantMap params;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // only the definition's own columns are ever named
        if (!m_table.has(it.key()) || it.key() == m_table.keyColumn)
            throw kv::db::DbError(QStringLiteral("Nezināms lauks %1").arg(it.key()));
        sets << it.key() + QStringLiteral("=:") + it.key();
        params.insert(it.key(), it.value());
    }
    // With nothing to write, this returns without finding out whether the row exists.
    if (sets.isEmpty())
        return;
    // Column names double as parameter names, so the key gets one of its own: with plain KEY, a
    // column of that name would lose its value. Setting GNOS in N_TEMA gives "UPDATE N_TEMA SET
    // GNOS=:GNOS WHERE ISN=:KV_KEY".
    params.insert(QStringLiteral("KV_KEY"), key);
    const qint64 n = Query::execute(tr,
        QStringLiteral("UPDATE %1 SET %2 WHERE %3=:KV_KEY").arg(m_table.name, sets.join(QStringLiteral(", ")), m_table.keyColumn),
        params);
    // An UPDATE that matches no row is no error to the database, so the count is what reveals a
    // row deleted meanwhile.
    if (n != 1)
        throw kv::db::DbError(QStringLiteral("Ieraksts nav atrasts (to, iespējams, izdzēsis cits lietotājs)"));
}

Record RecordStore::lockColumns(kv::db::Transaction& tr, int key, const QStringList& columns) const
{
    // These names come from the caller and are spliced into the SELECT, so each must be in the
    // definition.
    for (const QString& c : columns)
        if (!m_table.has(c))
            throw kv::db::DbError(QStringLiteral("Nezināms lauks %1").arg(c));
    // The key column is always read as well, so the statement stays valid when columns is empty,
    // and a found row never gives an empty Record.
    const kv::db::RowSet rs = Query::select(tr,
        QStringLiteral("SELECT %1 FROM %2 WHERE %3=:KEY WITH LOCK")
            .arg((QStringList(m_table.keyColumn) + columns).join(QStringLiteral(", ")), m_table.name, m_table.keyColumn),
        {{QStringLiteral("KEY"), key}});
    return RowRecord(rs);
}

// The row toKey must exist already, since this only updates. When fromKey has no row, the
// subselects yield NULL and the copied columns are cleared.
void RecordStore::copyOtherColumns(kv::db::Transaction& tr, int fromKey, int toKey) const
{
    // The catalogue pads names with blanks, hence TRIM; computed columns are left out because they
    // cannot be assigned.
    const kv::db::RowSet fields = Query::select(tr,
        QStringLiteral("SELECT TRIM(f.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS f "
                       "JOIN RDB$FIELDS d ON d.RDB$FIELD_NAME = f.RDB$FIELD_SOURCE "
                       "WHERE f.RDB$RELATION_NAME = :T AND d.RDB$COMPUTED_BLR IS NULL ORDER BY f.RDB$FIELD_POSITION"),
        {{QStringLiteral("T"), m_table.name}});
    QStringList sets;
    for (const QVariantList& row : fields.rows) {
        const QString name = row.value(0).toString();
        // names come from the database's own catalogue; anything unusual is left alone
        if (m_table.has(name) || name == m_table.keyColumn || !IsPlainIdentifier(name))
            continue;
        sets << QStringLiteral("%1=(SELECT s.%1 FROM %2 s WHERE s.%3=:FROM_KEY)").arg(name, m_table.name, m_table.keyColumn);
    }
    if (sets.isEmpty())
        return;
    Query::execute(tr,
        QStringLiteral("UPDATE %1 SET %2 WHERE %3=:TO_KEY").arg(m_table.name, sets.join(QStringLiteral(", ")), m_table.keyColumn),
        {{QStringLiteral("FROM_KEY"), fromKey}, {QStringLiteral("TO_KEY"), toKey}});
}

// For example, a single column KODS with audit on gives ISN, KODS and the four audit columns, in
// that order; keyColumn keeps its default, ISN.
TableDef DescribeTable(const QString& name, const QList<ColumnDef>& columns, bool audit)
{
    QList<ColumnDef> all{{QStringLiteral("ISN")}};
    all += columns;
    if (audit)
        all += AuditColumns();
    return TableDef{name, all};
}

} // namespace kv::core
