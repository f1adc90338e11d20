/*
 * Reads the answers given to one topic's tests in a period and prints them as three reports. An
 * attempt is the set of answer rows sharing user, test and DATUMS. Each report lays out its bands
 * in its constructor and fetches its rows in the before-print handler, so Query has to be set
 * between the two. Grades are computed here from the correct and total counts, and GradeText turns
 * them into text as a band is drawn.
 */
#include "elearning/Results.h"

#include "core/LiveRows.h"
#include "core/MyProcStrings.h"
#include "core/Session.h"

#include <QHash>

using kv::db::Query;
using kv::db::RowSet;
using namespace kv::report;

namespace kv::elearning {

int AttemptGrade(int correct, int total)
{
    // No answers means no grade: -1 avoids dividing by zero, and GradeText prints it as blank.
    if (total <= 0)
        return -1;
    // The scale is ten: 2 correct of 3 gives 6.67 before rounding, where integer arithmetic would
    // already have cut it to 6.
    return static_cast<int>(kv::core::RoundDigits(0, correct * 10.0 / total));
}

QString GradeText(int grade)
{
    return grade < 0 ? QString() : QString::number(grade);
}

namespace {

QVariantMap params(const ResultQuery& q)
{
    // The names must match the placeholders in kPeriod. For a period ending on the 5th, DAT_LIDZ
    // is midnight of the 6th and is compared with <.
    return {{QStringLiteral("ISTEMA"), q.topic},
            {QStringLiteral("DAT_NO"), QDateTime(q.from, QTime(0, 0))},
            // the last day counts whole: attempts carry their time of day
            {QStringLiteral("DAT_LIDZ"), QDateTime(q.to.addDays(1), QTime(0, 0))}};
}

// Inner joins lead from the answer up to the course. The pieces are joined as plain text, so each
// ends with a space.
const char* kAttemptFrom =
    "FROM O_TEST_RESULT r JOIN O_TEST_DT d ON d.ISN = r.ISTESTS_DT JOIN O_TEST_HD h ON h.ISN = d.ISTESTS_HD "
    "JOIN N_TEMA t ON t.ISN = h.ISTEMA JOIN N_STUDKURSS k ON k.ISN = t.ISSTUDKURSS ";
// An inner join, so answers by users with no student row drop out of the summary and detail rows.
// The question statistics don't use it and still count them.
const char* kStudentJoin = "JOIN N_USER u ON u.ISN = r.ISUSER JOIN N_STUDENTS s ON s.ISN = u.ISSTUDENTS ";
const char* kPeriod = "WHERE h.ISTEMA = :ISTEMA AND r.DATUMS >= :DAT_NO AND r.DATUMS < :DAT_LIDZ ";
// a student's attempts stay together even when two students share a name
const char* kAttemptOrder = "s.UZVARDS COLLATE WIN1257_LV, s.VARDS COLLATE WIN1257_LV, k.GNOS COLLATE WIN1257_LV, "
                            "t.GNOS COLLATE WIN1257_LV, h.GNOS COLLATE WIN1257_LV, h.ISN, r.ISUSER, r.DATUMS";

void appendColumn(RowSet& rs, const QString& name)
{
    rs.columns << name;
}

} // namespace

RowSet SummaryRows(kv::db::Transaction& tr, const ResultQuery& q)
{
    // Grouping by test, user and DATUMS makes one row per attempt. A null answer equals nothing,
    // so it takes the ELSE and counts as wrong, while COUNT(*) still includes it.
    RowSet rs = Query::select(tr,
        QStringLiteral("SELECT s.UZVARDS, s.VARDS, k.GNOS AS STUDKURSS, t.GNOS AS TEMA, h.GNOS AS TESTNOS, h.ISN, "
                       "r.DATUMS, r.ISUSER, "
                       "SUM(CASE WHEN r.ATBILDE = d.PAREIZAATBILDE THEN 1 ELSE 0 END) AS PAREIZI_SKAITS, "
                       "COUNT(*) AS KOPA ")
            + QLatin1String(kAttemptFrom) + QLatin1String(kStudentJoin) + QLatin1String(kPeriod)
            + QStringLiteral("GROUP BY s.UZVARDS, s.VARDS, k.GNOS, t.GNOS, h.GNOS, h.ISN, r.DATUMS, r.ISUSER ORDER BY ")
            + QLatin1String(kAttemptOrder),
        params(q));
    const int correctAt = rs.columnIndex(QStringLiteral("PAREIZI_SKAITS"));
    const int totalAt = rs.columnIndex(QStringLiteral("KOPA"));
    // Names here and cells in the loop must be appended in the same order. With 3 correct of 5, a
    // row gains 2 wrong and grade 6.
    appendColumn(rs, QStringLiteral("NEPAREIZI_SKAITS"));
    appendColumn(rs, QStringLiteral("ATZIME"));
    for (QVariantList& row : rs.rows) {
        const int correct = row.value(correctAt).toInt();
        const int total = row.value(totalAt).toInt();
        row << (total - correct) << AttemptGrade(correct, total);
    }
    return rs;
}

RowSet DetailRows(kv::db::Transaction& tr, const ResultQuery& q)
{
    RowSet rs = Query::select(tr,
        QStringLiteral("SELECT s.UZVARDS, s.VARDS, k.GNOS AS STUDKURSS, t.GNOS AS TEMA, h.GNOS AS TESTNOS, h.ISN, "
                       "r.DATUMS, r.ISUSER, d.JAUTAJUMS, d.PAREIZAATBILDE, r.ATBILDE, "
                       "CASE WHEN r.ATBILDE = d.PAREIZAATBILDE THEN 1 ELSE 0 END AS IR_PAREIZI ")
            + QLatin1String(kAttemptFrom) + QLatin1String(kStudentJoin) + QLatin1String(kPeriod)
            + QStringLiteral("ORDER BY ") + QLatin1String(kAttemptOrder) + QStringLiteral(", d.ISN, r.ISN"),
        params(q));
    // This ISN is the test's: the select list returns neither the question's nor the answer's.
    const int testAt = rs.columnIndex(QStringLiteral("ISN"));
    const int userAt = rs.columnIndex(QStringLiteral("ISUSER"));
    const int stampAt = rs.columnIndex(QStringLiteral("DATUMS"));
    const int okAt = rs.columnIndex(QStringLiteral("IR_PAREIZI"));
    auto attempt = [&](const QVariantList& row) {
        // The stamp is taken to the millisecond, so two attempts at one test within the same
        // second can still have different keys.
        return row.value(testAt).toString() + u'|' + row.value(userAt).toString() + u'|'
            + row.value(stampAt).toDateTime().toString(Qt::ISODateWithMs);
    };
    QHash<QString, QPair<int, int>> counts; // attempt → correct, total
    // Two passes are needed, since a row can carry its attempt's totals only after all rows are
    // counted. Flags 1, 0, 1 leave the pair 2 and 3.
    for (const QVariantList& row : rs.rows) {
        QPair<int, int>& c = counts[attempt(row)];
        c.first += row.value(okAt).toInt();
        ++c.second;
    }
    for (const char* name : {"ATTEMPT", "PAREIZI", "PAREIZI_KOPA", "KOPA", "ATZIME"})
        appendColumn(rs, QString::fromLatin1(name));
    // New cells go at the end in the order of the names above, so the positions found earlier
    // still hold. Rows flagged 1, 0, 1 get "+", "-", "+", and each gets 2, 3 and the same grade.
    for (QVariantList& row : rs.rows) {
        const QString key = attempt(row);
        const QPair<int, int> c = counts.value(key);
        row << key << (row.value(okAt).toInt() == 1 ? QStringLiteral("+") : QStringLiteral("-")) << c.first << c.second
            << AttemptGrade(c.first, c.second);
    }
    return rs;
}

RowSet QuestionStatRows(kv::db::Transaction& tr, const ResultQuery& q)
{
    // Grouping by the question's key keeps equally worded questions apart. Only live questions are
    // counted here, while the other two queries also include answers to deleted ones. A null
    // answer falls to ELSE and counts as wrong.
    return Query::select(tr,
        QStringLiteral("SELECT h.GNOS AS TESTNOS, h.ISN, d.JAUTAJUMS, d.ISN AS ISJAUTAJUMS, t.GNOS AS TEMA, "
                       "SUM(CASE WHEN r.ATBILDE = d.PAREIZAATBILDE THEN 1 ELSE 0 END) AS PAREIZI_SKAITS, "
                       "SUM(CASE WHEN r.ATBILDE = d.PAREIZAATBILDE THEN 0 ELSE 1 END) AS NEPAREIZI_SKAITS ")
            + QLatin1String(kAttemptFrom) + QLatin1String(kPeriod)
            + QStringLiteral("AND ") + kv::core::LiveSql(QStringLiteral("d"))
            + QStringLiteral(" GROUP BY h.GNOS, h.ISN, d.JAUTAJUMS, d.ISN, t.GNOS "
                             "ORDER BY t.GNOS COLLATE WIN1257_LV, h.GNOS COLLATE WIN1257_LV, h.ISN, d.JAUTAJUMS, d.ISN"),
        params(q));
}

void ResultPrintout::addPageHeader(const QString& title)
{
    const double w = m_rep.page().contentWidth();
    Band& h = m_rep.pageHeader().setHeight(10);
    h.addExpr([this](const Context&) { return m_orgName; }, {0, 0, w - 60, 5}).setName(QStringLiteral("ORGNOS"));
    h.addPrintTime({w - 60, 0, 60, 4}, QStringLiteral("Printed : ")).setFontSize(8).setAlignment(Qt::AlignRight);
    h.addPageNumber({w - 60, 4, 60, 4}, QStringLiteral("Page : %1")).setFontSize(8).setAlignment(Qt::AlignRight);
    // In these classes Query is the member holding the period and hides kv::db::Query. The lambda
    // reads it when called, so a period set later still shows; title is copied because the
    // caller's string may be gone by then.
    m_rep.titleBand().setHeight(9).addExpr([this, title](const Context&) {
        return title + Query.from.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" - ")
            + Query.to.toString(QStringLiteral("dd.MM.yyyy"));
    }, {0, 1, w, 6}).setBold().setFontSize(12).setAlignment(Qt::AlignHCenter).setName(QStringLiteral("Virsraksts"));
    m_rep.setPrintIfEmpty(true);
}

