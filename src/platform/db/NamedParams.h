#pragma once

#include <QString>
#include <QStringList>

namespace kv::db {

// SQL text with ":NAME" parameters turned into the positional "?" form the
// server takes. names[i] is the parameter name at position i; a name may
// occur more than once. Literals, quoted identifiers and comments are skipped.
struct PositionalSql {
    QString sql;
    QStringList names;
};

PositionalSql toPositional(const QString& sql);

} // namespace kv::db
