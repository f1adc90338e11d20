/*
 * Builds and runs the queries that fill programme and teacher pickers. For programmes, the set
 * decides the WHERE conditions and the order the sorting; ProgrammeChoices then binds the one
 * parameter that some of these texts contain. Teachers need a single fixed statement whose
 * parameters switch its conditions on or off.
 */
#include "core/PickerLists.h"

#include "platform/clock/Clock.h"

namespace kv::core {

QString ProgrammeChoiceSql(ProgrammeOrder order, ProgrammeSet set)
{
    QString sql = QStringLiteral("SELECT P.ISN, P.INOS, P.GNOS FROM N_STUDPROGR P WHERE ");
    const bool placeholder = set == ProgrammeSet::AllAndPlaceholder || set == ProgrammeSet::BasesForTransfer;
    // Either text is a complete condition, so each case below can simply append its own part
    // starting with AND.
    sql += placeholder ? QStringLiteral("1 = 1") : QStringLiteral("P.ISN <> 1");
    switch (set) {
    case ProgrammeSet::All:
    case ProgrammeSet::AllAndPlaceholder:
        break;
    case ProgrammeSet::WithStudents:
        // EXISTS lists a programme once however many students refer to it, where a join would
        // repeat it.
        sql += QStringLiteral(" AND EXISTS (SELECT 1 FROM N_STUDENTS S WHERE S.ISSTUDPROGR = P.ISN)");
        break;
    case ProgrammeSet::BasesForTransfer:
        // NULL needs its own test, since comparing it with '' or 'F' is never true in SQL.
        sql += QStringLiteral(" AND (P.PARSKAITITS IS NULL OR P.PARSKAITITS = '' OR P.PARSKAITITS = 'F')");
        break;
    case ProgrammeSet::TransfersOf:
        sql += QStringLiteral(" AND P.PARSKAITITS = 'T' AND P.ISPAMATAPROGR = :BASE");
        break;
    }
    switch (order) {
    case ProgrammeOrder::ByName:
        sql += QStringLiteral(" ORDER BY P.GNOS COLLATE WIN1257_LV, P.ISN");
        break;
    case ProgrammeOrder::ByShortName:
        sql += QStringLiteral(" ORDER BY P.INOS COLLATE WIN1257_LV, P.GNOS COLLATE WIN1257_LV, P.ISN");
        break;
    case ProgrammeOrder::ByNameThenShortName:
        sql += QStringLiteral(" ORDER BY P.GNOS COLLATE WIN1257_LV, P.INOS COLLATE WIN1257_LV, P.ISN");
        break;
    }
    return sql;
}

kv::db::RowSet ProgrammeChoices(kv::db::Transaction& tr, ProgrammeOrder order, ProgrammeSet set, int base)
{
    QVariantMap params;
    // Only the TransfersOf text names :BASE, so for the other sets base is ignored and nothing is
    // bound.
    if (set == ProgrammeSet::TransfersOf)
        params.insert(QStringLiteral("BASE"), base);
    return kv::db::Query::select(tr, ProgrammeChoiceSql(order, set), params);
}

kv::db::RowSet TeacherChoices(kv::db::Transaction& tr, TeacherSet set, int alsoTeacher)
{
    // The key 1 test stands outside the bracket, so not even alsoTeacher = 1 brings that row back.
    // An end date of today already counts as ended: such a teacher with key 57 appears only for
    // TeacherSet::All or alsoTeacher = 57.
    return kv::db::Query::select(tr, QStringLiteral(
        "SELECT ISN, UZVARDS, VARDS, UZVARDS || ' ' || VARDS AS FIO, AKADEM_AMATS FROM N_PASNIEDZEJS "
        "WHERE ISN <> 1 AND (:ALL = 1 OR BEIG_DAT IS NULL OR BEIG_DAT > :TODAY OR ISN = :ALSO) "
        "ORDER BY UZVARDS COLLATE WIN1257_LV, VARDS COLLATE WIN1257_LV, ISN"),
        {{QStringLiteral("ALL"), set == TeacherSet::All ? 1 : 0}, {QStringLiteral("TODAY"), kv::clock::today()},
         {QStringLiteral("ALSO"), alsoTeacher}});
}

} // namespace kv::core
