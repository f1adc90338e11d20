/*
 * Groups the grade rows of active students into one line per sheet and writes assignment codes
 * back to the rows behind such a line. A line from SheetLines() is turned into a SheetKey by
 * SheetKeyOfLine(), and SetAssignmentCodes() finds the rows again from that key. This works only
 * while the key's columns are selected and grouped in the list and are compared here with the same
 * null handling and the same sheet number expression.
 */
#include "teaching/GradeSheetList.h"

#include "core/MyProcTexts.h"
#include "platform/db/Query.h"
#include "teaching/GradeSheets.h"

namespace kv::teaching {

namespace {

using kv::db::Query;

// The sheet's rows: the condition on O_ATZIMES a and N_STUDENTS s.
QString sheetCondition(const SheetKey& k, QVariantMap& p)
{
    // The names bound here are taken: a caller adding its own parameters to the same map must
    // choose others, as SetAssignmentCodes() does with MA and MGR.
    p.insert({{QStringLiteral("P"), k.programme}, {QStringLiteral("KU"), k.courseYear}, {QStringLiteral("GR"), k.group},
              {QStringLiteral("PL"), k.plan}, {QStringLiteral("MG"), k.studyYear}, {QStringLiteral("SEM"), k.semester},
              {QStringLiteral("LN"), k.sheetNo}, {QStringLiteral("K"), k.course}, {QStringLiteral("T"), k.teacher},
              {QStringLiteral("V"), k.kind}});
    // Columns that may be null are compared with IS NOT DISTINCT FROM, since a plain = is never
    // true for null and a sheet without, say, a group would match no row. The sheet number can use
    // = because its expression turns null into 0.
    return QStringLiteral(
        "a.ISSTUDKURSS = :K AND a.ISPASNIEDZEJS = :T AND a.VEIDS IS NOT DISTINCT FROM :V "
        "AND a.MAC_GADS IS NOT DISTINCT FROM :MG AND a.ISSEMESTRIS = :SEM AND ") + SheetNumberSql() + QStringLiteral(" = :LN "
        "AND s.ISSTUDPROGR = :P AND s.KURSS IS NOT DISTINCT FROM :KU AND s.GRUPA IS NOT DISTINCT FROM :GR "
        "AND s.INDIVID_PLANS IS NOT DISTINCT FROM :PL");
}

} // namespace

kv::db::RowSet SheetLines(kv::db::Transaction& tr, const SheetListFilter& f)
{
    // The joins are inner ones, so a grade row whose student, programme, course, teacher or
    // semester has no record appears in no line. MIN(a.ISN) gives the line one key out of its
    // rows.
    QString sql = QStringLiteral(
        "SELECT p.INOS AS STUD_PROGR, s.KURSS, s.GRUPA, s.INDIVID_PLANS, a.MAC_GADS, a.ISSEMESTRIS, m.SEMESTRIS, ")
        + SheetNumberSql() + QStringLiteral(" AS LAPAS_NR, "
        "k.GNOS AS PRIEKSMETS, t.VARDS AS PASN_VARDS, t.UZVARDS AS PASN_UZVARDS, a.VEIDS, s.ISSTUDPROGR, a.ISSTUDKURSS, "
        "a.ISPASNIEDZEJS, a.MDL_ASSIGN, a.MDL_GRADE, COUNT(*) AS SKAITS, MIN(a.ISN) AS ISN "
        "FROM O_ATZIMES a JOIN N_STUDENTS s ON s.ISN = a.ISSTUDENTS JOIN N_STUDPROGR p ON p.ISN = s.ISSTUDPROGR "
        "JOIN N_STUDKURSS k ON k.ISN = a.ISSTUDKURSS JOIN N_PASNIEDZEJS t ON t.ISN = a.ISPASNIEDZEJS "
        "JOIN N_SEMESTRI m ON m.ISN = a.ISSEMESTRIS WHERE ") + ActiveStudentSql();
    QVariantMap p;
    if (f.programme > 0) {
        sql += QStringLiteral(" AND s.ISSTUDPROGR = :PROGR");
        p.insert(QStringLiteral("PROGR"), f.programme);
    }
    if (!f.courseYear.isEmpty()) {
        sql += QStringLiteral(" AND s.KURSS = :KURSS");
        p.insert(QStringLiteral("KURSS"), f.courseYear.trimmed().toInt());
    }
    if (!f.allGroups) {
        sql += QStringLiteral(" AND s.GRUPA IS NOT DISTINCT FROM :GRUPA");
        // With allGroups off, an empty group is a real choice: it is bound as null and finds the
        // students without a group.
        p.insert(QStringLiteral("GRUPA"), f.group.isEmpty() ? QVariant() : QVariant(f.group));
    }
    sql += PlanConditionSql(f.planIndex, f.planText, p);
    if (!f.studyYear.isEmpty()) {
        sql += QStringLiteral(" AND a.MAC_GADS = :GADS");
        p.insert(QStringLiteral("GADS"), f.studyYear);
    }
    if (f.semester > 0) {
        sql += QStringLiteral(" AND a.ISSEMESTRIS = :SEM");
        p.insert(QStringLiteral("SEM"), f.semester);
    }
    if (f.course > 0) {
        sql += QStringLiteral(" AND a.ISSTUDKURSS = :KURSA_ID");
        p.insert(QStringLiteral("KURSA_ID"), f.course);
    }
    if (f.teacher > 0) {
        sql += QStringLiteral(" AND a.ISPASNIEDZEJS = :PASN");
        p.insert(QStringLiteral("PASN"), f.teacher);
    }
    if (f.date.isValid()) {
        // that day exactly, whatever time of day a row carries
        sql += QStringLiteral(" AND a.DATUMS >= :NO AND a.DATUMS < :LIDZ");
        // A half-open range: for 5 March it runs from 5 March 00:00 up to, but not including, 6
        // March 00:00. The condition narrows the rows before they are grouped, so SKAITS counts
        // that day's rows only, while DATUMI below still lists the other dates.
        p.insert(QStringLiteral("NO"), QDateTime(f.date, QTime(0, 0)));
        p.insert(QStringLiteral("LIDZ"), QDateTime(f.date.addDays(1), QTime(0, 0)));
    }
    if (f.kind >= 0 && f.kind <= 3) {
        sql += QStringLiteral(" AND a.VEIDS = :VEIDS");
        p.insert(QStringLiteral("VEIDS"), f.kind);
    }
    // The assignment codes are part of the grouping, so a sheet whose rows carry different codes
    // is shown as several lines. The 8 in the ORDER BY is the position of LAPAS_NR in the select
    // list; a column inserted before it would shift the sorting.
    sql += QStringLiteral(
        " GROUP BY p.INOS, s.KURSS, s.GRUPA, s.INDIVID_PLANS, a.MAC_GADS, a.ISSEMESTRIS, m.SEMESTRIS, ") + SheetNumberSql()
        + QStringLiteral(", k.GNOS, "
        "t.VARDS, t.UZVARDS, a.VEIDS, s.ISSTUDPROGR, a.ISSTUDKURSS, a.ISPASNIEDZEJS, a.MDL_ASSIGN, a.MDL_GRADE "
        "ORDER BY p.INOS COLLATE WIN1257_LV, s.KURSS, s.GRUPA COLLATE WIN1257_LV, s.INDIVID_PLANS, a.MAC_GADS, m.SEMESTRIS, "
        "8, k.GNOS COLLATE WIN1257_LV, t.UZVARDS, t.VARDS, a.ISPASNIEDZEJS, a.VEIDS");
    kv::db::RowSet rs = Query::select(tr, sql, p);
    // These names must stand in the same order as the values appended to each row at the end of
    // the loop.
    rs.columns << QStringLiteral("PASNIEDZEJS_FIO") << QStringLiteral("KONTR_VEIDS") << QStringLiteral("DATUMI")
               << QStringLiteral("MOODLE_ID");
    const int n = rs.size();
    for (int i = 0; i < n; ++i) {
        QVariantList& r = rs.rows[i];
        auto v = [&](const char* c) { return rs.value(i, QString::fromLatin1(c)); };
        const QString fio = v("PASN_UZVARDS").toString() + u' ' + v("PASN_VARDS").toString();
        const QVariant kind = v("VEIDS");
        const QString kindText = kind.isValid() ? kv::core::AssessmentTypeText(kind.toInt()) : QString();
        // the dates of the sheet in every group and programme
        const kv::db::RowSet dates = Query::select(tr, QStringLiteral(
            "SELECT DISTINCT DATUMS FROM O_ATZIMES WHERE ISSTUDKURSS = :K AND MAC_GADS IS NOT DISTINCT FROM :G "
            "AND ISSEMESTRIS = :SEM AND ") + SheetNumberSql(QStringLiteral("O_ATZIMES")) + QStringLiteral(" = :L AND VEIDS IS NOT DISTINCT FROM :V "
            "AND ISPASNIEDZEJS = :T AND DATUMS IS NOT NULL ORDER BY DATUMS DESCENDING"),
            {{QStringLiteral("K"), v("ISSTUDKURSS")}, {QStringLiteral("G"), v("MAC_GADS")}, {QStringLiteral("SEM"), v("ISSEMESTRIS")},
             {QStringLiteral("L"), v("LAPAS_NR")}, {QStringLiteral("V"), kind}, {QStringLiteral("T"), v("ISPASNIEDZEJS")}});
        QStringList dateTexts;
        for (const QVariantList& d : dates.rows)
            dateTexts << d.value(0).toDate().toString(QStringLiteral("dd.MM.yyyy"));
        const int assign = v("MDL_ASSIGN").toInt(), grade = v("MDL_GRADE").toInt();
        // Codes 12 and 34 give "12-34"; if either is missing or 0 the text stays empty.
        const QString moodle = assign > 0 && grade > 0 ? QStringLiteral("%1-%2").arg(assign).arg(grade) : QString();
        r << fio << kindText << dateTexts.join(u',') << moodle;
    }
    return rs;
}

SheetKey SheetKeyOfLine(const kv::db::RowSet& lines, int row)
{
    // Hands over to the other overload, so the mapping from columns to key fields exists once.
    return SheetKeyOfLine([&](const QString& column) { return lines.value(row, column); });
}

SheetKey SheetKeyOfLine(const std::function<QVariant(const QString&)>& value)
{
    auto v = [&](const char* c) { return value(QString::fromLatin1(c)); };
    SheetKey k;
    k.programme = v("ISSTUDPROGR").toInt();
    k.courseYear = v("KURSS");
    k.group = v("GRUPA");
    k.plan = v("INDIVID_PLANS");
    k.studyYear = v("MAC_GADS");
    k.semester = v("ISSEMESTRIS").toInt();
    k.sheetNo = v("LAPAS_NR");
    k.course = v("ISSTUDKURSS").toInt();
    k.teacher = v("ISPASNIEDZEJS").toInt();
    k.kind = v("VEIDS");
    return k;
}

int SetAssignmentCodes(kv::db::Transaction& tr, const SheetKey& sheet, int assignId, int gradeId)
{
    QVariantMap p;
    const QString where = sheetCondition(sheet, p);
    // gradeId decides for both codes: at 0 or below both become null, whatever assignId holds. The
    // key does not contain the codes, so lines that differ only in them are changed together.
    p.insert(QStringLiteral("MA"), gradeId > 0 ? QVariant(assignId) : QVariant());
    p.insert(QStringLiteral("MGR"), gradeId > 0 ? QVariant(gradeId) : QVariant());
    // The student's conditions sit in an EXISTS because the UPDATE names only O_ATZIMES; the
    // aliases a and s must be the ones sheetCondition() writes.
    return int(Query::execute(tr, QStringLiteral(
        "UPDATE O_ATZIMES a SET a.MDL_ASSIGN = :MA, a.MDL_GRADE = :MGR WHERE EXISTS (SELECT 1 FROM N_STUDENTS s "
        "WHERE s.ISN = a.ISSTUDENTS AND ") + ActiveStudentSql() + QStringLiteral(" AND ") + where + QStringLiteral(")"), p));
}

} // namespace kv::teaching
