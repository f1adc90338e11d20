/*
 * Builds the callbacks that give report labels their values. Each function only captures its
 * arguments; the lookup or query runs later, when the callback is called with a Context, so the
 * result follows the row current at that moment.
 */
#include "platform/report/Expressions.h"

#include "platform/db/Query.h"

namespace kv::report {

Expr field(const QString& name)
{
    return [name](const Context& c) { return c.value(name); };
}

Expr aggregate(const QString& name)
{
    return [name](const Context& c) { return QVariant(c.aggregate(name)); };
}

Expr mapCode(const QString& fieldName, std::map<int, QString> table)
{
    return [fieldName, table = std::move(table)](const Context& c) -> QVariant {
        const QVariant v = c.value(fieldName);
        bool ok = false;
        const int code = v.toInt(&ok);
        // Text such as "7" converts and is looked up as 7, while a missing field or text like "x"
        // gives an empty text.
        if (!v.isValid() || !ok)
            return QString();
        const auto it = table.find(code);
        return it == table.end() ? QString() : it->second;
    };
}

Expr mapCode(const QString& fieldName, QMap<QString, QString> table)
{
    return [fieldName, table = std::move(table)](const Context& c) -> QVariant {
        return table.value(c.text(fieldName));
    };
}

Expr queryValue(kv::db::Transaction& transaction, const QString& sql,
                std::function<QVariantMap(const Context&)> params)
{
    // The transaction is held by reference, so it must outlive the returned expression; the SQL
    // and the parameter callback are the lambda's own copies.
    return [&transaction, sql, params = std::move(params)](const Context& c) -> QVariant {
        kv::db::Query q(transaction, sql);
        if (params)
            q.bind(params(c));
        q.exec();
        return q.next() ? q.value(0) : QVariant();
    };
}

} // namespace kv::report
