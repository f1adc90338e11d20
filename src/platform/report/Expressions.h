#pragma once

#include "platform/report/Format.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <map>

namespace kv::db {
class Transaction;
}

namespace kv::report {

// What an expression, a record filter or a band hook sees while the report
// is being laid out.
class Context {
public:
    virtual ~Context() = default;
    // A field of the current row: a column of the rows or a calculated field.
    // Inside a sub-detail its own row is asked first, then the master row.
    // NULL (invalid) when there is no such field or no row.
    virtual QVariant value(const QString& field) const = 0;
    QString text(const QString& field) const { return displayText(value(field)); }
    // Index of the current row in its rows, -1 when there is none.
    virtual int row() const = 0;
    virtual int pageNumber() const = 0;
    // The moment the layout started (kv::clock::now()).
    virtual QDateTime printTime() const = 0;
    // A sum or count declared on the report, as it stands now.
    virtual double aggregate(const QString& name) const = 0;
};

// A label's value: a C++ callback, so print forms stay short and checked by
// the compiler.
using Expr = std::function<QVariant(const Context&)>;

Expr field(const QString& name);
Expr aggregate(const QString& name);
// A code-to-text table over a field; a code the table lacks gives an empty text.
Expr mapCode(const QString& fieldName, std::map<int, QString> table);
Expr mapCode(const QString& fieldName, QMap<QString, QString> table);
// The first column of the first row of a query of its own, run each time the
// label prints; NULL when it returns no row. Values go in as parameters only.
Expr queryValue(kv::db::Transaction& transaction, const QString& sql,
                std::function<QVariantMap(const Context&)> params = {});

} // namespace kv::report
