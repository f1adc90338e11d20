#include "core/StudentListSql.h"

#include "core/MyProcKeys.h"
#include "core/MyProcStatus.h"

#include <QList>
#include <QPair>

namespace kv::core {

namespace {

// the only expressions that ever become ORDER BY, by the field whose title sorts
const QList<QPair<QString, QString>>& sortOrders()
{
    static const QList<QPair<QString, QString>> orders = {
        {QStringLiteral("UZVARDS"), QStringLiteral("N_STUDENTS.UZVARDS collate WIN1257_LV, N_STUDENTS.VARDS collate WIN1257_LV")},
        {QStringLiteral("VARDS"), QStringLiteral("N_STUDENTS.VARDS collate WIN1257_LV, N_STUDENTS.UZVARDS collate WIN1257_LV")},
        {QStringLiteral("INOS"), QStringLiteral("N_STUDPROGR.INOS, N_STUDENTS.KURSS, N_STUDENTS.GRUPA")},
        {QStringLiteral("KURSS"), QStringLiteral("N_STUDENTS.KURSS, N_STUDENTS.GRUPA")},
        {QStringLiteral("GRUPA"), QStringLiteral("N_STUDENTS.GRUPA")},
    };
    return orders;
}

QString simplified(const QString& text)
{
    return text.simplified().remove(u' ').toUpper();
}

} // namespace

QString StudentListSql(const StudentListFilter& filter, QVariantMap& params)
{
    Q_UNUSED(params);
    QString sql = QStringLiteral(
        "SELECT N_STUDENTS.ISN, N_STUDENTS.UZVARDS, N_STUDENTS.VARDS, N_STUDENTS.KURSS, N_STUDENTS.GRUPA, "
        "N_STUDPROGR.INOS, N_STUDENTS.PERS_KODS, N_STUDENTS.TELEFONS, N_STUDENTS.E_MAIL "
        "FROM N_STUDENTS JOIN N_STUDPROGR ON N_STUDPROGR.ISN = N_STUDENTS.ISSTUDPROGR "
        "WHERE N_STUDENTS.ISN <> 1");
    if (!filter.filterIsnList.trimmed().isEmpty()) {
        // keys reach the statement as whole numbers only, split past the IN limit
        const auto keys = ParseKeyList(filter.filterIsnList);
        sql += QStringLiteral(" AND ")
            + (keys ? KeyInCondition(QStringLiteral("N_STUDENTS.ISN"), *keys) : QStringLiteral("(1=0)"));
    }
    sql += StudentStatusSql(filter.status);
    sql += StudentListOrderBy(filter.sortOrder);
    return sql;
}

QString StudentSortOrder(const QString& field, const QString& current)
{
    for (const auto& [f, order] : sortOrders())
        if (f == field)
            return order;
    return current;
}

QString StudentListOrderBy(const QString& sortOrder)
{
    const QString wanted = simplified(sortOrder);
    for (const auto& entry : sortOrders())
        if (!wanted.isEmpty() && simplified(entry.second) == wanted)
            return QStringLiteral(" ORDER BY ") + entry.second;
    return QStringLiteral(" ORDER BY N_STUDENTS.UZVARDS COLLATE WIN1257_LV, N_STUDENTS.VARDS COLLATE WIN1257_LV");
}

} // namespace kv::core
