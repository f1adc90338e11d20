/*
 * Counts students by age and programme group for tables 4, 5 and 6. AgeColumns describes the
 * columns as predicates on one student, and AgeCounts builds the 37 empty rows, reads the selected
 * students with a single query and tests each of them against every column. The page layout asks
 * AgeColumns for the same list, so the order of the columns is the contract between headings and
 * cells. The selection decides the SQL condition, the date window and the row codes together.
 */
#include "statereports/AgeTables.h"

#include "platform/clock/Clock.h"
#include "platform/db/Query.h"
#include "statereports/StatDefinitions.h"

namespace kv::statereports {

using kv::db::Query;

namespace {

bool Starts(const AgeStudent& s, std::initializer_list<const char*> prefixes)
{
    for (const char* p : prefixes)
        if (s.code.startsWith(QLatin1String(p)))
            return true;
    return false;
}

// Each group's "pavisam" and women columns; `all` puts the whole count and
// its women first.
QList<AgeColumn> WithWomen(const QList<std::pair<QString, std::function<bool(const AgeStudent&)>>>& groups, bool all = true)
{
    // Six groups with `all` give 2 + 6 * 2 = 14 columns; the five groups of the graduates' second
    // page without it give 10.
    QList<AgeColumn> out;
    if (all)
        out = {{QStringLiteral("Kopā"), [](const AgeStudent&) { return true; }},
               {QStringLiteral("Tai skaitā sievietes"), [](const AgeStudent& s) { return s.woman; }}};
    for (const auto& g : groups) {
        out << AgeColumn{g.first, g.second};
        // The predicate is copied so that the women's lambda owns it; g refers to an element of
        // the caller's list, which is gone once the columns are in use.
        const auto f = g.second;
        out << AgeColumn{g.first, [f](const AgeStudent& s) { return s.woman && f(s); }};
    }
    return out;
}

// The selection over N_STUDENTS S and N_STUDPROGR P.
QString SelectionCondition(AgeSelection selection)
{
    // NO and LIDZ occur in the admitted and graduated conditions but not in the enrolled one.
    // AgeCounts binds its parameters by the same split, so a change here needs one there.
    switch (selection) {
    case AgeSelection::Admitted:
        return QStringLiteral("S.IMATRIK_NR IS NOT NULL AND S.IMATRIK_DAT BETWEEN :NO AND :LIDZ");
    case AgeSelection::Enrolled:
        return QStringLiteral("S.IMATRIK_NR IS NOT NULL AND S.EKSMATRIK_NR IS NULL");
    case AgeSelection::Graduated:
        // A NULL DIPL_NR fails the <> '' test as well, so students without a diploma number stay
        // out.
        return QStringLiteral("S.IMATRIK_NR IS NOT NULL AND S.DIPL_NR <> '' AND S.EKSMATRIK_DAT BETWEEN :NO AND :LIDZ");
    }
    return {};
}

} // namespace

int AgeTableNumber(AgeSelection selection)
{
    return selection == AgeSelection::Admitted ? 4 : selection == AgeSelection::Enrolled ? 5 : 6;
}

QList<AgeColumn> AgeColumns(AgeSelection selection, int page)
{
    using G = std::pair<QString, std::function<bool(const AgeStudent&)>>;
    // A prefix test cannot tell 42(1) from 42(2), as both codes start with "42". These two columns
    // therefore rely on s.group, which AgeCounts fills from the GRP column.
    if (selection == AgeSelection::Graduated && page == 1)
        // the "42" split of the programme tables, so that the tables agree
        return WithWomen({G{QStringLiteral("41"), [](const AgeStudent& s) { return Starts(s, {"41"}); }},
                          G{QStringLiteral("42(1), 44"), [](const AgeStudent& s) { return s.group == 421 || Starts(s, {"44"}); }},
                          G{QStringLiteral("42(2)"), [](const AgeStudent& s) { return s.group == 422; }},
                          G{QStringLiteral("43"), [](const AgeStudent& s) { return Starts(s, {"43"}); }}});
    if (selection == AgeSelection::Graduated)
        return WithWomen({G{QStringLiteral("45"), [](const AgeStudent& s) { return Starts(s, {"45"}); }},
                          G{QStringLiteral("46"), [](const AgeStudent& s) { return Starts(s, {"46"}); }},
                          G{QStringLiteral("47"), [](const AgeStudent& s) { return Starts(s, {"47"}); }},
                          G{QStringLiteral("49"), [](const AgeStudent& s) { return Starts(s, {"49"}); }},
                          G{QStringLiteral("51"), [](const AgeStudent& s) { return Starts(s, {"51"}); }}},
                         false);
    // The page is ignored for admitted and enrolled students. Here 42 is not split, so the code
    // prefix is enough and s.group is not used.
    return WithWomen({G{QStringLiteral("41"), [](const AgeStudent& s) { return Starts(s, {"41"}); }},
                      G{QStringLiteral("42(1),42(2),44,46"), [](const AgeStudent& s) { return Starts(s, {"42", "44", "46"}); }},
                      G{QStringLiteral("43"), [](const AgeStudent& s) { return Starts(s, {"43"}); }},
                      G{QStringLiteral("45"), [](const AgeStudent& s) { return Starts(s, {"45"}); }},
                      G{QStringLiteral("47, 49"), [](const AgeStudent& s) { return Starts(s, {"47", "49"}); }},
                      G{QStringLiteral("51"), [](const AgeStudent& s) { return Starts(s, {"51"}); }}});
}

AgeTable AgeCounts(kv::db::Transaction& tr, AgeSelection selection, int studyMode, int year, bool mobileOnly, int page)
{
    const QList<AgeColumn> columns = AgeColumns(selection, page);
    const int n = AgeTableNumber(selection);
    AgeTable t;
    t.totalCode = QString::number(n * 100);
    // The row number comes from the rows added so far, so the order of the calls below fixes the
    // codes: in table 4 the first row is "401" and the last "437".
    const auto addRow = [&](int flag, int from, int to, const QString& caption) {
        const int number = static_cast<int>(t.rows.size()) + 1;
        t.rows << AgeRow{QStringLiteral("%1%2").arg(n).arg(number, 2, 10, QLatin1Char('0')), caption, flag, from, to,
                         QList<qint64>(columns.size(), 0)};
    };
    // The open ends use far limits, -1000 here and 100000 in the last row. The ranges join without
    // gap or overlap, so an age between those limits falls in exactly one row.
    addRow(1, -1000, 17, QStringLiteral("17 gadi un jaunāki"));
    for (int a = 18; a <= 49; ++a)
        addRow(2, a, a, QStringLiteral("%1 gadi").arg(a));
    addRow(3, 50, 54, QStringLiteral("50-54 gadi"));
    addRow(4, 55, 59, QStringLiteral("55-59 gadi"));
    addRow(5, 60, 64, QStringLiteral("60-64 gadi"));
    addRow(6, 65, 100000, QStringLiteral("65 gadi un vecāki"));
    t.totals = QList<qint64>(columns.size(), 0);

    QVariantMap params{{QStringLiteral("STUD_LAIKS"), studyMode}};
    if (selection == AgeSelection::Admitted) {
        const DateWindow w = AdmissionWindow(year);
        params.insert(QStringLiteral("NO"), w.from);
        params.insert(QStringLiteral("LIDZ"), w.to);
    } else if (selection == AgeSelection::Graduated) {
        const DateWindow w = LeavingWindow(year);
        params.insert(QStringLiteral("NO"), w.from);
        params.insert(QStringLiteral("LIDZ"), w.to);
    }
    // one read of the students; the cells are counted here
    Query q(tr, QStringLiteral("SELECT P.KODS, ") + ProgrammeGroupExpression()
                    + QStringLiteral(" AS GRP, S.DZIMUMS, EXTRACT(YEAR FROM S.DZIM_DAT) AS BORN, S.UZVARDS, S.VARDS "
                                     "FROM N_STUDENTS S JOIN N_STUDPROGR P ON P.ISN = S.ISSTUDPROGR "
                                     "WHERE P.STUD_LAIKS = :STUD_LAIKS AND ")
                    + SelectionCondition(selection)
                    + (mobileOnly ? QStringLiteral(" AND S.ARZEMNIEKS = '1'") : QString())
                    + QStringLiteral(" ORDER BY S.UZVARDS, S.VARDS"));
    // The query sorts by surname and name, which is what puts withoutBirthDate in that order. The
    // inner join leaves out students whose programme is not found.
    q.bind(params);
    q.exec();
    const int thisYear = kv::clock::today().year();
    while (q.next()) {
        AgeStudent s;
        s.code = q.value(QStringLiteral("KODS")).toString();
        s.group = q.value(QStringLiteral("GRP")).toInt();
        s.woman = q.value(QStringLiteral("DZIMUMS")).toInt() == 1;
        const QVariant born = q.value(QStringLiteral("BORN"));
        s.age = born.isValid() ? thisYear - born.toInt() : -1;
        if (!born.isValid())
            t.withoutBirthDate << q.value(QStringLiteral("UZVARDS")).toString().trimmed() + u' '
                    + q.value(QStringLiteral("VARDS")).toString().trimmed();
        // The pointer into t.rows stays valid because no row is added after this point. It remains
        // null without a birth date.
        AgeRow* row = nullptr;
        if (born.isValid())
            for (AgeRow& r : t.rows)
                if (s.age >= r.from && s.age <= r.to)
                    row = &r;
        // One student can count in several columns. An admitted woman aged 20 with a code starting
        // "43" adds one to columns 0, 1, 6 and 7 of row 404 and to the same four totals.
        for (int c = 0; c < columns.size(); ++c) {
            if (!columns[c].counts(s))
                continue;
            // The total is raised before the row is checked, so students without a birth date are
            // still in it.
            ++t.totals[c];
            if (row)
                ++row->cells[c];
        }
    }
    return t;
}

} // namespace kv::statereports