namespace {

QString studentName(const Context& c)
{
    return c.text(QStringLiteral("VARDS")) + u' ' + c.text(QStringLiteral("UZVARDS"));
}

QVariant stampText(const Context& c)
{
    // Shows minutes only, so two attempts within one minute can look the same on paper.
    return c.value(QStringLiteral("DATUMS")).toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

} // namespace

TPrTestuRezSummara::TPrTestuRezSummara()
{
    m_rep.setLandscape();
    addPageHeader(QStringLiteral("Testa rezultāti - summārā forma "));
    // Runs at print time, so the rows follow the topic and period Query holds then.
    m_rep.setBeforePrint([this] {
        m_orgName = kv::core::MainFormDati().OrgName;
        m_rep.setRows(SummaryRows(kv::core::sessionTransaction(), Query));
        return true;
    });
    // columns, values and names are parallel lists: entry i of each describes one column, and the
    // loop runs to columns.size(). A new column needs an entry in all three.
    const QList<Column> columns = {
        {QStringLiteral("Students"), 0, 50}, {QStringLiteral("Datums"), 50, 30},
        {QStringLiteral("Studiju kurss / Priekšmets"), 80, 50}, {QStringLiteral("Tēma"), 130, 45},
        {QStringLiteral("Testa nosaukums"), 175, 50}, {QStringLiteral("Pareizās / nepareiziās atb."), 225, 32},
        {QStringLiteral("Atzīme"), 257, 20},
    };
    AddColumnCaptions(m_rep.columnHeader().setHeight(9), columns, 9, 9); // two-line captions whole
    Band& d = m_rep.detail().setHeight(5);
    const QList<Expr> values = {
        [](const Context& c) { return studentName(c); },
        [](const Context& c) { return stampText(c); },
        field(QStringLiteral("STUDKURSS")),
        field(QStringLiteral("TEMA")),
        field(QStringLiteral("TESTNOS")),
        [](const Context& c) {
            return c.text(QStringLiteral("PAREIZI_SKAITS")) + QStringLiteral(" / ") + c.text(QStringLiteral("NEPAREIZI_SKAITS"));
        },
        [](const Context& c) { return GradeText(c.value(QStringLiteral("ATZIME")).toInt()); },
    };
    const QStringList names = {QStringLiteral("Students"), QStringLiteral("DATUMS"), QStringLiteral("STUDKURSS"),
                               QStringLiteral("TEMA"), QStringLiteral("TESTNOS"), QStringLiteral("Skaits"),
                               QStringLiteral("Atzime")};
    // One unit stays free at the right: the column at 50 with width 30 draws 29 wide and ends at
    // 79, before the next begins at 80.
    for (int i = 0; i < columns.size(); ++i)
        d.addExpr(values[i], {columns[i].left, 0.5, columns[i].width - 1, 4}).setFontSize(9).setName(names[i]);
}

TPrTestuRezIzversta::TPrTestuRezIzversta()
{
    m_rep.setLandscape();
    addPageHeader(QStringLiteral("Testa rezultāti - izvērstā forma "));
    m_rep.setBeforePrint([this] {
        m_orgName = kv::core::MainFormDati().OrgName;
        m_rep.setRows(DetailRows(kv::core::sessionTransaction(), Query));
        return true;
    });
    const QList<Column> columns = {
        {QStringLiteral("Students"), 0, 45}, {QStringLiteral("Datums"), 45, 28},
        {QStringLiteral("Studiju kurss / Priekšmets"), 73, 40}, {QStringLiteral("Tēma"), 113, 35},
        {QStringLiteral("Testa nosaukums"), 148, 40}, {QStringLiteral("Testa jautājums"), 188, 64},
        {QStringLiteral("Pareizi / nepareizi"), 252, 25},
    };
    AddColumnCaptions(m_rep.columnHeader().setHeight(9), columns, 9, 9); // two-line captions whole
    // Grouped by attempt, not student, so each attempt gets its own header and grade. This relies
    // on DetailRows sorting an attempt's rows next to each other.
    Group& g = m_rep.addGroup(QStringLiteral("ATTEMPT"));
    Band& gh = g.header().setHeight(6);
    gh.addExpr([](const Context& c) { return studentName(c); }, {0, 0.5, 44, 5}).setBold().setFontSize(9)
        .setName(QStringLiteral("Students"));
    gh.addExpr([](const Context& c) { return stampText(c); }, {45, 0.5, 27, 5}).setFontSize(9);
    gh.addField(QStringLiteral("STUDKURSS"), {73, 0.5, 39, 5}).setFontSize(9);
    gh.addField(QStringLiteral("TEMA"), {113, 0.5, 34, 5}).setFontSize(9);
    gh.addField(QStringLiteral("TESTNOS"), {148, 0.5, 39, 5}).setFontSize(9);
    gh.addText(QStringLiteral("Atzīme :"), {188, 0.5, 20, 5}).setFontSize(9);
    // The header can show the grade because DetailRows puts the whole attempt's grade on each of
    // its rows.
    gh.addExpr([](const Context& c) { return GradeText(c.value(QStringLiteral("ATZIME")).toInt()); }, {208, 0.5, 20, 5})
        .setBold().setFontSize(9).setName(QStringLiteral("Atzime"));
    Band& d = m_rep.detail().setHeight(5);
    d.addField(QStringLiteral("JAUTAJUMS"), {188, 0.5, 63, 4}).setFontSize(9).setAutoStretch()
        .setName(QStringLiteral("JAUTAJUMS"));
    d.addField(QStringLiteral("PAREIZI"), {252, 0.5, 24, 4}).setFontSize(9).setAlignment(Qt::AlignHCenter)
        .setName(QStringLiteral("PareiziNepareizi"));
}

TPrTestuRezJautajumuStat::TPrTestuRezJautajumuStat()
{
    addPageHeader(QStringLiteral("Testa rezultāti - statistika "));
    m_rep.setBeforePrint([this] {
        m_orgName = kv::core::MainFormDati().OrgName;
        m_rep.setRows(QuestionStatRows(kv::core::sessionTransaction(), Query));
        return true;
    });
    const double w = m_rep.page().contentWidth();
    m_rep.titleBand().setHeight(15).addExpr([](const Context& c) {
        return QStringLiteral("Tēma: ") + c.text(QStringLiteral("TEMA"));
    }, {0, 9, w, 5}).setFontSize(10).setName(QStringLiteral("Tema"));
    const QList<Column> columns = {
        {QStringLiteral("Testa nosaukums / Jautājums"), 0, 140},
        {QStringLiteral("Pareizo / nepareizo atbilžu skaits"), 140, w - 140},
    };
    AddColumnCaptions(m_rep.columnHeader().setHeight(9), columns, 9, 9); // two-line captions whole
    // Grouped by the test's key, so two tests sharing a title get separate headers; the query
    // sorts by title and then ISN to keep each test's rows together.
    Group& g = m_rep.addGroup(QStringLiteral("ISN"));
    g.header().setHeight(6).addField(QStringLiteral("TESTNOS"), {0, 0.5, w, 5}).setBold().setFontSize(9)
        .setName(QStringLiteral("TESTNOS"));
    Band& d = m_rep.detail().setHeight(5);
    d.addField(QStringLiteral("JAUTAJUMS"), {5, 0.5, 134, 4}).setFontSize(9).setAutoStretch()
        .setName(QStringLiteral("JAUTAJUMS"));
    d.addExpr([](const Context& c) {
        return c.text(QStringLiteral("PAREIZI_SKAITS")) + QStringLiteral(" / ") + c.text(QStringLiteral("NEPAREIZI_SKAITS"));
    }, {140, 0.5, 40, 4}).setFontSize(9).setName(QStringLiteral("Skaits"));
}

} // namespace kv::elearning
