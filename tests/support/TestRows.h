#pragma once

// Writing test rows by table and column name.

#include "support/TestSupport.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace kv::test {

// INSERT INTO `table` of the given columns (test literals only), committed;
// the new key.
inline int insertInto(const QString& table, const QVariantMap& values)
{
    QStringList params;
    for (const QString& c : values.keys())
        params << u':' + c;
    return DbTest::insertRow(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING ISN")
                                 .arg(table, values.keys().join(u','), params.join(u',')),
                             values);
}

} // namespace kv::test
