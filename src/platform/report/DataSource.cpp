/*
 * Two kinds of row source behind one interface: one over a stored row set, one that asks a
 * callback for each value.
 */
#include "platform/report/DataSource.h"

#include "platform/db/Query.h"

namespace kv::report {

namespace {

class RowSetSource : public DataSource {
public:
    explicit RowSetSource(const kv::db::RowSet& rows) : m_rows(rows) {}
    int rowCount() const override { return m_rows.size(); }
    bool value(int row, const QString& field, QVariant& out) const override
    {
        const int column = m_rows.columnIndex(field);
        if (column < 0 || row < 0 || row >= m_rows.size())
            return false;
        // A field that exists counts as found even when its value is null, so the lookup stops
        // here.
        out = m_rows.rows.at(row).value(column);
        return true;
    }

private:
    // A copy, so the caller's row set need not outlive the source.
    kv::db::RowSet m_rows;
};

class CallbackSource : public DataSource {
public:
    CallbackSource(int count, std::function<QVariant(int, const QString&)> value)
        : m_count(count), m_value(std::move(value))
    {
    }
    int rowCount() const override { return m_count; }
    bool value(int row, const QString& field, QVariant& out) const override
    {
        if (row < 0 || row >= m_count)
            return false;
        out = m_value(row, field);
        // For a field that exists but is empty, the callback must return a valid null such as
        // QVariant(QString()), or the lookup goes on elsewhere.
        return out.isValid();
    }

private:
    int m_count;
    std::function<QVariant(int, const QString&)> m_value;
};

} // namespace

std::shared_ptr<DataSource> rowsFrom(const kv::db::RowSet& rows)
{
    return std::make_shared<RowSetSource>(rows);
}

std::shared_ptr<DataSource> rowsFrom(int count, std::function<QVariant(int, const QString&)> value)
{
    return std::make_shared<CallbackSource>(count, std::move(value));
}

} // namespace kv::report
