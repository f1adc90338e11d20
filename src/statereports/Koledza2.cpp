/*
 * Collects the figures of the college report for one period and one kind of financing.
 * Koledza2Groups and Koledza2Students look at the students active on the last day, while
 * Koledza2MovementCounts works from the order lines and needs both dates of the request. The
 * functions share no state and can be called in any order. The text methods of Koledza2Group turn
 * its raw values into report cells and give an empty text where the year or length they need is
 * absent.
 */
#include "statereports/Koledza2.h"

#include "platform/db/Query.h"
#include "statereports/StatDefinitions.h"

#include <map>
#include <tuple>

namespace kv::statereports {

using kv::db::Query;
using kv::db::RowSet;

namespace {

// Parameters of the active-student queries: D is the last day and F the financing. The start of
// the period plays no part in them.
QVariantMap dayParams(const Koledza2Request& rq)
{
    return {{QStringLiteral("D"), rq.to}, {QStringLiteral("F"), rq.financing}};
}

// NULL-aware key of a study group: NULL course or group is a value of its own.
using GroupKey = std::tuple<bool, int, bool, QString, int>;
// toInt() turns a NULL course into 0, so the flag beside it is what keeps NULL apart from a real
// course 0; the group text works the same way. Both queries of Koledza2Groups must build their
// keys here to find each other.
GroupKey keyOf(const QVariant& course, const QVariant& group, int programme)
{
    return {course.isNull(), course.toInt(), group.isNull(), group.toString(), programme};
}

// NULL is passed on instead of becoming 0, so that a missing length prints as nothing and not as a
// length of zero.
QVariant lengthOf(const QVariant& v)
{
    return v.isNull() ? QVariant() : QVariant(LengthHundredths(v.toDouble()));
}

} // namespace

QString Koledza2Group::groupText() const
{
    // Group "DS-1" in course 1 gives "DS-1 - 1". With a NULL course the dash stays and nothing
    // follows it.
    return group.toString() + QStringLiteral(" - ") + (course.isNull() ? QString() : QString::number(course.toInt()));
}

QString Koledza2Group::startText() const
{
    // The month is fixed, so 2013 gives "2013.09"; 0 means that no start year was found.
    return startYear > 0 ? QString::number(startYear) + QStringLiteral(".09") : QString();
}

QString Koledza2Group::endText() const
{
    // The end is worked out from start and length, so it stays empty when either is missing.
    return startYear > 0 && !length.isNull() ? StudyEndText(startYear, length.toLongLong()) : QString();
}

QString Koledza2Group::lengthText() const
{
    return length.isNull() ? QString() : LengthText(length.toLongLong());
}

QString Koledza2Heading(const Koledza2Request& rq)
{
    // Financing 0 gets the state budget heading, and any other value the one for paid studies.
    return (rq.financing == 0
                ? QStringLiteral("1. Studentu sadalijums pa grupām (no valsts budžeta finansētām) uz ")
                : QStringLiteral("1. Studentu sadalijums pa grupām (no fizisko vai juridisko personu finansējuma) uz "))
        + rq.to.toString(QStringLiteral("dd.MM.yyyy"));
}

// Two queries are joined in memory: the first gives the groups with their counts, the second the
// number of students per group and first enrolment year. The second drops students without a dated
// enrolment order, so a group may have no year at all.
QList<Koledza2Group> Koledza2Groups(kv::db::Transaction& tr, const Koledza2Request& rq)
{
    // one row per active student, so every count counts students
    const RowSet rows = Query::select(tr,
        QStringLiteral("SELECT S.KURSS, S.GRUPA, S.ISSTUDPROGR, P.GNOS, P.STUD_ILGUMS, COUNT(*) AS TOTAL, "
                       "SUM(CASE WHEN S.DZIMUMS = 1 THEN 1 ELSE 0 END) AS WOMEN, "
                       "SUM(CASE WHEN S.KOPMITNE = '1' THEN 1 ELSE 0 END) AS DORM "
                       "FROM N_STUDENTS S JOIN N_STUDPROGR P ON P.ISN = S.ISSTUDPROGR WHERE ")
            + ActiveStudentCondition()
            + QStringLiteral(" GROUP BY S.KURSS, S.GRUPA, S.ISSTUDPROGR, P.GNOS, P.STUD_ILGUMS "
                             "ORDER BY S.GRUPA, S.KURSS, S.ISSTUDPROGR"),
        dayParams(rq));

    // the start year of a group: the most frequent year of its students'
    // first enrolment orders (ties: the earlier year)
    const RowSet years = Query::select(tr,
        QStringLiteral("SELECT X.KURSS, X.GRUPA, X.ISSTUDPROGR, EXTRACT(YEAR FROM X.D) AS Y, COUNT(*) AS N FROM ("
                       "SELECT S.KURSS, S.GRUPA, S.ISSTUDPROGR, (SELECT MIN(HD.DATUMS) FROM O_PAVELE_DT DT "
                       "JOIN O_PAVELE_HD HD ON HD.ISN = DT.ISPAVELE_HD JOIN N_PAVELES K ON K.ISN = HD.ISPAVELE "
                       "WHERE DT.ISSTUDENTS = S.ISN AND K.IMATRIKULACIJA = 'T' AND ")
            + LiveOrderCondition() + QStringLiteral(") AS D FROM N_STUDENTS S WHERE ") + ActiveStudentCondition()
            + QStringLiteral(") X WHERE X.D IS NOT NULL GROUP BY 1, 2, 3, 4"),
        dayParams(rq));
    std::map<GroupKey, std::pair<int, int>> best; // key → (count, year)
    for (int i = 0; i < years.size(); ++i) {
        const GroupKey k = keyOf(years.value(i, QStringLiteral("KURSS")), years.value(i, QStringLiteral("GRUPA")),
                                 years.value(i, QStringLiteral("ISSTUDPROGR")).toInt());
        const int n = years.value(i, QStringLiteral("N")).toInt();
        const int y = years.value(i, QStringLiteral("Y")).toInt();
        auto it = best.find(k);
        // The year query has no ORDER BY, so the tie rule is what makes the result independent of
        // row order. With 2012 and 2013 at three students each, 2012 is kept; a fourth student in
        // 2013 would make it 2013.
        if (it == best.end() || n > it->second.first || (n == it->second.first && y < it->second.second))
            best[k] = {n, y};
    }

    QList<Koledza2Group> out;
    // Follows the order of the first query: group, course, programme.
    for (int i = 0; i < rows.size(); ++i) {
        Koledza2Group g;
        g.course = rows.value(i, QStringLiteral("KURSS"));
        g.group = rows.value(i, QStringLiteral("GRUPA"));
        g.programme = rows.value(i, QStringLiteral("ISSTUDPROGR")).toInt();
        g.programmeName = rows.value(i, QStringLiteral("GNOS")).toString();
        g.length = lengthOf(rows.value(i, QStringLiteral("STUD_ILGUMS")));
        g.total = rows.value(i, QStringLiteral("TOTAL")).toInt();
        g.women = rows.value(i, QStringLiteral("WOMEN")).toInt();
        g.dormitory = rows.value(i, QStringLiteral("DORM")).toInt();
        const auto it = best.find(keyOf(g.course, g.group, g.programme));
        // A group that is not in the map keeps startYear 0, and its start and end texts stay
        // empty.
        if (it != best.end())
            g.startYear = it->second.second;
        out << g;
    }
    return out;
}

namespace {

// No later live order of the same family names the student: "later" by
// `date` (a NULL date is the earliest), then by the order's key, then by
// the line's key (one order may name the student twice).
QString noLaterOrder(const QString& family, const QString& date, const QString& extra = QString())
{
    // A comparison with NULL is never true in SQL, so undated orders get a fixed early date on
    // both sides. Without it an undated order would not be recognised as earlier or later than any
    // other.
    const QString d1 = QStringLiteral("COALESCE(HD2.%1, DATE '1900-01-01')").arg(date);
    const QString d0 = QStringLiteral("COALESCE(HD.%1, DATE '1900-01-01')").arg(date);
    // The text is meant for a query that has the aliases S, HD and DT, as Koledza2MovementCounts
    // does. The last comparison by line key leaves no ties, so one line per student survives. With
    // two orders of the same date and keys 10 and 12, the line of order 12 is kept.
    return QStringLiteral("NOT EXISTS (SELECT 1 FROM O_PAVELE_DT DT2 JOIN O_PAVELE_HD HD2 ON HD2.ISN = DT2.ISPAVELE_HD "
                          "JOIN N_PAVELES K2 ON K2.ISN = HD2.ISPAVELE WHERE DT2.ISSTUDENTS = S.ISN AND K2.%1 = 'T' AND ")
                .arg(family)
        + LiveOrderCondition(QStringLiteral("HD2"), QStringLiteral("DT2")) + extra
        + QStringLiteral(" AND (%1 > %2 OR (%1 = %2 AND (HD2.ISN > HD.ISN OR (HD2.ISN = HD.ISN AND DT2.ISN > DT.ISN)))))")
              .arg(d1, d0);
}

} // namespace

Koledza2Movement Koledza2MovementCounts(kv::db::Transaction& tr, const Koledza2Request& rq)
{
    // Each student counts once in the movement section: rows 201, 202, 205
    // and 214 count students; an admitted student's course (203 or 204)
    // is that of their latest enrolment line; an exmatriculated student's
    // row (206, or 207 and one of 208 to 213) is that of their latest
    // exmatriculation order signed in the period. So 203 + 204 = 202 and
    // 208 + … + 213 = 207 always.
    const QString enrol = QStringLiteral("K.IMATRIKULACIJA = 'T'");
    // The period is tested on the student's own enrolment date, not on the order's; the order line
    // only has to be an enrolment one.
    const QString admitted = enrol + QStringLiteral(" AND S.IMATRIK_DAT BETWEEN :DAT_NO AND :DAT_LIDZ");
    // No period is given here, so the latest enrolment line decides the course even if its order
    // is dated outside the period.
    const QString latestEnrolment = QStringLiteral(" AND ") + noLaterOrder(QStringLiteral("IMATRIKULACIJA"), QStringLiteral("DATUMS"));
    // The period is tested twice on purpose. The first test picks the orders signed in it, the
    // second keeps an order signed after it from competing; otherwise a student with a further
    // exmatriculation after the period would drop out of the counts.
    const QString exmat = QStringLiteral("K.EXMATRIKULACIJA = 'T' AND HD.DATUMS_PARAKSTS BETWEEN :DAT_NO AND :DAT_LIDZ AND ")
        + noLaterOrder(QStringLiteral("EXMATRIKULACIJA"), QStringLiteral("DATUMS_PARAKSTS"),
                       QStringLiteral(" AND HD2.DATUMS_PARAKSTS BETWEEN :DAT_NO AND :DAT_LIDZ"));
    // The position in this list is the column number: 0 to 11 are rows 201 to 212 and 12 is row
    // 214. An entry added in the middle shifts the rows after it. IS DISTINCT FROM 1 also takes a
    // NULL course, so 203 and 204 together cover row 202, and COALESCE puts a NULL
    // EXMATRIKUL_VEIDS in row 206.
    const QStringList conditions = {
        enrol + QStringLiteral(" AND S.IMATRIK_DAT < :DAT_NO AND (S.EKSMATRIK_DAT >= :DAT_NO OR S.EKSMATRIK_DAT IS NULL)"),
        admitted,
        admitted + latestEnrolment + QStringLiteral(" AND DT.KURSS = 1"),
        admitted + latestEnrolment + QStringLiteral(" AND DT.KURSS IS DISTINCT FROM 1"),
        QStringLiteral("K.MAINA_VEIDU_FINANS = 'T' AND HD.DATUMS_PARAKSTS BETWEEN :DAT_NO AND :DAT_LIDZ"),
        exmat + QStringLiteral(" AND COALESCE(HD.EXMATRIKUL_VEIDS, 0) = 0"),
        exmat + QStringLiteral(" AND COALESCE(HD.EXMATRIKUL_VEIDS, 0) <> 0"),
        exmat + QStringLiteral(" AND HD.EXMATRIKUL_VEIDS = 1"),
        exmat + QStringLiteral(" AND HD.EXMATRIKUL_VEIDS = 2"),
        exmat + QStringLiteral(" AND HD.EXMATRIKUL_VEIDS = 3"),
        exmat + QStringLiteral(" AND HD.EXMATRIKUL_VEIDS = 4"),
        exmat + QStringLiteral(" AND HD.EXMATRIKUL_VEIDS = 5"),
        enrol + QStringLiteral(" AND S.IMATRIK_DAT <= :DAT_LIDZ AND (S.EKSMATRIK_DAT > :DAT_LIDZ OR S.EKSMATRIK_DAT IS NULL)"),
    };
    QStringList columns;
    // The joins repeat a student for each order line. DISTINCT counts them once, and the CASE
    // without ELSE gives NULL, which COUNT skips, when the condition does not hold.
    for (int i = 0; i < conditions.size(); ++i)
        columns << QStringLiteral("COUNT(DISTINCT CASE WHEN %1 THEN S.ISN END) AS C%2").arg(conditions[i]).arg(i);
    // The inner joins mean that a student needs at least one live order line to appear in any row,
    // including those for the start and end of the period.
    Query q(tr,
            QStringLiteral("SELECT ") + columns.join(QStringLiteral(", "))
                + QStringLiteral(" FROM N_STUDENTS S JOIN N_STUDPROGR P ON P.ISN = S.ISSTUDPROGR "
                                 "JOIN O_PAVELE_DT DT ON DT.ISSTUDENTS = S.ISN "
                                 "JOIN O_PAVELE_HD HD ON HD.ISN = DT.ISPAVELE_HD "
                                 "JOIN N_PAVELES K ON K.ISN = HD.ISPAVELE WHERE ")
                + LiveOrderCondition() + QStringLiteral(" AND S.STUDIJU_FINANSEJUMS = :F"));
    q.bind(QStringLiteral("DAT_NO"), rq.from).bind(QStringLiteral("DAT_LIDZ"), rq.to).bind(QStringLiteral("F"), rq.financing);
    q.exec();
    Koledza2Movement m;
    if (q.next()) {
        // rows 201..212 from the first twelve columns, 214 from the last
        for (int i = 0; i < 12; ++i)
            m.rows[static_cast<size_t>(i)] = q.value(i).toInt();
        // Index 12 is skipped because row 213 is not read but worked out below.
        m.rows[13] = q.value(12).toInt();
    }
    // the other reasons: what rows 208 to 212 leave of row 207 (never below 0,
    // since every student of those rows is one of row 207's)
    int others = m.row(207);
    // With 10 in row 207 and 1, 2, 0, 3 and 1 in rows 208 to 212, row 213 gets 3.
    for (int code = 208; code <= 212; ++code)
        others -= m.row(code);
    m.rows[12] = others;
    return m;
}

QString Koledza2MovementCaption(int code)
{
    // The order is that of the codes, so index 0 is row 201 and index 13 is row 214; it must match
    // Koledza2Movement::rows.
    static const char* const captions[] = {
        "Studentu skaits perioda sākumā",
        "Uzņemto studentu skaits",
        "t.sk. 1.kursā",
        "Uzsākuši studijas  vēlākos studiju posmos",
        "Turpina studijas pēc nosacījumu maiņas -cits studiju veids, mainīts finansējuma avots",
        "Izlaidums",
        "Atskaitīto studentu skaits kopā",
        "slimības dēļ",
        "nav vai nepietiekams mācību sasniegumu vērtējums",
        "par koledžas  neapmeklēšanu",
        "dzīves vietas maiņas dēļ",
        "ģimenes apstākļu dēļ",
        "citi iemesli",
        "Studentu skaits perioda beigās",
    };
    // The range test guards the array access; code 207 reads index 6, and a code outside 201 to
    // 214 gives an empty text.
    return code >= 201 && code <= 214 ? QString::fromUtf8(captions[code - 201]) : QString();
}

// The subquery numbers each student's live enrolment orders by date and then key, and the join
// takes number 1. So a student appears once, and the left join keeps those without such an order.
// The active condition and its parameters are those of Koledza2Groups, so both cover the same
// students.
QList<Koledza2Student> Koledza2Students(kv::db::Transaction& tr, const Koledza2Request& rq)
{
    const RowSet rows = Query::select(tr,
        QStringLiteral("SELECT S.ISN, S.KURSS, S.GRUPA, P.STUD_ILGUMS, P.GNOS, S.UZVARDS, S.VARDS, O.DATUMS, O.NUMURS "
                       "FROM N_STUDENTS S JOIN N_STUDPROGR P ON P.ISN = S.ISSTUDPROGR LEFT JOIN ("
                       "SELECT DT.ISSTUDENTS, HD.DATUMS, HD.NUMURS, ROW_NUMBER() OVER (PARTITION BY DT.ISSTUDENTS "
                       "ORDER BY HD.DATUMS, HD.ISN) AS RN FROM O_PAVELE_DT DT "
                       "JOIN O_PAVELE_HD HD ON HD.ISN = DT.ISPAVELE_HD JOIN N_PAVELES K ON K.ISN = HD.ISPAVELE "
                       "WHERE K.IMATRIKULACIJA = 'T' AND ")
            + LiveOrderCondition() + QStringLiteral(") O ON O.ISSTUDENTS = S.ISN AND O.RN = 1 WHERE ")
            + ActiveStudentCondition() + QStringLiteral(" ORDER BY S.GRUPA, S.KURSS, S.UZVARDS, S.VARDS, S.ISN"),
        dayParams(rq));
    QList<Koledza2Student> out;
    for (int i = 0; i < rows.size(); ++i) {
        Koledza2Student s;
        s.isn = rows.value(i, QStringLiteral("ISN")).toInt();
        s.course = rows.value(i, QStringLiteral("KURSS"));
        s.group = rows.value(i, QStringLiteral("GRUPA"));
        const QVariant len = lengthOf(rows.value(i, QStringLiteral("STUD_ILGUMS")));
        s.length = len.isNull() ? QString() : LengthText(len.toLongLong());
        s.programme = rows.value(i, QStringLiteral("GNOS")).toString();
        s.surname = rows.value(i, QStringLiteral("UZVARDS")).toString();
        s.name = rows.value(i, QStringLiteral("VARDS")).toString();
        // Without an enrolment order these columns are NULL, which gives an invalid date and an
        // empty number.
        s.orderDate = rows.value(i, QStringLiteral("DATUMS")).toDate();
        s.orderNumber = rows.value(i, QStringLiteral("NUMURS")).toString();
        out << s;
    }
    return out;
}

} // namespace kv::statereports
