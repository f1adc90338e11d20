/*
 * Prepares and lays out a printed mark sheet for one group, study course and semester, either as a
 * numbered list or as an admission list. Just before printing, the report's callback reads the
 * rows with SheetPrintRows, derives the heading from them with SheetPrintHeading, and gives the
 * rows to the report. The layout is built once in the constructor; its expressions look up the
 * request and the stored heading when they are evaluated. The request must therefore be filled in
 * before printing starts.
 */
#include "teaching/SheetPrintout.h"

#include "core/MyProcLookups.h"
#include "core/MyProcTexts.h"
#include "core/Session.h"
#include "core/StudentBalance.h"
#include "platform/clock/Clock.h"
#include "platform/db/DbError.h"
#include "teaching/GradeSheets.h"

#include <QSet>

namespace kv::teaching {

using namespace kv::report;

// Kind 4 is tested before the mark, so it prints its word even when the mark is 0. For other kinds
// a mark of 0 or less gives an empty text.
QString SheetMarkText(int mark, int kind)
{
    if (kind == 4)
        return QStringLiteral("Atzīts");
    if (mark <= 0)
        return {};
    return kv::core::GradeText(mark, kind, kv::core::GradeLatvian);
}

// The balance on the given day may be at most 1 cent: 1 admits the student, 2 does not. Without a
// balance source, or when the database reports an error, the answer is no, so the list still
// prints but without the admission word.
bool StudentAdmitted(kv::db::Transaction& tr, int student, const QDate& date)
{
    kv::core::StudentBalanceSource* balances = kv::core::StudentBalances();
    if (!balances)
        return false;
    try {
        return balances->studentBalanceCents(tr, student, 0, date) <= 1;
    } catch (const kv::db::DbError&) {
        return false;
    }
}

kv::db::RowSet SheetPrintRows(kv::db::Transaction& tr, const SheetPrintRequest& q)
{
    QVariantMap p{{QStringLiteral("KURSS"), q.courseYear}, {QStringLiteral("GRUPA"), q.group},
                  {QStringLiteral("K"), q.studyCourse}, {QStringLiteral("SEM"), q.semester},
                  {QStringLiteral("L"), q.sheetNo}};
    // The join on k also demands the student's own programme, so a mark for a course of another
    // programme yields no row.
    QString sql = QStringLiteral(
        "SELECT p.GNOS AS STUD_PROGR, k.GNOS AS STUD_KURSS, s.KURSS, s.GRUPA, s.VARDS, s.UZVARDS, s.ISN AS ISSTUDENTS, "
        "a.KREDITPUNKTI, a.ECTS_PUNKTI, a.ATZIME, a.VEIDS, m.MACIBU_GADS, a.DATUMS, a.ISPASNIEDZEJS "
        "FROM O_ATZIMES a JOIN N_STUDENTS s ON s.ISN = a.ISSTUDENTS JOIN N_STUDPROGR p ON p.ISN = s.ISSTUDPROGR "
        "JOIN N_STUDKURSS k ON k.ISN = a.ISSTUDKURSS AND k.ISSTUDPROGR = s.ISSTUDPROGR "
        "JOIN N_SEMESTRI m ON m.ISN = a.ISSEMESTRIS WHERE ") + ActiveStudentSql() + QStringLiteral(
        " AND s.KURSS = :KURSS AND s.GRUPA = :GRUPA AND a.ISSTUDKURSS = :K AND a.ISSEMESTRIS = :SEM "
        "AND ") + SheetNumberSql() + QStringLiteral(" = :L");
    // The condition is added to the open WHERE clause and works with the same map p, so this must
    // stay ahead of both the ORDER BY and the select.
    sql += PlanConditionSql(q.planIndex, q.planText, p);
    // The two keys at the end settle equal names, so the running numbers come out in the same
    // order on each print.
    sql += QStringLiteral(" ORDER BY p.GNOS COLLATE WIN1257_LV, k.GNOS COLLATE WIN1257_LV, s.KURSS, s.GRUPA, "
                          "s.UZVARDS COLLATE WIN1257_LV, s.VARDS COLLATE WIN1257_LV, s.ISN, a.ISN");
    kv::db::RowSet rs = kv::db::Query::select(tr, sql, p);
    // These names must stay in the order in which the loop appends its three values to each row,
    // since values are found by column position.
    rs.columns << QStringLiteral("FIRST_COL") << QStringLiteral("SH_ATZIME") << QStringLiteral("SH_VEIDS");
    const QDate fallback = q.sheetDate.isValid() ? q.sheetDate : kv::clock::today();
    for (int i = 0; i < rs.size(); ++i) {
        const int kind = rs.value(i, QStringLiteral("VEIDS")).toInt();
        QString first;
        if (q.admission) {
            // a row without a date is judged on the sheet's date, never on 1899
            const QDate d = rs.value(i, QStringLiteral("DATUMS")).toDate();
            first = StudentAdmitted(tr, rs.value(i, QStringLiteral("ISSTUDENTS")).toInt(), d.isValid() ? d : fallback)
                        ? QStringLiteral("Pielaists") : QString();
        } else {
            // Numbering follows the sort order and starts at 1: the row at index 0 prints "1.".
            first = QString::number(i + 1) + u'.';
        }
        // An admission list leaves the mark column empty even when marks were asked for.
        const QString mark = q.withMarks && !q.admission
                                 ? SheetMarkText(rs.value(i, QStringLiteral("ATZIME")).toInt(), kind) : QString();
        rs.rows[i] << first << mark << kv::core::AssessmentTypeText(kind);
    }
    return rs;
}

// Needs the rows already read, because the teachers and, for an admission list, the credit points
// come from them.
SheetHeading SheetPrintHeading(kv::db::Transaction& tr, const SheetPrintRequest& q, const kv::db::RowSet& rows)
{
    SheetHeading h;
    h.institution = kv::core::InstitutionName(tr);
    h.title = q.sheetKind == 1 ? QStringLiteral("SEMESTRA VĒRTĒJUMA LAPA") : QStringLiteral("STUDIJU KURSA NOSLĒGUMA VĒRTĒJUMA LAPA");
    const QVariant number = kv::db::Query::scalar(tr, QStringLiteral("SELECT SEMESTRIS FROM N_SEMESTRI WHERE ISN = :I"),
                                                  {{QStringLiteral("I"), q.semester}});
    h.semester = number.isValid() ? number.toString() : QString();
    QList<int> teachers;
    for (int i = 0; i < rows.size(); ++i) {
        const int t = rows.value(i, QStringLiteral("ISPASNIEDZEJS")).toInt();
        // Each teacher is named once, in order of first appearance. A row without a teacher reads
        // as 0 and is passed over; the request's lecturer steps in only when no row names one.
        if (t > 0 && !teachers.contains(t))
            teachers << t;
    }
    if (teachers.isEmpty() && q.lecturer > 0)
        teachers << q.lecturer;
    QStringList names;
    for (int t : teachers)
        names << kv::db::Query::scalar(tr, QStringLiteral("SELECT VARDS || ' ' || UZVARDS FROM N_PASNIEDZEJS WHERE ISN = :I"),
                                       {{QStringLiteral("I"), t}}).toString();
    h.teacher = names.join(QStringLiteral(", "));
    // An admission list shows the points stored with its first row. Other sheets, and an admission
    // list without rows, take the study course's defaults.
    if (q.admission && rows.size() > 0) {
        h.credits = rows.value(0, QStringLiteral("KREDITPUNKTI")).toDouble();
        h.ects = rows.value(0, QStringLiteral("ECTS_PUNKTI")).toDouble();
    } else {
        const CourseDefaults d = ReadCourseDefaults(tr, q.studyCourse);
        h.credits = d.credits;
        h.ects = d.ects;
    }
    return h;
}

TPrVertejumuLapa::TPrVertejumuLapa()
{
    m_rep.setTitle(QStringLiteral("Vērtējumu lapa"));
    m_rep.setPrintIfEmpty(true);
    // Runs for each print, so changes to the request take effect without rebuilding the bands. The
    // rows are read before the heading, which depends on them.
    m_rep.setBeforePrint([this] {
        auto& tr = kv::core::sessionTransaction();
        const kv::db::RowSet rows = SheetPrintRows(tr, request);
        m_heading = SheetPrintHeading(tr, request, rows);
        m_rep.setRows(rows);
        // Margins are set here and not in the constructor because they depend on the kind of list
        // asked for.
        if (request.admission)
            m_rep.setMargins(10, 10, 30, 10);
        else
            m_rep.setMargins(20, 15, 30, 20);
        return true;
    });
    Band& t = m_rep.titleBand();
    t.addExpr([this](const Context&) { return m_heading.institution; }, {0, 0, 160, 6})
        .setAlignment(Qt::AlignHCenter).setName(QStringLiteral("ORGNOS"));
    t.addExpr([this](const Context&) { return m_heading.title; }, {0, 8, 160, 7})
        .setBold().setFontSize(13).setAlignment(Qt::AlignHCenter).setName(QStringLiteral("Virsraksts"));
    // One entry per heading line, printed in this order. An entry that gives no width gets 120;
    // the credit points take 20 to leave space for the ECTS pair beside them.
    const struct {
        const char* caption;
        const char* name;
        Expr value;
        double width = 120;
    } heading[] = {
        {"Studiju programma :", "STUD_PROGR", field(QStringLiteral("STUD_PROGR"))},
        {"Studiju kurss :", "STUD_KURSS", field(QStringLiteral("STUD_KURSS"))},
        {"Kurss :", "KURSS", [this](const Context&) { return QString::number(request.courseYear); }},
        {"Grupa :", "GRUPA", [this](const Context&) { return request.group; }},
        {"Semestris :", "shSemestris", [this](const Context&) { return m_heading.semester; }},
        {"Kredītpunkti :", "KREDITPUNKTI", [this](const Context&) { return m_heading.credits; }, 20},
        {"Mācību gads", "MACIBU_GADS", field(QStringLiteral("MACIBU_GADS"))},
        {"Docētājs :", "Docetajs", [this](const Context&) { return m_heading.teacher; }},
        {"Kontroles veids :", "ShVeids", field(QStringLiteral("SH_VEIDS"))},
    };
    double y = 18;
    for (const auto& h : heading) {
        const QString name = QString::fromLatin1(h.name);
        const double right = AddPair(t, 0, y, QString::fromUtf8(h.caption), name, h.value, h.width);
        if (name == QLatin1String("KREDITPUNKTI")) {
            // numbers as every printout shows them; the ECTS points on the same line
            t.label(name)->setFormat(QStringLiteral("0.00"));
            // Starts 5 to the right of the credit pair and uses the same y, so the extra pair
            // takes no line of its own.
            AddPair(t, right + 5, y, QStringLiteral("ECTS :"), QStringLiteral("ECTS_PUNKTI"),
                    [this](const Context&) { return m_heading.ects; }, 20);
            t.label(QStringLiteral("ECTS_PUNKTI"))->setFormat(QStringLiteral("0.00"));
        }
        // Nine lines of 5 starting at 18 bring y to 63, which makes the band 65 high. A new entry
        // in the table moves the height along with it.
        y += 5;
    }
    // the table's top rule a clear step below the last line
    t.setHeight(y + 2);

    // Each column starts where the one before it ends, and the last ends at 135 + 25 = 160, the
    // width of the row rule. The detail fields below repeat these positions by hand, so change
    // both together.
    const QList<Column> columns = {
        {QStringLiteral("Nr."), 0, 20}, {QStringLiteral("Vārds"), 20, 40}, {QStringLiteral("Uzvārds"), 60, 45},
        {QStringLiteral("Vērtējums"), 105, 30}, {QStringLiteral("Paraksts"), 135, 25},
    };
    Band& head = m_rep.columnHeader().setHeight(7);
    // The first caption becomes an expression, since that column holds either the admission word
    // or the running number.
    AddColumnCaptions(head, columns, 7, 10)
        .first()
        ->setExpr([this](const Context&) { return request.admission ? QStringLiteral("Pielaists") : QStringLiteral("Nr."); })
        .setName(QStringLiteral("FirstHeading"));
    // The signature column gets no field here, so it stays blank for signing by hand.
    Band& d = m_rep.detail().setHeight(7);
    d.addField(QStringLiteral("FIRST_COL"), {0, 1, 19, 5}).setName(QStringLiteral("FIRST_COL"));
    d.addField(QStringLiteral("VARDS"), {20, 1, 39, 5}).setName(QStringLiteral("VARDS"));
    d.addField(QStringLiteral("UZVARDS"), {60, 1, 44, 5}).setName(QStringLiteral("UZVARDS"));
    // a mark in words is printed whole, its bracket too: the longest
    // ("4 (gandrīz viduvēji)") is wider than the column at the sheet's size
    d.addField(QStringLiteral("SH_ATZIME"), {105, 1, 29, 5})
        .setAlignment(Qt::AlignHCenter)
        .setShrinkToFit()
        .setName(QStringLiteral("ShAtzime"));
    d.addHLine(6.5, 0, 160);
    Band& s = m_rep.summary().setHeight(20);
    s.addText(QStringLiteral("Datums : _____________________"), {0, 8, 80, 5});
    s.addText(QStringLiteral("Paraksts : _____________________"), {85, 8, 80, 5});
}

QString TPrVertejumuLapa::noDataText() const
{
    return QStringLiteral("Nav datu !!!");
}

} // namespace kv::teaching
