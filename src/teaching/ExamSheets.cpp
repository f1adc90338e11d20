/*
 * Builds two SELECT statements together with their bound values and returns each as a
 * DocumentQuery; nothing is executed here. The group sheet filters the grade rows by the request
 * and folds them into one row per student, while the individual sheet starts from the key of a
 * single grade row. Codes that have to appear as words are translated inside the SQL, by CASE
 * expressions assembled from the static code lists.
 */
#include "teaching/ExamSheets.h"

#include "teaching/GradeSheets.h"

namespace kv::teaching {

namespace {

// A CASE over a code column from the one table of texts in code.
QString caseOf(const QString& column, const QList<std::pair<int, QString>>& texts)
{
    // The list must hold at least one pair, since a CASE without a WHEN is not valid SQL.
    QString sql = QStringLiteral("CASE %1").arg(column);
    // The text goes into the statement as a literal, not as a parameter, so its apostrophes are
    // doubled; the pair 3, "Ieskaite" adds WHEN 3 THEN 'Ieskaite'.
    for (const auto& [code, text] : texts)
        sql += QStringLiteral(" WHEN %1 THEN '%2'").arg(code).arg(QString(text).replace(u'\'', QStringLiteral("''")));
    // A NULL or unlisted code comes out as an empty text instead of NULL.
    return sql + QStringLiteral(" ELSE '' END");
}

const QList<std::pair<int, QString>>& controlKinds()
{
    static const QList<std::pair<int, QString>> texts = {
        {0, QStringLiteral("Eksāmens")}, {1, QStringLiteral("Ieskaite ar atzīmi")},
        {2, QStringLiteral("Kursa darbs")}, {3, QStringLiteral("Ieskaite")}};
    return texts;
}

const QList<std::pair<int, QString>>& studyLevels()
{
    static const QList<std::pair<int, QString>> texts = {
        {1, QStringLiteral("1. līmeņa augstākā izglītība")}, {2, QStringLiteral("2. līmeņa augstākā izglītība")},
        {3, QStringLiteral("Profesionālais bakalaurs")}, {4, QStringLiteral("Tālākizglītība")}};
    return texts;
}

} // namespace

kv::documents::DocumentQuery ExamSheetQuery(const ExamSheetRequest& q)
{
    kv::documents::DocumentQuery d;
    // Grouping by s.ISN keeps two students with the same name and card number apart, and ordering
    // by it last gives namesakes a fixed order. The spliced conditions become part of this
    // statement, so check them before renaming an alias.
    d.sql = QStringLiteral(
        "SELECT s.VARDS, s.UZVARDS, s.STUDAPL_NR, s.KURSS, s.GRUPA, k.GNOS AS KURSA_NOS, m.SEMESTRIS, "
        "(SELECT FIRST 1 DIREKT_FIO FROM N_ISI ORDER BY ISN) AS DIREKT_FIO "
        "FROM O_ATZIMES a JOIN N_STUDENTS s ON s.ISN = a.ISSTUDENTS JOIN N_STUDKURSS k ON k.ISN = a.ISSTUDKURSS "
        "JOIN N_SEMESTRI m ON m.ISN = a.ISSEMESTRIS WHERE ") + ActiveStudentSql() + QStringLiteral(
        " AND s.KURSS = :KURSS AND s.GRUPA = :GRUPA AND a.ISSTUDKURSS = :K AND a.ISSEMESTRIS = :SEM "
        "AND a.MAC_GADS = :GADS AND ") + SheetNumberSql() + QStringLiteral(" = :L AND s.ISSTUDPROGR = :P "
        "GROUP BY s.ISN, s.VARDS, s.UZVARDS, s.STUDAPL_NR, s.KURSS, s.GRUPA, k.GNOS, m.SEMESTRIS "
        "ORDER BY s.UZVARDS COLLATE WIN1257_LV, s.VARDS COLLATE WIN1257_LV, s.ISN");
    d.params = {{QStringLiteral("KURSS"), q.courseYear}, {QStringLiteral("GRUPA"), q.group},
                {QStringLiteral("K"), q.studyCourse}, {QStringLiteral("SEM"), q.semester},
                {QStringLiteral("GADS"), q.studyYear}, {QStringLiteral("L"), q.sheetNo},
                {QStringLiteral("P"), q.programme}};
    return d;
}

kv::documents::DocumentQuery IndividualExamSheetQuery(int gradeRow)
{
    kv::documents::DocumentQuery d;
    // The inner joins mean a grade row without a teacher, course or programme yields no row at
    // all, whereas a missing semester only leaves SEMESTRIS NULL. The control kind is read from
    // the course, not from the grade's own VEIDS.
    d.sql = QStringLiteral(
        "SELECT s.VARDS, s.UZVARDS, s.KURSS, s.GRUPA, k.GNOS AS KURSA_NOS, a.ISN, m.SEMESTRIS, ") +
        caseOf(QStringLiteral("k.KONTR_VEIDS"), controlKinds()) + QStringLiteral(" AS KONTR_VEIDS, ") +
        caseOf(QStringLiteral("p.STUD_LIMENIS"), studyLevels()) + QStringLiteral(" AS STUDLIMENIS, "
        "a.PASN_AKADEM_AMATS, t.VARDS AS PASN_VARDS, t.UZVARDS AS PASN_UZVARDS, a.ATZIME, a.DATUMS AS ATZ_DATUMS, "
        "a.KREDITPUNKTI FROM O_ATZIMES a JOIN N_STUDENTS s ON s.ISN = a.ISSTUDENTS "
        "JOIN N_STUDPROGR p ON p.ISN = s.ISSTUDPROGR JOIN N_STUDKURSS k ON k.ISN = a.ISSTUDKURSS "
        "JOIN N_PASNIEDZEJS t ON t.ISN = a.ISPASNIEDZEJS LEFT JOIN N_SEMESTRI m ON m.ISN = a.ISSEMESTRIS "
        "WHERE a.ISN = :ISN");
    d.params = {{QStringLiteral("ISN"), gradeRow}};
    return d;
}

} // namespace kv::teaching
