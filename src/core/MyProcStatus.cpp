/*
 * Judges a student's status in two ways and finds the course year of a semester. StudentStatusSql
 * filters by the student's own columns, while StudentMatchesStatus and StudentStatusMatcher weigh
 * the latest signed leave start against later returns. The orders tell only active from on leave,
 * so both let the exmatriculated status through untested. The matcher fills its set of students on
 * leave once, on construction, so matches() needs no database but does not see orders signed
 * afterwards.
 */
#include "core/MyProcStatus.h"

#include <QHash>

#include "core/LiveRows.h"
#include "core/Session.h"
#include "platform/db/Query.h"

#include <QDate>

namespace kv::core {

QString StudentStatusSql(int status)
{
    switch (status) {
    case StatusActive:
        // NULL and '' both count as no exmatriculation number, so each is tested. A NULL
        // IMATRIK_NR fails the != comparison, so a student without a matriculation number is not
        // active.
        return QStringLiteral(" AND (N_STUDENTS.EKSMATRIK_NR IS NULL OR N_STUDENTS.EKSMATRIK_NR='') AND "
                              "N_STUDENTS.IMATRIK_NR!='' AND (N_STUDENTS.AKAD_ATV IS NULL OR N_STUDENTS.AKAD_ATV=0) ");
    case StatusExmatriculated:
        return QStringLiteral(" AND N_STUDENTS.EKSMATRIK_NR!='' ");
    case StatusOnLeave:
        return QStringLiteral(" AND (N_STUDENTS.EKSMATRIK_NR='' OR N_STUDENTS.EKSMATRIK_NR IS NULL) AND N_STUDENTS.AKAD_ATV=1 ");
    default:
        return {};
    }
}

bool StudentMatchesStatus(int studentIsn, int status)
{
    if (status == StatusExmatriculated || status == StatusAll)
        return true;
    auto& tr = MainFormDati().STUDENTS_DB_TRAN;
    // Orders count only while both the header and the student's row are live.
    const QString liveOrderOfStudent = QStringLiteral(
        "FROM O_PAVELE_DT JOIN O_PAVELE_HD ON O_PAVELE_HD.ISN = O_PAVELE_DT.ISPAVELE_HD "
        "JOIN N_PAVELES ON N_PAVELES.ISN = O_PAVELE_HD.ISPAVELE "
        "WHERE O_PAVELE_DT.ISSTUDENTS = :ISSTUDENTS AND ")
        + LiveOrderLineSql(QStringLiteral("O_PAVELE_HD"), QStringLiteral("O_PAVELE_DT")) + u' ';
    // The latest start decides, hence the descending order with FIRST 1. The date bound also drops
    // unsigned orders, because a NULL signing date is never greater than :SINCE.
    const QVariant leaveStart = kv::db::Query::scalar(tr,
        QStringLiteral("SELECT FIRST 1 O_PAVELE_HD.DATUMS_PARAKSTS ") + liveOrderOfStudent
            + QStringLiteral("AND N_PAVELES.AKADEMATVALIN_UZ = 'T' AND O_PAVELE_HD.DATUMS_PARAKSTS > :SINCE "
                             "ORDER BY O_PAVELE_HD.DATUMS_PARAKSTS DESC"),
        {{QStringLiteral("ISSTUDENTS"), studentIsn}, {QStringLiteral("SINCE"), QDate(2000, 1, 1)}});
    if (!leaveStart.isValid())
        return status == StatusActive;
    // Any return signed after that start ends the leave. With a start on 01.09.2021, a return of
    // 01.02.2022 makes the student active, but one of 01.02.2021 belongs to an earlier leave and
    // leaves him on leave.
    const QVariant leaveEnd = kv::db::Query::scalar(tr,
        QStringLiteral("SELECT FIRST 1 O_PAVELE_HD.ISN ") + liveOrderOfStudent
            + QStringLiteral("AND N_PAVELES.AKADEMATVALIN_NO = 'T' AND O_PAVELE_HD.DATUMS_PARAKSTS > :DATUMS"),
        {{QStringLiteral("ISSTUDENTS"), studentIsn}, {QStringLiteral("DATUMS"), leaveStart}});
    return leaveEnd.isValid() ? status == StatusActive : status == StatusOnLeave;
}

StudentStatusMatcher::StudentStatusMatcher()
{
    auto& tr = MainFormDati().STUDENTS_DB_TRAN;
    // the latest signed leave start and return of each student, live orders only
    const QString latest = QStringLiteral(
        "SELECT O_PAVELE_DT.ISSTUDENTS, MAX(O_PAVELE_HD.DATUMS_PARAKSTS) "
        "FROM O_PAVELE_DT JOIN O_PAVELE_HD ON O_PAVELE_HD.ISN = O_PAVELE_DT.ISPAVELE_HD "
        "JOIN N_PAVELES ON N_PAVELES.ISN = O_PAVELE_HD.ISPAVELE WHERE ")
        + LiveOrderLineSql(QStringLiteral("O_PAVELE_HD"), QStringLiteral("O_PAVELE_DT"))
        + QStringLiteral(" AND O_PAVELE_HD.DATUMS_PARAKSTS IS NOT NULL AND %1 GROUP BY O_PAVELE_DT.ISSTUDENTS");
    const kv::db::RowSet starts = kv::db::Query::select(tr,
        latest.arg(QStringLiteral("N_PAVELES.AKADEMATVALIN_UZ = 'T' AND O_PAVELE_HD.DATUMS_PARAKSTS > :SINCE")),
        {{QStringLiteral("SINCE"), QDate(2000, 1, 1)}});
    // Returns need no :SINCE bound: one counts only when it is later than a start that already
    // passed the bound.
    const kv::db::RowSet returns = kv::db::Query::select(tr, latest.arg(QStringLiteral("N_PAVELES.AKADEMATVALIN_NO = 'T'")));
    QHash<int, QDate> lastReturn;
    for (const QVariantList& r : returns.rows)
        lastReturn.insert(r.value(0).toInt(), r.value(1).toDate());
    for (const QVariantList& r : starts.rows) {
        const int student = r.value(0).toInt();
        // A student without a start never enters the set and so counts as active. A return signed
        // on the same day as the start does not end the leave.
        const auto back = lastReturn.constFind(student);
        // on leave unless a return was signed after the latest start
        if (back == lastReturn.cend() || !(back.value() > r.value(1).toDate()))
            m_onLeave.insert(student);
    }
}

bool StudentStatusMatcher::matches(int studentIsn, int status) const
{
    if (status == StatusExmatriculated || status == StatusAll)
        return true;
    if (status == StatusActive)
        return !m_onLeave.contains(studentIsn);
    if (status == StatusOnLeave)
        return m_onLeave.contains(studentIsn);
    return false;
}

int CourseYearOfSemester(int programmeIsn, int semester)
{
    const kv::db::RowSet rs = kv::db::Query::select(MainFormDati().STUDENTS_DB_TRAN,
        QStringLiteral("SELECT KURSS1_SEM, KURSS2_SEM, KURSS3_SEM, KURSS4_SEM, KURSS5_SEM, KURSS6_SEM "
                       "FROM N_STUDPROGR WHERE ISN = :ISN"),
        {{QStringLiteral("ISN"), programmeIsn}});
    if (rs.isEmpty())
        return 1;
    // The bars on both sides keep semester 1 from matching inside "|10|" or "|11|".
    const QString item = u'|' + QString::number(semester) + u'|';
    const QVariantList& row = rs.rows.first();
    // The column order of the SELECT gives the course: semester 3 found in KURSS2_SEM is k = 1, so
    // course 2. The first match wins if two courses list the semester.
    for (int k = 0; k < row.size(); ++k)
        if (row.at(k).toString().contains(item))
            return k + 1;
    return 1;
}

} // namespace kv::core
