#pragma once

#include "platform/report/Expressions.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

namespace kv::db {
struct RowSet;
}

namespace kv::report {

// The rows a report or a sub-detail runs over, all read before printing.
class DataSource {
public:
    virtual ~DataSource() = default;
    virtual int rowCount() const = 0;
    // False when the rows have no such field (the lookup then goes on to
    // the calculated fields and to the master rows).
    virtual bool value(int row, const QString& field, QVariant& out) const = 0;
};

// Rows of a query (kv::db::Query::select / fetchAll); field names are not
// case-sensitive.
std::shared_ptr<DataSource> rowsFrom(const kv::db::RowSet& rows);
// Rows supplied by code: count rows, each field asked of the callback; an
// invalid QVariant means "no such field".
std::shared_ptr<DataSource> rowsFrom(int count, std::function<QVariant(int row, const QString& field)> value);

// Rows plus the calculated fields computed for each of them.
struct DataScope {
    std::shared_ptr<DataSource> source;
    QList<QPair<QString, Expr>> calcFields;
};

} // namespace kv::report
