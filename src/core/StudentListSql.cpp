#include "core/StudentListSql.h"

#include "core/MyProcKeys.h"
#include "core/MyProcStatus.h"

#include <QList>
#include <QPair>
#include <QRegularExpression>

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

// The name columns carry the Latvian collation already; naming it again in
// ORDER BY makes the server sort every row instead of reading the index.
QString IndexedOrder(QString order)
{
    static const QRegularExpression collate(QStringLiteral("\\s+collate\\s+WIN1257_LV"),
                                            QRegularExpression::CaseInsensitiveOption);
    return order.remove(collate);
}

QString simplified(const QString& text)
{
    return text.simplified().remove(u' ').toUpper();
}

} // namespace

QString StudentListSql(const StudentListFilter& filter, QVariantMap& params)
{
    Q_UNUSED(params);
    // N_STUDENTS leads the join, so the orders an index serves are read along
    // that index instead of sorting every row; a student without a programme
    // is not listed, as with an inner join (the programme's key guarantees the
    // row is there)
    QString sql = QStringLiteral(
        "SELECT N_STUDENTS.ISN, N_STUDENTS.UZVARDS, N_STUDENTS.VARDS, N_STUDENTS.KURSS, N_STUDENTS.GRUPA, "
        "N_STUDPROGR.INOS, N_STUDENTS.PERS_KODS, N_STUDENTS.TELEFONS, N_STUDENTS.E_MAIL "
        "FROM N_STUDENTS LEFT JOIN N_STUDPROGR ON N_STUDPROGR.ISN = N_STUDENTS.ISSTUDPROGR "
        "WHERE N_STUDENTS.ISSTUDPROGR IS NOT NULL AND N_STUDENTS.ISN <> 1");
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

QString StudentSortField(const QString& sortOrder)
{
    const QString wanted = simplified(sortOrder);
    for (const auto& [f, order] : sortOrders())
        if (simplified(order) == wanted)
            return f;
    return QStringLiteral("UZVARDS");
}

QString StudentListOrderBy(const QString& sortOrder)
{
    const QString wanted = simplified(sortOrder);
    for (const auto& entry : sortOrders())
        if (!wanted.isEmpty() && simplified(entry.second) == wanted)
            return QStringLiteral(" ORDER BY ") + IndexedOrder(entry.second);
    return QStringLiteral(" ORDER BY N_STUDENTS.UZVARDS, N_STUDENTS.VARDS");
}

} // namespace kv::core
