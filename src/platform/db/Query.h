#pragma once

#include "platform/db/DbError.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <optional>

namespace kv::db {

class Connection;
class Transaction;

// An exact decimal as a scaled integer: units × 10^-scale (12.34 is {1234, 2}).
// Bound as a parameter it travels as a scaled BIGINT, so money never passes
// through a binary fraction on its way to a NUMERIC column.
struct ScaledInt {
    qint64 units = 0;
    int scale = 0;
};

// All rows of a result, read at once; what grids and reports are fed from.
struct RowSet {
    QStringList columns;
    QList<QVariantList> rows;

    int columnIndex(const QString& name) const { return columns.indexOf(name.toUpper()); }
    QVariant value(int row, const QString& column) const;
    bool isEmpty() const { return rows.isEmpty(); }
    int size() const { return static_cast<int>(rows.size()); }
};

// A statement with named parameters (":ISN"). Values always travel as
// parameters. Text comes back as QString; CHAR columns right-trimmed; scaled
// integers as double; DATE as QDate; TIMESTAMP as QDateTime; TIME as QTime;
// text blobs as QString, binary blobs and OCTETS text as QByteArray; NULL as
// an invalid QVariant.
class Query {
public:
    explicit Query(Transaction& transaction);
    explicit Query(Connection& connection); // on the connection's default transaction
    Query(Transaction& transaction, const QString& sql);
    Query(Connection& connection, const QString& sql);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    void prepare(const QString& sql);
    QString sql() const;

    // Binds every occurrence of :name (an invalid QVariant binds NULL). exec()
    // refuses a statement with a name left unbound or a bound name it lacks.
    Query& bind(const QString& name, const QVariant& value);
    Query& bind(const QVariantMap& values);
    void clearBindings();

    // Runs the statement. A SELECT opens a cursor (read with next());
    // INSERT/UPDATE … RETURNING and EXECUTE PROCEDURE make their one row
    // available at once through value().
    void exec();
    bool next();
    void close();

    int columnCount() const;
    QString columnName(int i) const;
    int columnIndex(const QString& name) const;
    QVariant value(int i) const;
    QVariant value(const QString& name) const;
    bool isNull(const QString& name) const { return !value(name).isValid(); }
    // A number column as units of 10^-scale, exactly: scaled integers
    // (NUMERIC/DECIMAL, SUM and differences of them) from their stored
    // integer, rounded half away from zero when the column holds more
    // decimals; floating columns rounded from their binary value; text read
    // as a decimal. NULL, or a value that is no number, gives nullopt.
    std::optional<qint64> scaledValue(int i, int scale) const;
    std::optional<qint64> scaledValue(const QString& name, int scale) const;
    // Rows changed by the last INSERT/UPDATE/DELETE.
    qint64 rowsAffected() const;

    // Reads what remains of the cursor.
    RowSet fetchAll();

    // One-call helpers.
    static RowSet select(Transaction& tr, const QString& sql, const QVariantMap& params = {});
    static QVariant scalar(Transaction& tr, const QString& sql, const QVariantMap& params = {});
    static qint64 execute(Transaction& tr, const QString& sql, const QVariantMap& params = {});
    // Runs "INSERT … RETURNING ISN" and gives the key of the row this statement wrote.
    static int insertReturningIsn(Transaction& tr, const QString& sql, const QVariantMap& params = {});

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The plans the engine chose: while a PlanWatch lives, each statement this
// thread prepares leaves its text and plan here (for tests that pin which
// indexes a statement reads along).
class PlanWatch {
public:
    struct Seen {
        QString sql;
        QString plan;
    };
    PlanWatch();
    ~PlanWatch();
    PlanWatch(const PlanWatch&) = delete;
    PlanWatch& operator=(const PlanWatch&) = delete;
    const QList<Seen>& seen() const { return m_seen; }

private:
    friend class Query;
    QList<Seen> m_seen;
    PlanWatch* m_outer = nullptr;
};

} // namespace kv::db

Q_DECLARE_METATYPE(kv::db::ScaledInt)
