#include "statereports/ProgrammeTables.h"

#include "platform/db/Query.h"
#include "statereports/StatDefinitions.h"

namespace kv::statereports {

using kv::db::Query;
using kv::db::RowSet;

namespace {

struct ProgrammeCells {
    int isn = 0;
    QString code, name;
    int flag2 = 0;
    QVector<qint64> detail;  // the programme's own row
    QVector<qint64> inGroup; // what it adds to its group and the total
    QVector<qint64> mobile;  // what it adds to the mobile row
};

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
    for (const ProgrammeCells& p : programmes) {
        add(t.total, p.inGroup);
        add(t.mobile, p.mobile);
    }
    for (const ProgrammeCodeGroup& g : ProgrammeCodeGroups()) {
        QList<ProgrammeTableRow> details;
        QVector<qint64> sum(columns, 0);
        int number = 1;
        for (const ProgrammeCells& p : programmes) {
            if (p.flag2 != g.flag2)
                continue;
            add(sum, p.inGroup);
            ProgrammeTableRow d;
            d.kind = ProgrammeTableRow::Detail;
            d.flag2 = g.flag2;
            d.code = RowCode(DetailPrefix(table, g.flag2), ++number);
            d.programmeCode = p.code;
            d.name = p.name;
            d.programme = p.isn;
            d.cells = p.detail;
            details << d;
        }
        if (details.isEmpty())
            continue;
        const int code = GroupRowCode(table, g.flag2);
        t.rows << ProgrammeTableRow{ProgrammeTableRow::Group, g.flag2, QString::number(code), g.codeText,
                                    g.levelText, g.continuation, 0, sum};
        t.rows << ProgrammeTableRow{ProgrammeTableRow::Subgroup, g.flag2, QString::number(code + 1), QString(),
                                    QStringLiteral("tai skaitā"), QString(), 0, {}};
        t.rows << details;
    }
    return t;
}

QString programmesOfMode()
{
    return QStringLiteral("(SELECT P.ISN, P.KODS, P.GNOS, ") + ProgrammeGroupExpression()
        + QStringLiteral(" AS FLAG2 FROM N_STUDPROGR P WHERE P.STUD_LAIKS = :STUD_LAIKS) X");
}

} // namespace

QString StudentsByProgrammeAdmittedHeading(int year)
{
    return QStringLiteral("Imatrikulēti (uzņemti) (01.10.%1. - 01.10.%2.)").arg(year - 1).arg(year);
}

ProgrammeTable StudentsByProgramme(kv::db::Transaction& tr, int studyMode, int year)
{
    // the students are counted per programme first, then joined to the
    // programmes of the study mode, so a programme without students keeps its row
    QStringList cols, outer;
    const QString admitted = QStringLiteral("S.IMATRIK_DAT BETWEEN :IMATRIK_NO AND :IMATRIK_LIDZ");
    const auto current = [](int k) { return QStringLiteral("S.EKSMATRIK_NR IS NULL AND S.KURSS = %1").arg(k); };
    for (const QString& prefix : {QStringLiteral("A"), QStringLiteral("M")}) {
        const QString mob = prefix == QLatin1String("M") ? QStringLiteral(" AND S.ARZEMNIEKS = '1'") : QString();
        for (int c = 1; c <= 7; ++c) {
            const QString condition = c == 1 ? admitted : current(c - 1);
            const QString name = prefix + QString::number(c);
            cols << QStringLiteral("SUM(CASE WHEN %1%2 THEN 1 ELSE 0 END) AS ").arg(condition, mob) + name;
            outer << QStringLiteral("COALESCE(C.%1, 0) AS %1").arg(name);
        }
    }
    const DateWindow w = AdmissionWindow(year);
    const RowSet r = Query::select(tr,
        QStringLiteral("SELECT X.ISN, X.KODS, X.GNOS, X.FLAG2, ") + outer.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
            + programmesOfMode() + QStringLiteral(" LEFT JOIN (SELECT S.ISSTUDPROGR, ") + cols.join(QStringLiteral(", "))
            + QStringLiteral(" FROM N_STUDENTS S WHERE S.IMATRIK_NR IS NOT NULL GROUP BY S.ISSTUDPROGR) C "
                             "ON C.ISSTUDPROGR = X.ISN ORDER BY X.FLAG2, X.KODS, X.ISN"),
        {{QStringLiteral("STUD_LAIKS"), studyMode}, {QStringLiteral("IMATRIK_NO"), w.from},
         {QStringLiteral("IMATRIK_LIDZ"), w.to}});
    QList<ProgrammeCells> programmes;
    for (int i = 0; i < r.size(); ++i) {
        ProgrammeCells p = programmeOf(r, i);
        p.detail = p.inGroup = cellsOf(r, i, QStringLiteral("A"), 7);
        p.mobile = cellsOf(r, i, QStringLiteral("M"), 7);
        programmes << p;
    }
    return build(1, programmes, 7);
}

QString GraduateCondition()
{
    return QStringLiteral(
        "S.DIPL_NR <> '' AND ((EXTRACT(YEAR FROM S.EKSMATRIK_DAT) = :GADS_NO AND EXTRACT(MONTH FROM S.EKSMATRIK_DAT) > 8) "
        "OR (EXTRACT(YEAR FROM S.EKSMATRIK_DAT) = :GADS_LIDZ AND EXTRACT(MONTH FROM S.EKSMATRIK_DAT) < 9))");
}

QString GraduatesByProgrammeTitle(int year)
{
    return QStringLiteral("3. Grādu vai kvalifikāciju ieguvušie (01.10.%1.- 01.10.%2.)").arg(year - 1).arg(year);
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
    QStringList cols{QStringLiteral("COUNT(S.ISN) AS GALL")};
    for (int i = 0; i < conditions.size(); ++i) {
        cols << QStringLiteral("SUM(CASE WHEN %1 THEN 1 ELSE 0 END) AS C%2").arg(conditions[i]).arg(i + 1);
        cols << QStringLiteral("SUM(CASE WHEN %1 AND S.ARZEMNIEKS = '1' THEN 1 ELSE 0 END) AS M%2").arg(conditions[i]).arg(i + 1);
    }
    const RowSet r = Query::select(tr,
        QStringLiteral("SELECT X.ISN, X.KODS, X.GNOS, X.FLAG2, ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
            + programmesOfMode() + QStringLiteral(" JOIN N_STUDENTS S ON S.ISSTUDPROGR = X.ISN AND ") + GraduateCondition()
            + QStringLiteral(" GROUP BY X.ISN, X.KODS, X.GNOS, X.FLAG2 ORDER BY X.FLAG2, X.KODS, X.ISN"),
        {{QStringLiteral("STUD_LAIKS"), studyMode}, {QStringLiteral("GADS_NO"), year - 1},
         {QStringLiteral("GADS_LIDZ"), year}});
    QList<ProgrammeCells> programmes;
    for (int i = 0; i < r.size(); ++i) {
        ProgrammeCells p = programmeOf(r, i);
        p.inGroup = cellsOf(r, i, QStringLiteral("C"), 6);
        p.detail = p.inGroup;
        p.detail[0] = r.value(i, QStringLiteral("GALL")).toLongLong();
        p.mobile = cellsOf(r, i, QStringLiteral("M"), 6);
        programmes << p;
    }
    return build(3, programmes, 6);
}

} // namespace kv::statereports
