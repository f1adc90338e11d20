/*
 * Builds the form's tables with one row per study programme, gathered under programme code groups.
 * Each public table function lists its columns as SQL conditions over the students, and a single
 * statement counts them per programme. The counts become ProgrammeCells, which build turns into
 * group, subgroup and detail rows plus a total and a mobile row. A condition's place in the list
 * is its column in the table, so reordering the list reorders the table. Graduates have a query of
 * their own because their detail rows count differently from their groups.
 */
#include "statereports/ProgrammeTables.h"

#include "platform/db/Query.h"
#include "statereports/StatDefinitions.h"

namespace kv::statereports {

using kv::db::Query;
using kv::db::RowSet;

namespace {

// One programme between the query and the table. Detail and group cells are kept apart because a
// programme's own row may show more than it adds to its group, as in the graduates table.
struct ProgrammeCells {
    int isn = 0;
    QString code, name;
    // Compared with the flag2 of each code group in build to place the programme; a value that
    // matches none leaves it without a row.
    int flag2 = 0;
    QVector<qint64> detail;  // the programme's own row
    QVector<qint64> inGroup; // what it adds to its group and the total
    QVector<qint64> mobile;  // what it adds to the mobile row
};

// Reads the aliases prefix1 to prefixN, so the count must match the number of columns selected
// under that prefix.
QVector<qint64> cellsOf(const RowSet& r, int row, const QString& prefix, int count)
{
    QVector<qint64> v;
    for (int i = 1; i <= count; ++i)
        v << r.value(row, prefix + QString::number(i)).toLongLong();
    return v;
}

// The programme of row `row` (ISN, KODS, GNOS, FLAG2), its cells still empty.
ProgrammeCells programmeOf(const RowSet& r, int row)
{
    ProgrammeCells p;
    p.isn = r.value(row, QStringLiteral("ISN")).toInt();
    p.code = r.value(row, QStringLiteral("KODS")).toString();
    p.name = r.value(row, QStringLiteral("GNOS")).toString();
    p.flag2 = r.value(row, QStringLiteral("FLAG2")).toInt();
    return p;
}

// An empty target takes the size of the first vector added. Otherwise the target must be at least
// as long as the vector, since the loop writes to each of its positions.
void add(QVector<qint64>& to, const QVector<qint64>& v)
{
    if (to.isEmpty())
        to.fill(0, v.size());
    for (int i = 0; i < v.size(); ++i)
        to[i] += v[i];
}

// The rows in group order; programmes of no group only count in the totals.
ProgrammeTable build(int table, const QList<ProgrammeCells>& programmes, int columns)
{
    ProgrammeTable t;
    t.total.fill(0, columns);
    t.mobile.fill(0, columns);
    // Totals are summed over the programmes themselves before any grouping, which is how a
    // programme outside the groups still gets counted.
    for (const ProgrammeCells& p : programmes) {
        add(t.total, p.inGroup);
        add(t.mobile, p.mobile);
    }
    for (const ProgrammeCodeGroup& g : ProgrammeCodeGroups()) {
        QList<ProgrammeTableRow> details;
        // Starts anew for each group and sums the inGroup cells, so it need not equal the sum of
        // the detail rows shown below it.
        QVector<qint64> sum(columns, 0);
        int number = 1;
        for (const ProgrammeCells& p : programmes) {
            if (p.flag2 != g.flag2)
                continue;
            add(sum, p.inGroup);
            ProgrammeTableRow d;
            d.kind = ProgrammeTableRow::Detail;
            d.flag2 = g.flag2;
            // The counter is raised before use, so the details of a group are numbered from 2:
            // three programmes get 2, 3 and 4. It restarts with each group.
            d.code = RowCode(DetailPrefix(table, g.flag2), ++number);
            d.programmeCode = p.code;
            d.name = p.name;
            d.programme = p.isn;
            d.cells = p.detail;
            details << d;
        }
        // A group without programmes is left out whole. The check has to follow the loop, and the
        // details wait in their own list so that the group and subgroup rows can go in ahead of
        // them.
        if (details.isEmpty())
            continue;
        const int code = GroupRowCode(table, g.flag2);
        t.rows << ProgrammeTableRow{ProgrammeTableRow::Group, g.flag2, QString::number(code), g.codeText,
                                    g.levelText, g.continuation, 0, sum};
        // A caption row with no cells of its own; it takes the code right after the group's.
        t.rows << ProgrammeTableRow{ProgrammeTableRow::Subgroup, g.flag2, QString::number(code + 1), QString(),
                                    QStringLiteral("tai skaitā"), QString(), 0, {}};
        t.rows << details;
    }
    return t;
}

// A derived table under the alias X, so that the computed FLAG2 can be selected, grouped and
// sorted by name in the outer query. Whoever uses it must bind STUD_LAIKS.
QString programmesOfMode()
{
    return QStringLiteral("(SELECT P.ISN, P.KODS, P.GNOS, ") + ProgrammeGroupExpression()
        + QStringLiteral(" AS FLAG2 FROM N_STUDPROGR P WHERE P.STUD_LAIKS = :STUD_LAIKS) X");
}

// Each programme of the study mode with, per column condition over
// N_STUDENTS S, the count of its matriculated students and of its foreign
// students (the mobile row): one statement for the whole page. The
// students are counted per programme first and joined to the programmes,
// so a programme without students keeps its row.
QList<ProgrammeCells> countByProgramme(kv::db::Transaction& tr, int studyMode, const QStringList& conditions,
                                       QVariantMap params)
{
    // The inner query computes the sums and the outer one repeats their names. Two conditions give
    // A1, A2, M1 and M2, where M2 is condition 2 limited to foreign students.
    QStringList cols, outer;
    for (const QString& prefix : {QStringLiteral("A"), QStringLiteral("M")}) {
        const QString mob = prefix == QLatin1String("M") ? QStringLiteral(" AND S.ARZEMNIEKS = '1'") : QString();
        for (int c = 0; c < conditions.size(); ++c) {
            const QString name = prefix + QString::number(c + 1);
            // The foreign student test is appended with AND, so a condition holding an OR must
            // come in its own brackets. Both texts go in through one arg call, which does not
            // search the inserted text for further placeholders.
            cols << QStringLiteral("SUM(CASE WHEN %1%2 THEN 1 ELSE 0 END) AS ").arg(conditions[c], mob) + name;
            // A programme without students finds no match in the left join and has NULL in these
            // columns; COALESCE makes them 0.
            outer << QStringLiteral("COALESCE(C.%1, 0) AS %1").arg(name);
        }
    }
    params.insert(QStringLiteral("STUD_LAIKS"), studyMode);
    // The sort order decides the order of the detail rows, as build keeps the order it is given.
    // ISN comes last to settle equal codes.
    const RowSet r = Query::select(tr,
        QStringLiteral("SELECT X.ISN, X.KODS, X.GNOS, X.FLAG2, ") + outer.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
            + programmesOfMode() + QStringLiteral(" LEFT JOIN (SELECT S.ISSTUDPROGR, ") + cols.join(QStringLiteral(", "))
            + QStringLiteral(" FROM N_STUDENTS S WHERE S.IMATRIK_NR IS NOT NULL GROUP BY S.ISSTUDPROGR) C "
                             "ON C.ISSTUDPROGR = X.ISN ORDER BY X.FLAG2, X.KODS, X.ISN"),
        params);
    QList<ProgrammeCells> programmes;
    const int n = static_cast<int>(conditions.size());
    for (int i = 0; i < r.size(); ++i) {
        ProgrammeCells p = programmeOf(r, i);
        p.detail = p.inGroup = cellsOf(r, i, QStringLiteral("A"), n);
        p.mobile = cellsOf(r, i, QStringLiteral("M"), n);
        programmes << p;
    }
    return programmes;
}

} // namespace

QString StudentsByProgrammeAdmittedHeading(int year)
{
    return QStringLiteral("Imatrikulēti (uzņemti) (%1)").arg(WindowText(AdmissionWindow(year), QStringLiteral(" - ")));
}

ProgrammeTable StudentsByProgramme(kv::db::Transaction& tr, int studyMode, int year)
{
    // Column 1 asks for the admission date alone, so it also counts students who have left since;
    // the six columns after it, one for each KURSS from 1 to 6, take those still enrolled.
    QStringList conditions{QStringLiteral("S.IMATRIK_DAT BETWEEN :IMATRIK_NO AND :IMATRIK_LIDZ")};
    for (int k = 1; k <= 6; ++k)
        conditions << EnrolledNowCondition() + QStringLiteral(" AND S.KURSS = %1").arg(k);
    const DateWindow w = AdmissionWindow(year);
    return build(1, countByProgramme(tr, studyMode, conditions,
                                     {{QStringLiteral("IMATRIK_NO"), w.from}, {QStringLiteral("IMATRIK_LIDZ"), w.to}}),
                 static_cast<int>(conditions.size()));
}

// Names the matriculation number although countByProgramme filters on it as well, so the condition
// is complete wherever it is used. It expects the students table under the alias S.
QString EnrolledNowCondition()
{
    return QStringLiteral("S.IMATRIK_NR IS NOT NULL AND S.EKSMATRIK_NR IS NULL");
}

QString LeftHeading(int year)
{
    return QStringLiteral("Atskaitīti no ") + WindowText(LeavingWindow(year), QStringLiteral(" - "));
}

// Names are trimmed before the comparison and in the result, because they are later matched
// against the stored country by equality in SQL.
QStringList OtherEuCountries()
{
    QStringList out;
    for (const QString& c : EuCountries())
        if (c.trimmed().compare(QStringLiteral("Latvija"), Qt::CaseInsensitive) != 0)
            out << c.trimmed();
    return out;
}

ProgrammeTable EnrolledByProgramme(kv::db::Transaction& tr, int studyMode, int year)
{
    QVariantMap params;
    QStringList eu;
    const QStringList countries = OtherEuCountries();
    // Each country is bound as a value of its own, EU0, EU1 and so on; the index ties the
    // placeholder in the text to its parameter.
    for (int i = 0; i < countries.size(); ++i) {
        eu << QStringLiteral(":EU%1").arg(i);
        params.insert(QStringLiteral("EU%1").arg(i), countries[i]);
    }
    const QString now = EnrolledNowCondition();
    const QString foreign = now + QStringLiteral(" AND S.ARZEMNIEKS = '1'");
    // An empty IN list is not valid SQL, so with no countries the condition becomes one that is
    // never true and the two EU columns show 0.
    const QString fromEu = foreign
        + (eu.isEmpty() ? QStringLiteral(" AND 1 = 0") : QStringLiteral(" AND S.IEPR_VALSTS IN (%1)").arg(eu.join(u',')));
    const QStringList conditions = {
        now, now + QStringLiteral(" AND S.DZIMUMS = 1"),
        foreign, foreign + QStringLiteral(" AND S.DZIMUMS = 1"),
        fromEu, fromEu + QStringLiteral(" AND S.DZIMUMS = 1"),
        now + QStringLiteral(" AND S.STUDIJU_FINANSEJUMS = 0"), now + QStringLiteral(" AND S.STUDIJU_FINANSEJUMS = 1"),
        QStringLiteral("S.EKSMATRIK_DAT BETWEEN :ATSK_NO AND :ATSK_LIDZ"),
    };
    const DateWindow left = LeavingWindow(year);
    params.insert(QStringLiteral("ATSK_NO"), left.from);
    params.insert(QStringLiteral("ATSK_LIDZ"), left.to);
    return build(1, countByProgramme(tr, studyMode, conditions, params), static_cast<int>(conditions.size()));
}

QString AdmissionResultsTitle(int year, bool continued)
{
    return QStringLiteral("2.Imatrikulācijas(uzņemšanas) rezultāti (%1)").arg(WindowText(AdmissionWindow(year), QStringLiteral("-")))
        + (continued ? QStringLiteral(" (turpinājums)") : QString());
}

namespace {

// The students admitted in the report year's admission window, with each
// column's own condition.
ProgrammeTable admissions(kv::db::Transaction& tr, int studyMode, int year, const QStringList& columns)
{
    // Each column is narrowed to the admission window here, so callers pass just what sets a
    // column apart. An empty text stands for the window alone, and a column with an OR would need
    // brackets.
    const QString admitted = QStringLiteral("S.IMATRIK_DAT BETWEEN :IMATRIK_NO AND :IMATRIK_LIDZ");
    QStringList conditions;
    for (const QString& c : columns)
        conditions << (c.isEmpty() ? admitted : admitted + QStringLiteral(" AND ") + c);
    const DateWindow w = AdmissionWindow(year);
    return build(2, countByProgramme(tr, studyMode, conditions,
                                     {{QStringLiteral("IMATRIK_NO"), w.from}, {QStringLiteral("IMATRIK_LIDZ"), w.to}}),
                 static_cast<int>(conditions.size()));
}

} // namespace

ProgrammeTable AdmittedByProgramme(kv::db::Transaction& tr, int studyMode, int year)
{
    // The fifth column counts the same students as the first cell of the mobile row: admitted and
    // foreign.
    return admissions(tr, studyMode, year,
                      {QString(), QStringLiteral("S.DZIMUMS = 1"), QStringLiteral("S.STUDIJU_FINANSEJUMS = 0"),
                       QStringLiteral("S.STUDIJU_FINANSEJUMS = 1"), QStringLiteral("S.ARZEMNIEKS = '1'"),
                       QStringLiteral("S.ARZEMNIEKS = '1' AND S.DZIMUMS = 1")});
}

ProgrammeTable AdmittedByPreviousEducation(kv::db::Transaction& tr, int studyMode, int year)
{
    // finished the previous education in the year of the matriculation
    const QString sameYear = QStringLiteral(" AND S.IEPR_GADS = EXTRACT(YEAR FROM S.IMATRIK_DAT)");
    // The columns overlap and are not meant to add up across a row. A student with IEPR_IZGLIT 5
    // counts in columns 5 and 7, one with 2 in column 5 alone. A missing IEPR_GADS fails the same
    // year test, leaving the student in the wider column.
    return admissions(tr, studyMode, year,
                      {QStringLiteral("S.IEPR_IZGLIT = 0"), QStringLiteral("S.IEPR_IZGLIT = 0") + sameYear,
                       QStringLiteral("S.IEPR_IZGLIT = 1"), QStringLiteral("S.IEPR_IZGLIT = 1") + sameYear,
                       QStringLiteral("S.IEPR_IZGLIT BETWEEN 2 AND 9"), QStringLiteral("S.IEPR_IZGLIT = 3"),
                       QStringLiteral("S.IEPR_IZGLIT BETWEEN 4 AND 8"), QStringLiteral("S.IEPR_IZGLIT = 9")});
}

QString GraduatesByProgrammeTitle(int year)
{
    return QStringLiteral("3. Grādu vai kvalifikāciju ieguvušie (%1)").arg(WindowText(LeavingWindow(year), QStringLiteral("- ")));
}

ProgrammeTable GraduatesByProgramme(kv::db::Transaction& tr, int studyMode, int year)
{
    // G: a graduate of the year; the cells other than a programme's own
    // graduate count also ask for a matriculation number
    const QString m = QStringLiteral("S.IMATRIK_NR IS NOT NULL");
    const QStringList conditions = {
        m, m + QStringLiteral(" AND S.DZIMUMS = 1"), m + QStringLiteral(" AND S.STUDIJU_FINANSEJUMS = 0"),
        m + QStringLiteral(" AND S.STUDIJU_FINANSEJUMS = 1"), m + QStringLiteral(" AND S.ARZEMNIEKS = '1'"),
        m + QStringLiteral(" AND S.ARZEMNIEKS = '1' AND S.DZIMUMS = 1"),
    };
    // GALL counts each joined graduate, with or without a matriculation number.
    QStringList cols{QStringLiteral("COUNT(S.ISN) AS GALL")};
    for (int i = 0; i < conditions.size(); ++i) {
        cols << QStringLiteral("SUM(CASE WHEN %1 THEN 1 ELSE 0 END) AS C%2").arg(conditions[i]).arg(i + 1);
        cols << QStringLiteral("SUM(CASE WHEN %1 AND S.ARZEMNIEKS = '1' THEN 1 ELSE 0 END) AS M%2").arg(conditions[i]).arg(i + 1);
    }
    // The inner join drops programmes without graduates, unlike countByProgramme, which keeps them
    // with zeros. Sums here therefore run over at least one student and need no COALESCE.
    const RowSet r = Query::select(tr,
        QStringLiteral("SELECT X.ISN, X.KODS, X.GNOS, X.FLAG2, ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
            + programmesOfMode()
            + QStringLiteral(" JOIN N_STUDENTS S ON S.ISSTUDPROGR = X.ISN AND S.DIPL_NR <> '' "
                             "AND S.EKSMATRIK_DAT BETWEEN :ATSK_NO AND :ATSK_LIDZ")
            + QStringLiteral(" GROUP BY X.ISN, X.KODS, X.GNOS, X.FLAG2 ORDER BY X.FLAG2, X.KODS, X.ISN"),
        {{QStringLiteral("STUD_LAIKS"), studyMode}, {QStringLiteral("ATSK_NO"), LeavingWindow(year).from},
         {QStringLiteral("ATSK_LIDZ"), LeavingWindow(year).to}});
    QList<ProgrammeCells> programmes;
    for (int i = 0; i < r.size(); ++i) {
        ProgrammeCells p = programmeOf(r, i);
        p.inGroup = cellsOf(r, i, QStringLiteral("C"), 6);
        p.detail = p.inGroup;
        // Only the programme's own first cell is replaced; inGroup keeps the narrower count. With
        // 12 graduates, one lacking a matriculation number, the detail row shows 12 while the
        // group and the total gain 11.
        p.detail[0] = r.value(i, QStringLiteral("GALL")).toLongLong();
        p.mobile = cellsOf(r, i, QStringLiteral("M"), 6);
        programmes << p;
    }
    return build(3, programmes, 6);
}

} // namespace kv::statereports
