/*
 * Builds the SQL condition for live rows and applies the same rule to marks already read.
 */
#include "core/LiveRows.h"

#include <QVariant>

namespace kv::core {

QString LiveSql(const QString& alias, DeleteMark mark)
{
    QString column = mark == DeleteMark::DelFlag ? QStringLiteral("DEL_FLAG") : QStringLiteral("DZESTS");
    if (!alias.isEmpty())
        column = alias + u'.' + column;
    // arg() fills both places: alias h gives (h.DZESTS IS NULL OR h.DZESTS = 0). The parentheses
    // keep the OR whole beside an AND.
    return QStringLiteral("(%1 IS NULL OR %1 = 0)").arg(column);
}

QString LiveOrderLineSql(const QString& header, const QString& line)
{
    return LiveSql(header) + QStringLiteral(" AND ") + LiveSql(line);
}

bool IsLiveMark(const QVariant& mark)
{
    return mark.isNull() || mark.toInt() == 0;
}

} // namespace kv::core
