/*
 * Turns a filter into the students a dialog can offer. SelectionSql gathers one condition for each
 * field that narrows the list and puts the typed values into the caller's map instead of into the
 * text. SelectableStudents runs that statement in the session's transaction and then drops rows
 * whose status does not match. Text and map belong together: :KURSS, for example, stands in the
 * statement exactly when its value is in the map.
 */
#include "masterdata/students/StudentSelection.h"

#include "core/MyProcStatus.h"
#include "core/Placeholders.h"
#include "core/Session.h"
#include "platform/db/Query.h"

#include <QStringList>

namespace kv::masterdata {

QString SelectionSql(const SelectionFilter& filter, QVariantMap& params)
{
    QStringList where;
    // the "not chosen" student (Nav Noteikts) is nobody to tick: a tick would
    // carry it into the caller's order, sheet or printout
    if (kv::core::HasPlaceholderRow(QStringLiteral("N_STUDENTS")))
        where << QStringLiteral("N_STUDENTS.ISN <> 1");
    if (!filter.allProgrammes) {
        where << QStringLiteral("N_STUDENTS.ISSTUDPROGR = :ISSTUDPROGR");
        params.insert(QStringLiteral("ISSTUDPROGR"), filter.programmeIsn);
    }
    // An empty course sets no condition even with allCourses off, unlike the empty group further
    // down.
    if (!filter.allCourses && !filter.course.isEmpty()) {
        bool ok = false;
        // " 2 " is bound as the number 2, while "2a" fails to convert and takes the 1=0 branch, so
        // the list comes back empty instead of unfiltered.
        const int course = filter.course.trimmed().toInt(&ok);
        if (ok) {
            where << QStringLiteral("N_STUDENTS.KURSS = :KURSS");
            params.insert(QStringLiteral("KURSS"), course);
        } else {
            where << QStringLiteral("1=0");
        }
    }
    if (!filter.allGroups) {
        // an empty group box lists the students whose group is the empty text
        where << QStringLiteral("N_STUDENTS.GRUPA = :GRUPA");
        params.insert(QStringLiteral("GRUPA"), filter.group);
    }
    QString status = kv::core::StudentStatusSql(filter.status).trimmed();
    // mid(4) cuts the leading "AND ", because join() adds its own. The brackets keep an OR inside
    // the fragment from loosening the other conditions.
    if (status.startsWith(QLatin1String("AND ")))
        where << u'(' + status.mid(4) + u')';
    if (filter.planIndex == 1) {
        where << QStringLiteral("(N_STUDENTS.INDIVID_PLANS IS NULL OR N_STUDENTS.INDIVID_PLANS='')");
    } else if (filter.planIndex >= 2) {
        where << QStringLiteral("N_STUDENTS.INDIVID_PLANS = :INDIVID_PLANS");
        params.insert(QStringLiteral("INDIVID_PLANS"), filter.planText);
    }
    QString sql = QStringLiteral("SELECT ISN, UZVARDS, VARDS FROM N_STUDENTS");
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    return sql + QStringLiteral(" ORDER BY UZVARDS COLLATE WIN1257_LV, VARDS COLLATE WIN1257_LV");
}

QList<SelectableStudent> SelectableStudents(const SelectionFilter& filter)
{
    QVariantMap params;
    const QString sql = SelectionSql(filter, params);
    const kv::db::RowSet rs = kv::db::Query::select(kv::core::sessionTransaction(), sql, params);
    QList<SelectableStudent> out;
    const kv::core::StudentStatusMatcher status;
    for (const QVariantList& row : rs.rows) {
        const int isn = row.value(0).toInt();
        if (!status.matches(isn, filter.status))
            continue;
        out << SelectableStudent{isn, row.value(1).toString() + u' ' + row.value(2).toString()};
    }
    return out;
}


} // namespace kv::masterdata
