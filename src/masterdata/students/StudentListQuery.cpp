#include "masterdata/students/StudentListQuery.h"

#include "core/MyProcKeys.h"
#include "core/MyProcStatus.h"
#include "core/Session.h"
#include "platform/db/Query.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace kv::masterdata {

namespace {
// The name columns carry the Latvian collation already; naming it again in
// ORDER BY makes the server sort every row instead of reading the index.
QString IndexedOrder(QString order)
{
    static const QRegularExpression collate(QStringLiteral("\\s+collate\\s+WIN1257_LV"),
                                            QRegularExpression::CaseInsensitiveOption);
    return order.remove(collate);
}
} // namespace

QString StudentListSql(const StudentListFilter& filter, QVariantMap& params)
{
    Q_UNUSED(params);
    // N_STUDENTS leads the join, so the orders an index serves are read along
    // that index instead of sorting every row (the name columns are collated
    // WIN1257_LV already); a student without a programme is not listed, as
    // with an inner join (the programme's key guarantees the row is there)
    QString sql = QStringLiteral(
        "SELECT N_STUDENTS.ISN, N_STUDENTS.UZVARDS, N_STUDENTS.VARDS, N_STUDENTS.KURSS, N_STUDENTS.GRUPA, "
        "N_STUDPROGR.INOS, N_STUDENTS.PERS_KODS FROM N_STUDENTS "
        "LEFT JOIN N_STUDPROGR ON N_STUDPROGR.ISN = N_STUDENTS.ISSTUDPROGR "
        "WHERE N_STUDENTS.ISSTUDPROGR IS NOT NULL AND N_STUDENTS.ISN!=1");
    if (!filter.filterIsnList.trimmed().isEmpty()) {
        // keys reach the statement as integers only, split past the IN limit
        const auto keys = kv::core::ParseKeyList(filter.filterIsnList);
        sql += QStringLiteral(" AND ")
            + (keys ? kv::core::KeyInCondition(QStringLiteral("N_STUDENTS.ISN"), *keys) : QStringLiteral("(1=0)"));
    }
    sql += kv::core::StudentStatusSql(filter.status);
    sql += filter.sortOrder.isEmpty()
        ? QStringLiteral(" ORDER BY N_STUDENTS.UZVARDS, N_STUDENTS.VARDS")
        : QStringLiteral(" ORDER BY ") + IndexedOrder(filter.sortOrder);
    return sql;
}

QString StudentSortOrder(const QString& field, const QString& current)
{
    // the only expressions that ever become ORDER BY
    static const QHash<QString, QString> orders = {
        {QStringLiteral("UZVARDS"),
         QStringLiteral("N_STUDENTS.UZVARDS collate WIN1257_LV, N_STUDENTS.VARDS collate WIN1257_LV")},
        {QStringLiteral("VARDS"),
         QStringLiteral("N_STUDENTS.VARDS collate WIN1257_LV, N_STUDENTS.UZVARDS collate WIN1257_LV")},
        {QStringLiteral("INOS"), QStringLiteral("N_STUDPROGR.INOS, N_STUDENTS.KURSS, N_STUDENTS.GRUPA")},
        {QStringLiteral("KURSS"), QStringLiteral("N_STUDENTS.KURSS, N_STUDENTS.GRUPA")},
        {QStringLiteral("GRUPA"), QStringLiteral("N_STUDENTS.GRUPA")},
    };
    return orders.value(field, current);
}

QuickSearchParts SplitQuickSearch(const QString& text)
{
    const QString t = text.toUpper();
    QuickSearchParts p;
    p.code = t.left(12);
    const int first = t.indexOf(u' ');
    const int second = first < 0 ? -1 : t.indexOf(u' ', first + 1);
    if (second >= 0) {
        p.firstName = t.left(second);
        p.surname = t.mid(second + 1);
    } else if (first >= 0) {
        p.firstName = t.left(first);
        p.surname = t.mid(first + 1);
    } else {
        p.firstName = t;
        p.surname = t;
    }
    return p;
}

QList<int> QuickSearchStudents(const QString& text)
{
    if (text.isEmpty())
        return {};
    const QuickSearchParts p = SplitQuickSearch(text);
    const kv::db::RowSet rs = kv::db::Query::select(kv::core::sessionTransaction(),
        QStringLiteral(
            "SELECT 1 AS FLAG, ISN FROM N_STUDENTS WHERE ISN<>1 AND UPPER(PERS_KODS) STARTING WITH :KODS "
            "UNION SELECT 2, ISN FROM N_STUDENTS WHERE ISN<>1 AND UPPER(VARDS) STARTING WITH :VARDS "
            "AND UPPER(UZVARDS) STARTING WITH :UZVARDS "
            "UNION SELECT 3, ISN FROM N_STUDENTS WHERE ISN<>1 AND UPPER(VARDS) STARTING WITH :VARDS "
            "UNION SELECT 4, ISN FROM N_STUDENTS WHERE ISN<>1 AND UPPER(UZVARDS) STARTING WITH :UZVARDS "
            "ORDER BY 1, 2"),
        {{QStringLiteral("KODS"), p.code}, {QStringLiteral("VARDS"), p.firstName},
         {QStringLiteral("UZVARDS"), p.surname}});
    QList<int> keys;
    QSet<int> seen;
    for (const QVariantList& row : rs.rows) {
        const int key = row.value(1).toInt();
        if (!seen.contains(key)) {
            seen.insert(key);
            keys << key;
        }
    }
    return keys;
}

} // namespace kv::masterdata
