/*
 * Builds a landscape table of a student group's results in one semester, with a row per student
 * and a column per course. ReadCourseResults gathers everything into one CourseResults value:
 * first the courses, which fix the columns, then the students, then the grades that fill the
 * cells, credit sums and averages. The report's constructor only lays out bands and registers
 * callbacks; the data is read just before printing, so the request must be filled in by then.
 * Header and title callbacks read the stored result, while the detail band takes its fields by
 * name from a row set made from it.
 */
#include "teaching/CourseResultsPrintout.h"

#include "core/GradeAverages.h"
#include "core/MyProcLookups.h"
#include "core/MyProcStrings.h"
#include "core/MyProcTexts.h"
#include "core/Session.h"
#include "platform/db/Query.h"
#include "platform/report/Format.h"
#include "teaching/GradeSheets.h"

#include <QHash>
#include <unordered_map>

namespace kv::teaching {

using kv::db::Query;
using kv::db::RowSet;
using namespace kv::report;

// Kind 0 prints its mark even when it is 0, and kind 4 prints "A" whatever the mark. Kind 3 and
// the remaining kinds leave the cell blank for a mark of 0.
QString CourseResultCell(int mark, int kind)
{
    switch (kind) {
    case 0:
        return QString::number(mark);
    case 3:
        return mark != 0 ? QStringLiteral("Iesk.") : QString();
    case 4:
        return QStringLiteral("A");
    default:
        return mark != 0 ? QString::number(mark) : QString();
    }
}

QString CourseCreditText(double credits)
{
    // as stored, to the hundredth: 2.5 stays 2.5, whole numbers show no
    // separator; the separator is the one every printout shows
    return kv::report::formatValue(credits, QStringLiteral("0.##"));
}

// Decides whether a grade's credits count as passed. Kinds below 3 need a mark of at least 4, so 4
// passes and 3 does not. Kind 4 passes with any mark, and kinds above 4 never do.
bool CourseResultPassed(int mark, int kind)
{
    if (kind == 4)
        return true;
    if (kind == 3) // the same rule as the words of a pass
        return kv::core::GradeText(mark, 3, kv::core::GradeLatvian) == QStringLiteral("Ieskaitīts");
    return kind < 3 && mark > 3;
}

CourseResults ReadCourseResults(kv::db::Transaction& tr, const CourseResultsRequest& q)
{
    CourseResults r;
    r.institution = kv::core::InstitutionName(tr);
    const RowSet sem = Query::select(tr, QStringLiteral("SELECT SEMESTRIS, MACIBU_GADS FROM N_SEMESTRI WHERE ISN = :I"),
                                     {{QStringLiteral("I"), q.semester}});
    // An unknown semester leaves both texts empty and the reading goes on.
    if (!sem.isEmpty()) {
        r.semester = sem.value(0, QStringLiteral("SEMESTRIS")).toString();
        r.studyYear = sem.value(0, QStringLiteral("MACIBU_GADS")).toString();
    }

    // The students condition is kept as a text fragment starting at FROM, so the list of people
    // and both grade queries choose the same students.
    QVariantMap p{{QStringLiteral("P"), q.programme}, {QStringLiteral("KURSS"), q.courseYear}, {QStringLiteral("GRUPA"), q.group}};
    const QString students = QStringLiteral(" FROM N_STUDENTS s WHERE ") + ActiveStudentSql() +
                             QStringLiteral(" AND s.ISSTUDPROGR = :P AND s.KURSS = :KURSS AND s.GRUPA = :GRUPA") +
                             PlanConditionSql(q.planIndex, q.planText, p);
    // Copied only after the plan condition has been given p, so a parameter it adds there reaches
    // the grade queries as well. SEM goes into the copy alone, because the query for the people
    // has no such marker.
    QVariantMap ps = p;
    ps.insert(QStringLiteral("SEM"), q.semester);
    // The closing bracket ends the IN list opened before the students fragment. A grade whose
    // course is not in N_STUDKURSS drops out of both the course list and the sums.
    const QString grades = QStringLiteral(" FROM O_ATZIMES a JOIN N_STUDKURSS k ON k.ISN = a.ISSTUDKURSS "
                                          "WHERE a.ISSEMESTRIS = :SEM AND a.ISSTUDENTS IN (SELECT s.ISN") + students + u')';

    // the courses; one graded with several kinds takes its place by the lowest
    const RowSet courses = Query::select(tr,
        QStringLiteral("SELECT x.* FROM (SELECT a.ISSTUDKURSS, k.GNOS, k.KREDITPUNKTI, MIN(COALESCE(a.VEIDS, 0)) AS VEIDS") +
            grades + QStringLiteral(" GROUP BY a.ISSTUDKURSS, k.GNOS, k.KREDITPUNKTI) x "
                                    "ORDER BY x.VEIDS, x.GNOS COLLATE WIN1257_LV, x.ISSTUDKURSS"), ps);
    // Maps a course to its column index. Courses beyond kCourseResultColumns get no entry and go
    // to notShown, and creditTotal adds up only the courses that have a column, matching the
    // credits printed in the header.
    QHash<int, int> columnOf;
    for (int i = 0; i < courses.size(); ++i) {
        const CourseResultsColumn c{courses.value(i, QStringLiteral("ISSTUDKURSS")).toInt(),
                                    courses.value(i, QStringLiteral("GNOS")).toString(),
                                    courses.value(i, QStringLiteral("KREDITPUNKTI")).toDouble()};
        if (r.columns.size() < kCourseResultColumns) {
            columnOf.insert(c.course, int(r.columns.size()));
            r.columns << c;
            r.creditTotal += c.credits;
        } else {
            r.notShown << c;
        }
    }

    // Students without a grade in the semester are listed too; their cells stay empty.
    const RowSet people = Query::select(tr,
        QStringLiteral("SELECT s.ISN, s.VARDS, s.UZVARDS, s.KURSS, s.GRUPA, "
                       "(SELECT GNOS FROM N_STUDPROGR WHERE ISN = s.ISSTUDPROGR) AS STUDPROGR") + students +
            QStringLiteral(" ORDER BY s.UZVARDS COLLATE WIN1257_LV, s.VARDS COLLATE WIN1257_LV, s.ISN"), p);
    QHash<int, int> rowOf;
    for (int i = 0; i < people.size(); ++i) {
        CourseResultsRow row;
        row.student = people.value(i, QStringLiteral("ISN")).toInt();
        row.name = people.value(i, QStringLiteral("UZVARDS")).toString() + u' ' + people.value(i, QStringLiteral("VARDS")).toString();
        // Sized by the columns found above, so the courses must be read before the students; the
        // cell assignment further down relies on this size.
        row.cells.resize(r.columns.size());
        rowOf.insert(row.student, i);
        r.rows << row;
    }
    // The heading texts come from the first student's row, so they stay empty when nobody matches.
    if (!people.isEmpty()) {
        r.programme = people.value(0, QStringLiteral("STUDPROGR")).toString();
        r.courseYear = people.value(0, QStringLiteral("KURSS")).toString();
        r.group = people.value(0, QStringLiteral("GRUPA")).toString();
    }

    // the grade rows of the whole group at once; the final row of a course wins
    struct Final {
        int mark = 0, kind = 0;
        double credits = 0;
    };
    // Rows come oldest first and each insert replaces the one before, so the last row of a student
    // and course stays. With a 3 and a later 7, only the 7 and its credits count. Undated rows
    // sort first and lose to dated ones; on equal dates the higher ISN wins.
    QHash<QPair<int, int>, Final> finals;
    // Keeps the keys in query order, since a QHash has no dependable iteration order.
    QList<QPair<int, int>> order;
    const RowSet rows = Query::select(tr,
        QStringLiteral("SELECT a.ISSTUDENTS, a.ISSTUDKURSS, a.ATZIME, a.VEIDS, a.KREDITPUNKTI") + grades +
            QStringLiteral(" ORDER BY a.ISSTUDENTS, a.ISSTUDKURSS, a.DATUMS NULLS FIRST, a.ISN"), ps);
    for (int i = 0; i < rows.size(); ++i) {
        const QPair<int, int> key{rows.value(i, QStringLiteral("ISSTUDENTS")).toInt(), rows.value(i, QStringLiteral("ISSTUDKURSS")).toInt()};
        if (!finals.contains(key))
            order << key;
        finals.insert(key, {rows.value(i, QStringLiteral("ATZIME")).toInt(), rows.value(i, QStringLiteral("VEIDS")).toInt(),
                            rows.value(i, QStringLiteral("KREDITPUNKTI")).toDouble()});
    }
    std::unordered_map<int, kv::core::GradeAverage> averages; // by student
    for (const auto& key : std::as_const(order)) {
        // The students were read by a separate query, so a grade without a matching row is skipped
        // rather than used as an index.
        const auto at = rowOf.constFind(key.first);
        if (at == rowOf.cend())
            continue;
        const Final& f = finals[key];
        CourseResultsRow& row = r.rows[*at];
        // -1 marks a course without a column. It fills no cell, but its credits and mark still
        // enter the student's sums and average below.
        const int column = columnOf.value(key.second, -1);
        if (column >= 0)
            row.cells[column] = CourseResultCell(f.mark, f.kind);
        // Credits are taken from the grade row, not from the course. A passed grade of 3 credits
        // and a failed one of 2 make credits 5 and creditsPassed 3.
        row.credits += f.credits;
        if (CourseResultPassed(f.mark, f.kind))
            row.creditsPassed += f.credits;
        // try_emplace creates the student's average at the first grade and returns the existing
        // one afterwards, so grades accumulate.
        averages.try_emplace(key.first, kv::core::AverageRule::CourseResults).first->second.add(f.mark, f.kind, f.credits);
    }
    // A student without grades has no entry here, and the average stays unset instead of becoming
    // 0.
    for (CourseResultsRow& row : r.rows)
        if (const auto at = averages.find(row.student); at != averages.end())
            row.average = at->second.value();
    return r;
}

TPrSekmesPrieksm::TPrSekmesPrieksm()
{
    m_rep.setTitle(QStringLiteral("Studentu sekmes par studiju kursiem"));
    m_rep.setLandscape();
    // The page is printed even when no student matches.
    m_rep.setPrintIfEmpty(true);
    m_rep.setMargins(10, 10, 10, 10);
    // The callbacks capture this and run after the constructor has returned, so the report object
    // must stay where it is for as long as m_rep can print.
    m_rep.setBeforePrint([this] {
        m_data = ReadCourseResults(kv::core::sessionTransaction(), request);
        // The column names must match the addField names of the detail band, and the values below
        // must be added in the same order as the columns.
        RowSet rs;
        rs.columns << QStringLiteral("NR") << QStringLiteral("SHFIO") << QStringLiteral("KP_PARADS") << QStringLiteral("VIDATZ");
        for (int i = 1; i <= kCourseResultColumns; ++i)
            rs.columns << QStringLiteral("ATZ_%1").arg(i);
        for (int i = 0; i < m_data.rows.size(); ++i) {
            const CourseResultsRow& row = m_data.rows[i];
            // An unset average is passed as an empty QVariant, so it is not shown as a zero mark.
            QVariantList values{i + 1, row.name, CourseCreditText(row.owed()), row.average ? QVariant(*row.average) : QVariant()};
            // value() gives an empty text past the last course, so each row has the full number of
            // columns however few courses there are.
            for (int c = 0; c < kCourseResultColumns; ++c)
                values << row.cells.value(c);
            rs.rows << values;
        }
        m_rep.setRows(rs);
        return true;
    });

    // The mark columns start at 8 + 45 = 53, and two columns of 20 and 16 follow them. The table
    // is thus 89 + 10 per course column wide; within the 277 used by the title, 18 columns fit
    // (269) and 19 do not (279).
    constexpr double nrW = 8, nameW = 45, cellW = 10, x0 = nrW + nameW, kpX = x0 + kCourseResultColumns * cellW;
    Band& t = m_rep.titleBand().setHeight(46);
    t.addExpr([this](const Context&) { return m_data.institution; }, {0, 0, 277, 6})
        .setAlignment(Qt::AlignHCenter).setName(QStringLiteral("shORGNOS"));
    t.addText(QStringLiteral("STUDENTU SEKMES PAR  STUDIJU KURSIEM"), {0, 7, 277, 7})
        .setBold().setFontSize(13).setAlignment(Qt::AlignHCenter).setName(QStringLiteral("shTitle"));
    AddPair(t, 0, 16, QStringLiteral("Studiju programma :"), QStringLiteral("STUDPROGR"), [this](const Context&) { return m_data.programme; }, 150);
    AddPair(t, 0, 21, QStringLiteral("Kurss :"), QStringLiteral("KURSS"), [this](const Context&) { return m_data.courseYear; }, 60);
    AddPair(t, 70, 21, QStringLiteral("Grupa :"), QStringLiteral("GRUPA"), [this](const Context&) { return m_data.group; }, 60);
    AddPair(t, 0, 26, QStringLiteral("Semestris :"), QStringLiteral("shSemestris"), [this](const Context&) { return m_data.semester; }, 60);
    AddPair(t, 70, 26, QStringLiteral("Mācību gads :"), QStringLiteral("shMacGads"), [this](const Context&) { return m_data.studyYear; }, 60);
    // courses past the printed columns still count; the page says which they are
    t.addExpr([this](const Context&) {
        // Empty when every course has a column, so the line then shows nothing.
        if (m_data.notShown.isEmpty())
            return QString();
        QStringList names;
        for (const CourseResultsColumn& c : std::as_const(m_data.notShown))
            names << c.name;
        return QStringLiteral("Tabulā neietilpst (ieskaitīti kredītpunktu parādā un vidējā atzīmē): ") + names.join(QStringLiteral(", "));
    }, {0, 32, 277, 12}).setWordWrap().setFontSize(8).setName(QStringLiteral("NotShown"));

    // The header has two rows, names 15 high and credits 6 high below them, in a band of 22.
    Band& head = m_rep.columnHeader().setHeight(22);
    head.addText(QStringLiteral("Nr. p.k."), {0, 0, nrW, 15}).setWordWrap().setFontSize(7).setFrame(FrameAll);
    head.addText(QStringLiteral("Uzvāds,Vārds"), {nrW, 0, nameW, 15}).setFontSize(8).setFrame(FrameAll);
    for (int i = 0; i < kCourseResultColumns; ++i) {
        // The index is captured by value because the loop is over when the callback runs. The
        // number of courses is known only at printing, so the check is made there and a spare
        // column shows "-".
        head.addExpr([this, i](const Context&) {
            return i < m_data.columns.size() ? kv::core::WrapByWidth(m_data.columns[i].name, 6) : QStringLiteral("-");
        }, {x0 + i * cellW, 0, cellW, 15}).setWordWrap().setFontSize(6).setFrame(FrameAll).setName(QStringLiteral("HD_%1").arg(i + 1));
        head.addExpr([this, i](const Context&) {
            return i < m_data.columns.size() ? kv::core::WrapByWidth(CourseCreditText(m_data.columns[i].credits), 6) : QStringLiteral("-");
        }, {x0 + i * cellW, 15, cellW, 6}).setFontSize(7).setAlignment(Qt::AlignHCenter).setFrame(FrameAll)
            .setName(QStringLiteral("KP_%1").arg(i + 1));
    }
    head.addText(QStringLiteral("KP summa/ parāds"), {kpX, 0, 20, 15}).setWordWrap().setFontSize(7).setFrame(FrameAll);
    head.addText(QStringLiteral("Vid. atz."), {kpX + 20, 0, 16, 15}).setWordWrap().setFontSize(7).setFrame(FrameAll);
    head.addText(QStringLiteral("Kredītpunkti : "), {0, 15, nrW + nameW, 6}).setFontSize(8).setAlignment(Qt::AlignRight).setFrame(FrameAll);
    // Stands in the same column as each student's KP_PARADS: the header cell holds the total for
    // the shown courses, the rows below hold the student's own figure.
    head.addExpr([this](const Context&) { return CourseCreditText(m_data.creditTotal); }, {kpX, 15, 20, 6})
        .setFontSize(8).setAlignment(Qt::AlignHCenter).setFrame(FrameAll).setName(QStringLiteral("KP_Summa"));

    Band& d = m_rep.detail().setHeight(6);
    d.addField(QStringLiteral("NR"), {0, 0, nrW, 6}).setFontSize(8).setFrame(FrameAll).setName(QStringLiteral("NR"));
    d.addField(QStringLiteral("SHFIO"), {nrW, 0, nameW, 6}).setFontSize(8).setFrame(FrameAll).setName(QStringLiteral("ShFIO"));
    // Counts from 1 to match the ATZ_ names of the row set, hence i - 1 in the position, which
    // keeps each cell under its header.
    for (int i = 1; i <= kCourseResultColumns; ++i)
        d.addField(QStringLiteral("ATZ_%1").arg(i), {x0 + (i - 1) * cellW, 0, cellW, 6})
            .setFontSize(8).setAlignment(Qt::AlignHCenter).setFrame(FrameAll).setName(QStringLiteral("Atz_%1").arg(i));
    d.addField(QStringLiteral("KP_PARADS"), {kpX, 0, 20, 6}).setFontSize(8).setAlignment(Qt::AlignHCenter).setFrame(FrameAll)
        .setName(QStringLiteral("KP_parads"));
    // The average travels as a number and is rounded only here, to two decimals.
    d.addField(QStringLiteral("VIDATZ"), {kpX + 20, 0, 16, 6}).setFontSize(8).setAlignment(Qt::AlignHCenter).setFrame(FrameAll)
        .setFormat(QStringLiteral("0.00")).setName(QStringLiteral("VidAtz"));

    m_rep.pageFooter().setHeight(6).addPageNumber({200, 0, 77, 5}, QStringLiteral("Lappuse : %1"))
        .setFontSize(8).setAlignment(Qt::AlignRight);
}

QString TPrSekmesPrieksm::noDataText() const
{
    return QStringLiteral("Nav datu !!!");
}

} // namespace kv::teaching
