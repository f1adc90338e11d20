/*
 * Builds an in-memory row set for report tests, upper-casing the column names and taking the rows
 * as given, unchecked against the column count.
 */
#pragma once

#include "platform/db/Query.h"
#include "platform/report/Report.h"
#include "support/ReportTexts.h"

#include <QStringList>
#include <QVariantList>

namespace kv::report::test {

using kv::test::namedTexts;

inline kv::db::RowSet rowSet(const QStringList& columns, const QList<QVariantList>& rows)
{
    kv::db::RowSet set;
    for (const QString& c : columns)
        set.columns << c.toUpper();
    set.rows = rows;
    return set;
}

} // namespace kv::report::test
