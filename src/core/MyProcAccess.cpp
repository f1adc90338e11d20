/*
 * Turns the session user's access grants into a comma-separated key list, and such a list into an
 * SQL condition. The text "-1" means unrestricted and yields no condition. Any other list starts
 * with 0, which is dropped again on parsing: grants for 5 and 9 travel as "0,5,9" and reach
 * KeyInCondition as 5 and 9.
 */
#include "core/MyProcAccess.h"

#include "core/MyProcKeys.h"
#include "core/Session.h"
#include "platform/db/Query.h"

#include <QStringList>

namespace kv::core {

QString AccessibleTestsOrMaterials(int kind)
{
    const TMainFormDati& session = MainFormDati();
    if (!IsAccessRestricted())
        return QStringLiteral("-1");
    // The grant's days are compared with the server's date, so a workstation
    // with a wrong clock cannot open or close a period.
    const QString sql = kind == AccessTests
        ? QStringLiteral("SELECT ISTESTS FROM O_ACCESS_TESTMAT WHERE ISUSER = :ISUSER "
                         "AND DAT_NO <= CURRENT_DATE AND DAT_LIDZ >= CURRENT_DATE "
                         "AND (IZMANTOTS = 0 OR IZMANTOTS IS NULL) AND ISTESTS > 0 "
                         "GROUP BY ISTESTS ORDER BY ISTESTS")
        : QStringLiteral("SELECT ISMATERIALS FROM O_ACCESS_TESTMAT WHERE ISUSER = :ISUSER "
                         "AND DAT_NO <= CURRENT_DATE AND DAT_LIDZ >= CURRENT_DATE "
                         "AND (IZMANTOTS < PERIODS OR IZMANTOTS IS NULL) AND ISMATERIALS > 0 "
                         "GROUP BY ISMATERIALS ORDER BY ISMATERIALS");
    const kv::db::RowSet rs = kv::db::Query::select(session.STUDENTS_DB_TRAN, sql,
                                                    {{QStringLiteral("ISUSER"), session.UserIsn}});
    // The leading 0 keeps the list from being empty when no grant is valid.
    QStringList keys{QStringLiteral("0")};
    for (const QVariantList& row : rs.rows)
        keys << QString::number(row.value(0).toInt());
    return keys.join(u',');
}

bool IsAccessRestricted()
{
    const TMainFormDati& session = MainFormDati();
    // ADMIN is unrestricted whatever the lecturer key; anyone else needs a key of 2 or more.
    return session.UserName != QLatin1String("ADMIN") && session.UserLecturerIsn < 2;
}

QString AccessCondition(const QString& access, const QString& column)
{
    if (access == QLatin1String("-1"))
        return {};
    QList<int> keys;
    // Text that is not a number converts to 0 and is dropped too. A list of "0" leaves no keys,
    // yet a condition is still added, unlike "-1".
    for (const QString& part : access.split(u',', Qt::SkipEmptyParts))
        if (const int key = part.trimmed().toInt(); key > 0)
            keys << key;
    // Starts with AND, so the statement needs a condition before it.
    return QStringLiteral(" AND ") + KeyInCondition(column, keys);
}

} // namespace kv::core
