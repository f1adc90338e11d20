/*
 * Builds the SELECT text for the teacher list and puts the day it compares with into the caller's
 * params, so the text and the map belong together.
 */
#include "masterdata/TeacherList.h"

namespace kv::masterdata {

QString TeacherListSql(TeacherFilter filter, const QDate& today, QVariantMap& params)
{
    QString sql = QStringLiteral("SELECT ISN, UZVARDS, VARDS, PERS_KODS FROM N_PASNIEDZEJS WHERE ISN!=1");
    switch (filter) {
    case TeacherFilter::Active:
        sql += QStringLiteral(" AND (BEIG_DAT IS NULL OR BEIG_DAT >= :TODAY)");
        params.insert(QStringLiteral("TODAY"), today);
        break;
    case TeacherFilter::Inactive:
        // An empty BEIG_DAT compares as unknown in SQL, so teachers without a date of leaving drop
        // out without a test.
        sql += QStringLiteral(" AND BEIG_DAT < :TODAY");
        params.insert(QStringLiteral("TODAY"), today);
        break;
    case TeacherFilter::All:
        break;
    }
    return sql + QStringLiteral(" ORDER BY UZVARDS COLLATE WIN1257_LV, VARDS COLLATE WIN1257_LV");
}

} // namespace kv::masterdata
