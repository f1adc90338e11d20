/*
 * Counts students for statistics tables that are not split by programme, using conditional sums in
 * SQL so that one statement fills a whole table. The residence counts and the dormitory and
 * language counts each read a single aggregate row into a struct. The two country tables share
 * byCountry and differ in the row filter and parameters they hand to it. Column aliases hold each
 * function together: the names built into the SELECT are the names read back from the result.
 */
#include "statereports/OtherTables.h"

#include "platform/db/Query.h"
#include "statereports/StatDefinitions.h"

namespace kv::statereports {

using kv::db::Query;
using kv::db::RowSet;

ResidenceTable AdmittedByResidence(kv::db::Transaction& tr, int studyMode, int year)
{
    // the district is joined on the left: a student without one stays in the total
    QStringList cols{QStringLiteral("COUNT(*) AS TOTAL")};
    // R1 counts region code 13001 and R14 counts 13014. The loop that reads the result must keep
    // the same bounds, since it rebuilds these aliases.
    for (int i = 1; i <= 14; ++i)
        cols << QStringLiteral("SUM(CASE WHEN R.STAT_2400_1 = '%1' THEN 1 ELSE 0 END) AS R%2").arg(13000 + i).arg(i);
    cols << QStringLiteral("SUM(CASE WHEN S.ARZEMNIEKS = '1' AND (P.KODS STARTING WITH '41' OR P.KODS STARTING WITH '42' "
                           "OR P.KODS STARTING WITH '43') THEN 1 ELSE 0 END) AS ABROAD");
    const DateWindow w = AdmissionWindow(year);
    Query q(tr, QStringLiteral("SELECT ") + cols.join(QStringLiteral(", "))
                    + QStringLiteral(" FROM N_STUDENTS S JOIN N_STUDPROGR P ON P.ISN = S.ISSTUDPROGR "
                                     "LEFT JOIN N_RAJONS R ON R.ISN = S.ISRAJONS "
                                     "WHERE S.IMATRIK_NR IS NOT NULL AND P.STUD_LAIKS = :STUD_LAIKS "
                                     "AND S.IMATRIK_DAT BETWEEN :IMATRIK_NO AND :IMATRIK_LIDZ"));
    q.bind(QStringLiteral("STUD_LAIKS"), studyMode).bind(QStringLiteral("IMATRIK_NO"), w.from).bind(QStringLiteral("IMATRIK_LIDZ"), w.to);
    q.exec();
    ResidenceTable t;
    if (!q.next())
        return t;
    t.total = q.value(QStringLiteral("TOTAL")).toLongLong(); // a SUM over no rows is NULL: read as 0
    qint64 placed = 0;
    for (int i = 1; i <= 14; ++i) {
        t.regions[static_cast<size_t>(i - 1)] = q.value(QStringLiteral("R%1").arg(i)).toLongLong();
        placed += t.regions[static_cast<size_t>(i - 1)];
    }
    t.abroad = q.value(QStringLiteral("ABROAD")).toLongLong();
    // Taken by subtraction, so the regions plus this figure give the total: 100 admitted with 92
    // in the fourteen regions leaves 8. The abroad count stays out of it because those students
    // are already in a region or among the unplaced.
    t.unplaced = t.total - placed;
    return t;
}

namespace {

// The row condition goes into the WHERE and so limits the first column too, while the
// matriculation number is asked for from C2 on. The parameters must hold STUD_LAIKS and a value
// for each placeholder in the row condition.
QList<CountryRow> byCountry(kv::db::Transaction& tr, const QString& rowCondition, const QVariantMap& params)
{
    const QString m = QStringLiteral("S.IMATRIK_NR IS NOT NULL");
    const QString w = QStringLiteral(" AND S.DZIMUMS = 1");
    // Lists with OR carry their own brackets because AND conditions are joined on both sides;
    // without them the AND would bind to a single LIKE.
    const QStringList codes = {
        QStringLiteral("P.KODS LIKE '41%'"),
        QStringLiteral("(P.KODS LIKE '42%' OR P.KODS LIKE '43%' OR P.KODS LIKE '44%' OR P.KODS LIKE '46%')"),
        QStringLiteral("(P.KODS LIKE '45%' OR P.KODS LIKE '47%' OR P.KODS LIKE '49%')"),
        QStringLiteral("P.KODS LIKE '51%'"),
    };
    QStringList conditions = {m + w};
    for (const QString& c : codes)
        conditions << m + QStringLiteral(" AND ") + c << m + QStringLiteral(" AND ") + c + w;
    QStringList cols{QStringLiteral("COUNT(*) AS C1")};
    // Numbering starts at C2 because C1 is the plain count. The women's condition is C2, and each
    // code group then takes a pair: '41' gives C3 and C4, the group starting with '42' gives C5
    // and C6.
    for (int i = 0; i < conditions.size(); ++i)
        cols << QStringLiteral("SUM(CASE WHEN %1 THEN 1 ELSE 0 END) AS C%2").arg(conditions[i]).arg(i + 2);
    // one row per country, whatever the students' citizenships
    const RowSet r = Query::select(tr,
        QStringLiteral("SELECT S.IEPR_VALSTS, ") + cols.join(QStringLiteral(", "))
            + QStringLiteral(" FROM N_STUDENTS S JOIN N_STUDPROGR P ON P.ISN = S.ISSTUDPROGR "
                             "WHERE S.ARZEMNIEKS = '1' AND P.STUD_LAIKS = :STUD_LAIKS AND ")
            + rowCondition + QStringLiteral(" GROUP BY S.IEPR_VALSTS ORDER BY S.IEPR_VALSTS"),
        params);
    QList<CountryRow> out;
    for (int i = 0; i < r.size(); ++i) {
        CountryRow row;
        row.country = r.value(i, QStringLiteral("IEPR_VALSTS")).toString();
        // Ten is C1 plus nine conditions; one more code group would raise it by two.
        for (int c = 1; c <= 10; ++c)
            row.cells << r.value(i, QStringLiteral("C%1").arg(c)).toLongLong();
        out << row;
    }
    return out;
}

} // namespace

QList<CountryRow> MobileStudentsByCountry(kv::db::Transaction& tr, int studyMode)
{
    return byCountry(tr, QStringLiteral("S.EKSMATRIK_NR IS NULL"), {{QStringLiteral("STUD_LAIKS"), studyMode}});
}

QList<CountryRow> MobileGraduatesByCountry(kv::db::Transaction& tr, int studyMode, int year)
{
    // The period is the calendar year with both end days included, not the leaving window that the
    // programme tables use.
    return byCountry(tr, QStringLiteral("S.DIPL_NR IS NOT NULL AND S.EKSMATRIK_DAT BETWEEN :NO AND :LIDZ"),
                     {{QStringLiteral("STUD_LAIKS"), studyMode}, {QStringLiteral("NO"), QDate(year, 1, 1)},
                      {QStringLiteral("LIDZ"), QDate(year, 12, 31)}});
}

DormitoryAndLanguage DormitoryAndLanguageCounts(kv::db::Transaction& tr, int studyMode)
{
    const QString cur = QStringLiteral("S.EKSMATRIK_NR IS NULL");
    // The single arg call fills each %1 with the same condition. Only the dormitory sum also asks
    // for a matriculation number, so it covers a narrower set of students than the language sums.
    // A missing language counts as Latvian.
    Query q(tr,
            QStringLiteral("SELECT SUM(CASE WHEN S.IMATRIK_NR IS NOT NULL AND %1 AND S.KOPMITNE = '1' THEN 1 ELSE 0 END) AS DORM, "
                           "SUM(CASE WHEN %1 THEN 1 ELSE 0 END) AS ALLS, "
                           "SUM(CASE WHEN %1 AND (S.APMAC_VALODA IS NULL OR S.APMAC_VALODA = 'Latviešu') THEN 1 ELSE 0 END) AS LV, "
                           "SUM(CASE WHEN %1 AND S.APMAC_VALODA = 'Krievu' THEN 1 ELSE 0 END) AS RU, "
                           "SUM(CASE WHEN %1 AND S.APMAC_VALODA = 'Angļu' THEN 1 ELSE 0 END) AS EN, "
                           "SUM(CASE WHEN %1 AND S.APMAC_VALODA <> '' AND S.APMAC_VALODA NOT IN ('Krievu', 'Latviešu', 'Angļu') "
                           "THEN 1 ELSE 0 END) AS OTHER "
                           "FROM N_STUDENTS S JOIN N_STUDPROGR P ON P.ISN = S.ISSTUDPROGR WHERE P.STUD_LAIKS = :STUD_LAIKS")
                .arg(cur));
    q.bind(QStringLiteral("STUD_LAIKS"), studyMode);
    q.exec();
    DormitoryAndLanguage d;
    if (q.next()) { // sums over no students are NULL: read as 0
        d.dormitory = q.value(QStringLiteral("DORM")).toLongLong();
        d.all = q.value(QStringLiteral("ALLS")).toLongLong();
        d.latvian = q.value(QStringLiteral("LV")).toLongLong();
        d.russian = q.value(QStringLiteral("RU")).toLongLong();
        d.english = q.value(QStringLiteral("EN")).toLongLong();
        d.other = q.value(QStringLiteral("OTHER")).toLongLong();
    }
    return d;
}

} // namespace kv::statereports
