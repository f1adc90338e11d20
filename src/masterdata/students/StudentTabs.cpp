/*
 * Supplies the SQL that lists one student's orders, grades and plan rows, and the helpers that
 * total, delete and create grades. The statement functions only return text; whoever runs one must
 * bind :ISSTUDENTS. GradesFromPlanRows is the one function here that writes, in its own unit of
 * work on the session's connection.
 */
#include "masterdata/students/StudentTabs.h"

#include "core/LiveRows.h"
#include "core/MyProcGrades.h"
#include "core/Session.h"
#include "platform/db/Connection.h"
#include "masterdata/StudentTables.h"

#include <QStringList>

namespace kv::masterdata {

// The join yields one row per order line, so an order that names the student on two lines is
// listed twice. The tables have no aliases, so the live-order condition put in for %1 is built
// with their full names.
QString StudentOrdersSql()
{
    return QStringLiteral(
        "SELECT O_PAVELE_HD.DATUMS, O_PAVELE_HD.DATUMS_PARAKSTS, O_PAVELE_HD.NUMURS, N_PAVELES.GNOS AS PAVELES_VEIDS, "
        "O_PAVELE_HD.FORMULEJUMS, O_PAVELE_HD.PAMATOJUMS, O_PAVELE_DT.KURSS, O_PAVELE_HD.ISN AS ISPAVELE "
        "FROM O_PAVELE_HD, O_PAVELE_DT, N_PAVELES "
        "WHERE O_PAVELE_HD.ISN = O_PAVELE_DT.ISPAVELE_HD AND O_PAVELE_HD.ISPAVELE = N_PAVELES.ISN "
        "AND O_PAVELE_DT.ISSTUDENTS = :ISSTUDENTS AND %1 "
        "ORDER BY O_PAVELE_HD.DATUMS DESCENDING")
        .arg(kv::core::LiveOrderLineSql(QStringLiteral("O_PAVELE_HD"), QStringLiteral("O_PAVELE_DT")));
}

// All three joins are inner ones: a grade whose course, teacher or semester reference finds no row
// is not listed. A filter value other than passed or failed adds no condition.
QString StudentGradesSql(int filter)
{
    QString sql = QStringLiteral(
        "SELECT O_ATZIMES.ISN, O_ATZIMES.DATUMS, O_ATZIMES.ATZIME, O_ATZIMES.VEIDS, O_ATZIMES.KREDITPUNKTI, "
        "O_ATZIMES.ECTS_PUNKTI, O_ATZIMES.MAC_GADS, O_ATZIMES.LAPAS_NR, N_SEMESTRI.SEMESTRIS, "
        "N_STUDKURSS.GNOS AS STUDKURSS, N_PASNIEDZEJS.VARDS, N_PASNIEDZEJS.UZVARDS "
        "FROM O_ATZIMES "
        "JOIN N_STUDKURSS ON N_STUDKURSS.ISN = O_ATZIMES.ISSTUDKURSS "
        "JOIN N_PASNIEDZEJS ON N_PASNIEDZEJS.ISN = O_ATZIMES.ISPASNIEDZEJS "
        "JOIN N_SEMESTRI ON N_SEMESTRI.ISN = O_ATZIMES.ISSEMESTRIS "
        "WHERE O_ATZIMES.ISSTUDENTS = :ISSTUDENTS");
    // For VEIDS 0 to 2 the border lies at 3: a 4 passes and a 3 fails. For VEIDS 3 it lies at 0: a
    // 1 passes and a 0 fails. A missing ATZIME makes each comparison unknown, so the passed list
    // drops it by itself, while the failed list needs its own IS NULL test.
    if (filter == GradesPassed)
        sql += QStringLiteral(
            " AND ((O_ATZIMES.VEIDS=0 AND O_ATZIMES.ATZIME>3) OR (O_ATZIMES.VEIDS=1 AND O_ATZIMES.ATZIME>3) "
            "OR (O_ATZIMES.VEIDS=2 AND O_ATZIMES.ATZIME>3) OR (O_ATZIMES.VEIDS=3 AND O_ATZIMES.ATZIME>0))");
    else if (filter == GradesFailed)
        sql += QStringLiteral(
            " AND ((O_ATZIMES.VEIDS=0 AND O_ATZIMES.ATZIME<=3) OR (O_ATZIMES.VEIDS=1 AND O_ATZIMES.ATZIME<=3) "
            "OR (O_ATZIMES.VEIDS=2 AND O_ATZIMES.ATZIME<=3) OR (O_ATZIMES.VEIDS=3 AND O_ATZIMES.ATZIME=0) "
            "OR O_ATZIMES.ATZIME IS NULL)");
    return sql + QStringLiteral(" ORDER BY N_SEMESTRI.SEMESTRIS DESCENDING, O_ATZIMES.DATUMS");
}

double CreditPointSum(const kv::db::RowSet& grades)
{
    // The column is found by name, so the total does not depend on the order of the SELECT list. A
    // row set without it totals 0.
    const int col = grades.columnIndex(QStringLiteral("KREDITPUNKTI"));
    double sum = 0;
    if (col < 0)
        return sum;
    for (const QVariantList& row : grades.rows)
        sum += row.value(col).toDouble();
    return sum;
}

QString StudentPlanSql()
{
    return QStringLiteral(
        "SELECT N_STUDKURSS.GNOS AS STUDKURSS, O_STUDPLANI.ISN, O_STUDPLANI.SEMESTRIS, O_STUDPLANI.KREDITPUNKTI, "
        "O_STUDPLANI.ECTS_PUNKTI, O_STUDPLANI.KONTR_VEIDS, O_STUDPLANI.STUNDAS, O_STUDPLANI.MAC_GADS, "
        "O_STUDPLANI.PARS_SKOLA, O_STUDPLANI.PARS_NR, O_STUDPLANI.PARS_DAT "
        "FROM N_STUDKURSS, O_STUDPLANI WHERE N_STUDKURSS.ISN = O_STUDPLANI.ISSTUDKURSS "
        "AND O_STUDPLANI.ISSTUDENTS = :ISSTUDENTS "
        "ORDER BY O_STUDPLANI.SEMESTRIS, N_STUDKURSS.GNOS COLLATE WIN1257_LV");
}

kv::ui::DeleteRequest GradeDeleteRequest(int gradeIsn, const QString& courseName)
{
    kv::ui::DeleteRequest d;
    // The request holds only a pointer to the table description, not a copy.
    d.table = &tables::O_ATZIMES();
    d.key = gradeIsn;
    d.name = courseName;
    d.log = true;
    d.logNumber = courseName;
    return d;
}

void GradesFromPlanRows(const QList<int>& planIsns)
{
    QStringList keys;
    for (const int k : planIsns)
        keys << QString::number(k);
    // Plan rows 12 and 34 go to the copy as the one text "12,34". The commit comes last, so an
    // exception during the copy skips it.
    kv::db::UnitOfWork unit(kv::core::sessionConnection());
    kv::core::CopyPlanToGrades(unit.transaction(), keys.join(u','));
    unit.commit();
}

} // namespace kv::masterdata
