/*
 * Builds small record sets in memory, so a test can feed the document fill without a database; the
 * functions are inline because more than one test file includes them.
 */
#pragma once

#include "platform/db/Query.h"
#include "support/QStringPrinting.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <ostream>

namespace kv::test {

// Cells belong to columns by position, so a row lists its values in the order of columns.
inline kv::db::RowSet rowSet(const QStringList& columns, const QList<QVariantList>& rows)
{
    kv::db::RowSet set;
    set.columns = columns;
    set.rows = rows;
    return set;
}

// Three students: names padded with blanks, numbers, a date, a value with
// commas and one that looks like markers.
inline kv::db::RowSet students()
{
    // SUM<X> over these rows gives 3.5, as the text in the third X adds nothing. KURSS has index
    // 7, which tests use to overwrite it.
    return rowSet({QStringLiteral("VARDS"), QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("SUMMA"),
                   QStringLiteral("DAT"), QStringLiteral("ADR"), QStringLiteral("EVIL"), QStringLiteral("KURSS")},
                  {
                      {QStringLiteral("  Anna  "), 1.5, QStringLiteral("b"), 21.05, QDate(2023, 6, 15),
                       QStringLiteral("Rīga, Brīvības 1"), QStringLiteral("<VARDS> FLD(1,0) SUM<X> ### SumLat(1,EUR)"), 1},
                      {QStringLiteral("Jānis"), 2.0, QStringLiteral("c"), 0.999, QDate(2024, 3, 5), QString(), QString(), 1},
                      {QStringLiteral("Pēteris"), QStringLiteral("nav skaitlis"), QStringLiteral("d"), 1e10, QVariant(),
                       QString(), QString(), 2},
                  });
}

} // namespace kv::test
