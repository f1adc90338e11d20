/*
 * Computes two grade reports and writes each as an Excel workbook: one programme's results by
 * course, and a rating of all programmes for a study year. Each report takes two steps: a function
 * reads the rows through the caller's transaction into a plain structure with averages and in-time
 * flags already worked out, and a writer turns that structure into sheets without using the
 * database. In both, rows are sorted so that the last one for a student, course and semester
 * number replaces the earlier ones. The writers create all columns before the first data row and
 * return an empty text on success, otherwise the first error.
 */
#include "teaching/GradeWorkbooks.h"

#include "core/Amounts.h"
#include "core/GradeAverages.h"

#include "documents/TExcelExport.h"
#include "platform/db/Query.h"
#include "teaching/GradeSheets.h"

#include <QHash>
#include <algorithm>
#include <climits>
#include <set>
#include <tuple>

namespace kv::teaching {

using kv::db::Query;
using kv::db::RowSet;
using kv::documents::TExcelExport;

namespace {

QString yesNo(bool yes)
{
    return yes ? QStringLiteral("Jā") : QStringLiteral("Nē");
}

// Collects the first failure of a workbook and keeps writing the rest.
struct Failures {
    QString first;
    // The text is taken from the exporter at the moment of failure, so call this straight after
    // the operation it judges. A later failure never replaces the first.
    void note(bool ok, const TExcelExport& xls)
    {
        if (!ok && first.isEmpty())
            first = xls.ErrorText().isEmpty() ? QStringLiteral("Neizdevās ievietot rindu.") : xls.ErrorText();
    }
    // Closes the workbook in either case. A failure to close is reported only when nothing failed
    // earlier, and an empty text means success.
    QString finish(TExcelExport& xls)
    {
        const bool closed = xls.Close();
        if (!first.isEmpty())
            return first;
        if (!closed)
            return xls.ErrorText().isEmpty() ? QStringLiteral("Darbgrāmatu neizdevās ierakstīt !!!") : xls.ErrorText();
        return {};
    }
};

} // namespace

// A row without a date counts as in time whatever the semester. A dated row needs a known semester
// end, and that last day still counts: with an end of 31 January, a grade of 31 January is in time
// and one of 1 February is late. A dated row whose semester has no end is late.
bool GradeInTime(const QDate& graded, const QDate& semesterEnd)
{
    if (!graded.isValid())
        return true;
    return semesterEnd.isValid() && graded <= semesterEnd;
}

// ---- results by course ----------------------------------------------------

ResultsTable ResultsByCourse(kv::db::Transaction& tr, const ResultsRequest& q)
{
    ResultsTable t;
    QVariantMap ps{{QStringLiteral("P"), q.programme}};
    const QString plan = PlanConditionSql(q.planIndex, q.planText, ps);
    // Copied only after PlanConditionSql has put its parameter into ps, so both sets carry it. The
    // student statement does not name :G and is therefore given ps.
    QVariantMap p = ps;
    p.insert(QStringLiteral("G"), q.studyYear);
    // The course and grade statements share this text, so the columns are built from the same
    // choice of rows that later fills them. The inner joins leave out a grade row without a
    // matching course or semester.
    const QString gradeRows = QStringLiteral(
        " FROM O_ATZIMES a JOIN N_STUDENTS s ON s.ISN = a.ISSTUDENTS JOIN N_STUDKURSS k ON k.ISN = a.ISSTUDKURSS "
        "JOIN N_SEMESTRI m ON m.ISN = a.ISSEMESTRIS WHERE ") + ActiveStudentSql() +
        QStringLiteral(" AND s.ISSTUDPROGR = :P AND a.MAC_GADS = :G") + plan;

    // One column per course and semester number; a course of several kinds
    // takes its place by the lowest kind.
    const RowSet courses = Query::select(tr,
        QStringLiteral("SELECT x.ISSTUDKURSS, x.GNOS, x.SEMESTRIS FROM (SELECT a.ISSTUDKURSS, k.GNOS, "
                       "COALESCE(m.SEMESTRIS, 0) AS SEMESTRIS, MIN(COALESCE(a.VEIDS, 0)) AS VEIDS") + gradeRows +
        QStringLiteral(" GROUP BY a.ISSTUDKURSS, k.GNOS, COALESCE(m.SEMESTRIS, 0)) x "
                       "ORDER BY x.SEMESTRIS, x.VEIDS, x.GNOS COLLATE WIN1257_LV, x.ISSTUDKURSS"), p);
    // Keyed by course and semester number, so a course graded in semesters 1 and 2 has two
    // columns.
    QHash<QPair<int, int>, int> columnOf;
    for (int i = 0; i < courses.size(); ++i) {
        ResultsCourse c{courses.value(i, QStringLiteral("ISSTUDKURSS")).toInt(), courses.value(i, QStringLiteral("GNOS")).toString(),
                        courses.value(i, QStringLiteral("SEMESTRIS")).toInt()};
        // The split is the index of the last column of the first semester number. With semester
        // numbers 1, 1, 2, 3 it becomes 1 when i is 2 and then stays, so columns 2 and 3 form the
        // rest. With a single semester number it is not set here.
        if (t.split < 0 && i > 0 && c.semesterNo != t.courses.first().semesterNo)
            t.split = i - 1;
        columnOf.insert({c.course, c.semesterNo}, int(t.courses.size()));
        t.courses << c;
    }

    // This statement does not join the grades, so a student without a grade in the year still gets
    // a row, with every cell ungraded.
    const RowSet students = Query::select(tr,
        QStringLiteral("SELECT s.ISN, s.VARDS, s.UZVARDS, s.STUDAPL_NR, s.GRUPA FROM N_STUDENTS s WHERE ") + ActiveStudentSql() +
        QStringLiteral(" AND s.ISSTUDPROGR = :P") + plan +
        QStringLiteral(" ORDER BY s.UZVARDS COLLATE WIN1257_LV, s.VARDS COLLATE WIN1257_LV, s.ISN"), ps);
    QHash<int, int> studentAt;
    for (int i = 0; i < students.size(); ++i) {
        ResultsStudent s;
        s.student = students.value(i, QStringLiteral("ISN")).toInt();
        s.name = students.value(i, QStringLiteral("UZVARDS")).toString() + u' ' + students.value(i, QStringLiteral("VARDS")).toString();
        s.card = students.value(i, QStringLiteral("STUDAPL_NR")).toString();
        s.group = students.value(i, QStringLiteral("GRUPA")).toString();
        // One cell per course column: cells and t.courses share their index, which the writer
        // relies on.
        s.cells.resize(t.courses.size());
        studentAt.insert(s.student, i);
        t.students << s;
    }

    // All grade rows of the year at once; within a column the final row wins.
    const RowSet grades = Query::select(tr,
        QStringLiteral("SELECT a.ISSTUDENTS, a.ISSTUDKURSS, COALESCE(m.SEMESTRIS, 0) AS SEMESTRIS, m.DATUMS_LIDZ, a.DATUMS, "
                       "a.ATZIME, a.VEIDS, a.KREDITPUNKTI") + gradeRows +
        QStringLiteral(" ORDER BY a.ISSTUDENTS, 3, a.ISSTUDKURSS, a.DATUMS NULLS FIRST, a.ISN"), p);
    for (int i = 0; i < grades.size(); ++i) {
        const auto st = studentAt.constFind(grades.value(i, QStringLiteral("ISSTUDENTS")).toInt());
        const auto col = columnOf.constFind({grades.value(i, QStringLiteral("ISSTUDKURSS")).toInt(),
                                             grades.value(i, QStringLiteral("SEMESTRIS")).toInt()});
        // A row whose student or column the two earlier statements did not return has no cell to
        // go to and is skipped.
        if (st == studentAt.cend() || col == columnOf.cend())
            continue;
        ResultsCell& c = t.students[*st].cells[*col];
        // Each row overwrites the whole cell. An undated 4, then a 6 of 10 January and an 8 of 2
        // June leave the 8, together with that row's kind, credits and in-time flag; a late
        // earlier row leaves no trace.
        c.graded = true;
        c.mark = grades.value(i, QStringLiteral("ATZIME")).toInt();
        c.kind = grades.value(i, QStringLiteral("VEIDS")).toInt();
        c.credits = grades.value(i, QStringLiteral("KREDITPUNKTI")).toDouble();
        c.inTime = GradeInTime(grades.value(i, QStringLiteral("DATUMS")).toDate(), grades.value(i, QStringLiteral("DATUMS_LIDZ")).toDate());
    }

    for (ResultsStudent& s : t.students) {
        // Gathers the in-time flags of a stretch of columns. At the split the result goes to
        // firstInTime and the gathering starts anew, so a late grade in the first semester does
        // not spoil the rest: with split 1 and flags true, false, true, firstInTime is false and
        // restInTime true. Without a split all columns count towards restInTime.
        bool running = true;
        kv::core::GradeAverage average(kv::core::AverageRule::ResultsWorkbook);
        for (int i = 0; i < s.cells.size(); ++i) {
            const ResultsCell& c = s.cells[i];
            running = running && c.inTime;
            if (c.graded)
                average.add(c.mark, c.kind, c.credits);
            if (i == t.split) {
                s.firstInTime = running;
                running = true;
            }
        }
        s.restInTime = running;
        // A student with nothing to average gets 0, which the writer prints as a plain 0.
        s.average = average.value().value_or(0);
    }
    return t;
}

QString WriteResultsWorkbook(const ResultsTable& t, const QString& fileName)
{
    TExcelExport xls(fileName);
    if (xls.CannotWrite())
        return xls.ErrorText();
    Failures f;
    const QString sheetStudents = QStringLiteral("STUDENTI"), sheetTable = QStringLiteral("TABULA");
    const QString name = QStringLiteral("VĀRDS_UZVĀRDS"), card = QStringLiteral("APLIECĪBAS NR."), group = QStringLiteral("GRUPA");
    const QString average = QStringLiteral("VIDĒJĀ ATZĪME"), allInTime = QStringLiteral("KOPĀ TERMIŅŠ");
    const QString first = QStringLiteral("TERMIŅŠ_1"), rest = QStringLiteral("TERMIŅŠ_2");
    // The course key and semester number tell apart courses of one name and one course in two
    // semesters: course 12 named Fizika in semester 1 gives Fizika_12_1. Columns are created and
    // later filled by this text, so both places must go through the same function.
    auto markColumn = [&](const ResultsCourse& c) {
        return QStringLiteral("%1_%2_%3").arg(c.name).arg(c.course).arg(c.semesterNo);
    };
    auto creditColumn = [&](const ResultsCourse& c) { return QStringLiteral("KP_%1_%2").arg(c.course).arg(c.semesterNo); };

    xls.SetSheet(sheetStudents);
    for (const QString& c : {name, card, group})
        f.note(xls.AddColumn(c, TExcelExport::ftString), xls);
    f.note(xls.AddColumn(average, TExcelExport::ftFloat), xls);
    f.note(xls.AddColumn(allInTime, TExcelExport::ftString), xls);
    xls.SetSheet(sheetTable);
    for (const QString& c : {name, card, group})
        f.note(xls.AddColumn(c, TExcelExport::ftString), xls);
    for (int i = 0; i < t.courses.size(); ++i) {
        f.note(xls.AddColumn(markColumn(t.courses[i]), TExcelExport::ftString), xls);
        f.note(xls.AddColumn(creditColumn(t.courses[i]), TExcelExport::ftString), xls);
        // This column follows the last course of the first semester. Without a split it is not
        // created, and the data loop must then not set it either.
        if (i == t.split)
            f.note(xls.AddColumn(first, TExcelExport::ftString), xls);
    }
    f.note(xls.AddColumn(rest, TExcelExport::ftString), xls);
    f.note(xls.AddColumn(average, TExcelExport::ftFloat), xls);
    f.note(xls.AddColumn(allInTime, TExcelExport::ftString), xls);
    // a column refused (too many over the workbook) is said plainly, not left out
    if (!f.first.isEmpty())
        return f.finish(xls);

    // Used for the credits, which go into text columns. The average goes into a numeric column and
    // is given a dot whatever the workstation uses.
    const QChar point = kv::core::WorkstationDecimalPoint();
    for (const ResultsStudent& s : t.students) {
        const QString averageText = s.average > 0 ? kv::core::GeneralText(s.average, QLatin1Char('.')) : QStringLiteral("0");
        const QString total = yesNo(s.firstInTime && s.restInTime);
        // The shared columns bear the same names on both sheets and are set on each. The table
        // sheet must come last, because it stays selected and the course and deadline values after
        // this loop are meant for it.
        for (const QString& sheet : {sheetStudents, sheetTable}) {
            xls.SetSheet(sheet);
            xls.SetValue(name, s.name);
            xls.SetValue(card, s.card);
            xls.SetValue(group, s.group);
            xls.SetValue(average, averageText);
            xls.SetValue(allInTime, total);
        }
        for (int i = 0; i < t.courses.size(); ++i) {
            const ResultsCell& c = s.cells[i];
            // An ungraded course sets no value, whereas a graded row with mark 0 writes 0.
            if (!c.graded)
                continue;
            xls.SetValue(markColumn(t.courses[i]), QString::number(c.mark));
            xls.SetValue(creditColumn(t.courses[i]), kv::core::GeneralText(c.credits, point));
        }
        if (t.split >= 0)
            xls.SetValue(first, yesNo(s.firstInTime));
        xls.SetValue(rest, yesNo(s.restInTime));
        f.note(xls.WriteRowToSheet(sheetStudents), xls);
        f.note(xls.WriteRowToSheet(sheetTable), xls);
    }
    return f.finish(xls);
}

// ---- rating ----------------------------------------------------------------

QString RatingAverageText(double average)
{
    // Two decimals in every case: 8.5 reads 8,50 where the workstation's decimal point is a comma.
    return kv::core::FixedText(average, 2, kv::core::WorkstationDecimalPoint());
}

namespace {

// One grade row of the rating, as little as the computation needs.
struct RatingRow {
    int programme = 0;
    int courseYear = 0;
    int student = 0;
    int studentRank = 0; // the student's place in group and name order
    int course = 0;
    int semesterNo = 0;
    int mark = 0;
    int kind = 0;
    // The last sort key: it settles the order of two rows of one course and date, so the same one
    // wins on every run.
    int isn = 0;
    QDate date;
    QDate semesterEnd;
    double credits = 0;       // as stored on the grade row
    double courseCredits = 0; // the course's own
    bool excused = false;     // IRTERMINA = "T"
};

// The rank of each key in the order of `sql` (its first column the key).
QHash<int, int> ranks(kv::db::Transaction& tr, const QString& sql)
{
    // The size before the insertion is the next rank, counted from 0: keys 7, 3, 9 in this order
    // get 0, 1 and 2. This needs a statement that returns each key once.
    QHash<int, int> out;
    Query q(tr, sql);
    q.exec();
    while (q.next())
        out.insert(q.value(0).toInt(), int(out.size()));
    return out;
}

} // namespace

// The rows are read once, unsorted, into compact records; the Latvian order
// of programmes, courses and students comes from three small statements
// over those tables, and the rows are put in order here. (Sorting the wide
// rows in the server, and reading their layout with a second pass of
// DISTINCT over the same join, cost more than reading the rows themselves.)
RatingBook Rating(kv::db::Transaction& tr, const QString& studyYear)
{
    // Used for both the student list and the grade rows, so that they choose students alike. A
    // missing STUDIJU_VEIDS or STUDIJU_FORMA counts as 0.
    const QString students = ActiveStudentSql() +
        QStringLiteral(" AND COALESCE(s.STUDIJU_VEIDS, 0) = 0 AND COALESCE(s.STUDIJU_FORMA, 0) = 0");
    const QHash<int, int> programmeRank = ranks(tr, QStringLiteral(
        "SELECT ISN FROM N_STUDPROGR ORDER BY INOS COLLATE WIN1257_LV, ISN"));
    const QHash<int, int> courseRank = ranks(tr, QStringLiteral(
        "SELECT ISN FROM N_STUDKURSS ORDER BY GNOS COLLATE WIN1257_LV, ISN"));
    struct StudentInfo {
        int rank = 0;
        QString name, card, group;
    };
    // The rank is the number of students read before this one, so it follows the ORDER BY: group,
    // surname, first name, key. No two students share a rank, which lets the sort of the grade
    // rows use it in place of names.
    QHash<int, StudentInfo> studentInfo;
    {
        Query q(tr, QStringLiteral("SELECT s.ISN, s.UZVARDS, s.VARDS, s.STUDAPL_NR, s.GRUPA FROM N_STUDENTS s WHERE ") + students +
                        QStringLiteral(" ORDER BY s.GRUPA, s.UZVARDS COLLATE WIN1257_LV, s.VARDS COLLATE WIN1257_LV, s.ISN"));
        q.exec();
        while (q.next())
            studentInfo.insert(q.value(0).toInt(), {int(studentInfo.size()), q.value(1).toString() + u' ' + q.value(2).toString(),
                                                    q.value(3).toString(), q.value(4).toString()});
    }
    // Trimmed because the text becomes part of the sheet names. Names that differ only in outer
    // blanks turn equal here, and the key suffix added further down tells them apart.
    QHash<int, QString> programmeShort;
    {
        Query q(tr, QStringLiteral("SELECT ISN, INOS FROM N_STUDPROGR"));
        q.exec();
        while (q.next())
            programmeShort.insert(q.value(0).toInt(), q.value(1).toString().trimmed());
    }
    // Filled while the grade rows are read, so it holds just the courses that occur in them.
    QHash<int, QString> courseName;

    QList<RatingRow> rows;
    {
        // A row belongs to the year when either MAC_GADS or TERM_MAC_GADS names it. Kind 3, the
        // test without a mark, is left out; a missing kind counts as 0 and stays in.
        Query q(tr, QStringLiteral(
            "SELECT s.ISSTUDPROGR, s.KURSS, a.ISSTUDENTS, a.ISSTUDKURSS, COALESCE(m.SEMESTRIS, 0), m.DATUMS_LIDZ, a.DATUMS, "
            "a.ATZIME, COALESCE(a.VEIDS, 0), a.KREDITPUNKTI, a.IRTERMINA, k.KREDITPUNKTI, a.ISN, k.GNOS "
            "FROM O_ATZIMES a JOIN N_STUDENTS s ON s.ISN = a.ISSTUDENTS JOIN N_STUDPROGR p ON p.ISN = s.ISSTUDPROGR "
            "JOIN N_STUDKURSS k ON k.ISN = a.ISSTUDKURSS JOIN N_SEMESTRI m ON m.ISN = a.ISSEMESTRIS WHERE ") + students +
            QStringLiteral(" AND (a.MAC_GADS = :G OR a.TERM_MAC_GADS = :G) AND COALESCE(a.VEIDS, 0) <> 3"));
        q.bind(QStringLiteral("G"), studyYear);
        q.exec();
        while (q.next()) {
            RatingRow r;
            // Values are read by position, so the SELECT list and the indexes 0 to 13 must be
            // changed together.
            r.programme = q.value(0).toInt();
            r.courseYear = q.value(1).toInt();
            r.student = q.value(2).toInt();
            const auto info = studentInfo.constFind(r.student);
            if (info == studentInfo.cend())
                continue; // a student who became active between the statements
            r.studentRank = info->rank;
            r.course = q.value(3).toInt();
            r.semesterNo = q.value(4).toInt();
            r.semesterEnd = q.value(5).toDate();
            r.date = q.value(6).toDate();
            r.mark = q.value(7).toInt();
            r.kind = q.value(8).toInt();
            r.credits = q.value(9).toDouble();
            r.excused = q.value(10).toString() == QLatin1String("T");
            r.courseCredits = q.value(11).toDouble();
            r.isn = q.value(12).toInt();
            if (!courseName.contains(r.course))
                courseName.insert(r.course, q.value(13).toString());
            rows << r;
        }
    }
    // a student's rows together, by semester, course and date (undated first)
    auto programmeOrder = [&](int programme) { return std::pair{programmeRank.value(programme, INT_MAX), programme}; };
    // The single pass further down depends on this order: it closes a student as soon as another
    // one appears, and it lets the last row of a course win. Since false sorts before true,
    // isValid puts undated rows first. Programmes go by plain key here, because the order of the
    // sheets is decided by the layout and not by these rows.
    std::sort(rows.begin(), rows.end(), [&](const RatingRow& a, const RatingRow& b) {
        return std::tuple{a.programme, a.courseYear, a.studentRank, a.semesterNo, a.course, a.date.isValid(), a.date, a.isn}
             < std::tuple{b.programme, b.courseYear, b.studentRank, b.semesterNo, b.course, b.date.isValid(), b.date, b.isn};
    });

    RatingBook book;
    // The layout: sheets per programme and year of study, their course columns.
    struct LayoutKey {
        int programme, courseYear, semesterNo, course;
    };
    QList<LayoutKey> layout;
    {
        // insert reports true only for a combination not met before, so thirty grades in one
        // course and semester yield one column.
        std::set<std::tuple<int, int, int, int>> seen;
        for (const RatingRow& r : std::as_const(rows))
            if (seen.insert({r.programme, r.courseYear, r.semesterNo, r.course}).second)
                layout << LayoutKey{r.programme, r.courseYear, r.semesterNo, r.course};
    }
    // Decides the order of sheets and columns alike. The semester number comes before the course,
    // which keeps a semester's columns side by side; the writer needs that to place one deadline
    // column after each semester. A programme or course without a rank gets INT_MAX and goes last,
    // with its key as the tie-break.
    std::sort(layout.begin(), layout.end(), [&](const LayoutKey& a, const LayoutKey& b) {
        return std::tuple{programmeOrder(a.programme), a.courseYear, a.semesterNo, courseRank.value(a.course, INT_MAX), a.course}
             < std::tuple{programmeOrder(b.programme), b.courseYear, b.semesterNo, courseRank.value(b.course, INT_MAX), b.course};
    });
    QHash<int, QString> shortNames;
    QHash<QString, int> shortNameOwner;
    QHash<QPair<int, int>, int> sheetOf;
    QHash<int, int> summaryOf;
    for (const LayoutKey& k : std::as_const(layout)) {
        // The first column of a programme fixes its short name and opens its summary, so summaries
        // follow the programme order.
        if (!shortNames.contains(k.programme)) {
            // two programmes of one short name would share sheets and mix their students
            QString shortName = programmeShort.value(k.programme);
            // With two programmes named IT, keys 4 and 9, the one first in the layout keeps IT
            // and, if that is 4, the other becomes IT_9.
            if (shortNameOwner.contains(shortName))
                shortName += QStringLiteral("_%1").arg(k.programme);
            shortNameOwner.insert(shortName, k.programme);
            shortNames.insert(k.programme, shortName);
            summaryOf.insert(k.programme, int(book.summaries.size()));
            book.summaries << RatingSummary{k.programme, shortName + QStringLiteral("_Kopā"), {}};
        }
        auto sheet = sheetOf.constFind({k.programme, k.courseYear});
        if (sheet == sheetOf.cend()) {
            // Sheets are linked to summaries and to this map by index, not by pointer, because the
            // lists still grow in this loop and may move their elements. The index is the size
            // before the sheet is appended. Year 2 of programme IT becomes sheet 2IT.
            sheet = sheetOf.insert({k.programme, k.courseYear}, int(book.sheets.size()));
            book.summaries[summaryOf.value(k.programme)].sheets << int(book.sheets.size());
            book.sheets << RatingSheet{k.programme, k.courseYear, QString::number(k.courseYear) + shortNames.value(k.programme), {}, {}};
        }
        book.sheets[*sheet].columns << RatingColumn{k.course, courseName.value(k.course), k.semesterNo};
    }
    QHash<QPair<int, int>, QHash<QPair<int, int>, int>> columnOf; // sheet → (course, semester) → column
    for (const RatingSheet& sh : std::as_const(book.sheets))
        for (int c = 0; c < sh.columns.size(); ++c)
            columnOf[{sh.programme, sh.courseYear}].insert({sh.columns[c].course, sh.columns[c].semesterNo}, c);

    // The grade rows, one pass: a student's rows come together, by semester.
    RatingSheet* sheet = nullptr;
    // The pointers to the sheet and its columns hold because neither book.sheets nor columnOf
    // grows during the pass. The students list does grow, so st is taken anew after each append.
    const QHash<QPair<int, int>, int>* columns = nullptr;
    RatingStudent* st = nullptr;
    // the final row of each course of the student, for the sums
    QHash<int, std::pair<int, double>> courseCredits; // column → (mark, course credits)
    // Works out the averages and the overall flag of the current student. It has to run before st
    // moves on and once more after the last row, or that last student would stay without averages.
    // With no current student it does nothing, which covers the first row and a year without
    // grades.
    auto finishStudent = [&] {
        if (!st)
            return;
        // a sheet weighs by the grade rows' credits, the summary by the courses' own
        kv::core::GradeAverage sheetAverage(kv::core::AverageRule::Rating), summaryAverage(kv::core::AverageRule::Rating);
        for (const auto& cell : std::as_const(st->cells))
            if (cell)
                sheetAverage.add(cell->mark, cell->kind, cell->credits);
        st->average = sheetAverage.value();
        // Only the mark and the course's credits were kept, so every entry goes in with kind 0.
        for (const auto& [mark, credit] : std::as_const(courseCredits))
            summaryAverage.add(mark, 0, credit);
        st->summaryAverage = summaryAverage.value();
        for (const auto& [semesterNo, inTime] : std::as_const(st->semesterInTime))
            st->allInTime = st->allInTime && inTime;
        courseCredits.clear();
    };
    for (const RatingRow& r : std::as_const(rows)) {
        if (!sheet || sheet->programme != r.programme || sheet->courseYear != r.courseYear) {
            finishStudent();
            // Makes the finishStudent call for the new student do nothing. A second run for the
            // same student would find courseCredits already cleared and replace the summary
            // average with an empty sum.
            st = nullptr;
            sheet = &book.sheets[sheetOf.value({r.programme, r.courseYear})];
            columns = &columnOf[{r.programme, r.courseYear}];
        }
        if (!st || st->student != r.student) {
            finishStudent();
            const StudentInfo& info = *studentInfo.constFind(r.student);
            RatingStudent next;
            next.student = r.student;
            next.name = info.name;
            next.card = info.card;
            next.group = info.group;
            next.cells.resize(sheet->columns.size());
            sheet->students << next;
            st = &sheet->students.last();
        }
        const int column = columns->value({r.course, r.semesterNo}, -1);
        if (column < 0)
            continue;
        // The rows come by semester number, so comparing with the last entry is enough to know
        // that a new semester begins.
        if (st->semesterInTime.isEmpty() || st->semesterInTime.last().first != r.semesterNo)
            st->semesterInTime << std::pair<int, bool>{r.semesterNo, true};
        st->cells[column] = RatingCell{r.mark, r.credits, r.kind};
        // insert replaces the value of an existing column, so the summary keeps the final row just
        // as the cell does. The in-time flags work differently: a late row leaves its mark on them
        // even when a following row takes over the cell.
        courseCredits.insert(column, {r.mark, r.courseCredits});
        const bool inTime = GradeInTime(r.date, r.semesterEnd);
        // An excused late row spares the semester flag but still clears summaryInTime. Graded on 5
        // February with a semester end of 31 January and IRTERMINA "T", it does not make the
        // semester late on the sheet, yet the summary says Nē.
        if (!inTime && !r.excused)
            st->semesterInTime.last().second = false;
        if (!inTime)
            st->summaryInTime = false;
    }
    finishStudent();
    return book;
}

QString WriteRatingWorkbook(const RatingBook& book, const QString& fileName)
{
    TExcelExport xls(fileName);
    if (xls.CannotWrite())
        return xls.ErrorText();
    Failures f;
    // Cutting to 45 characters can make two long names equal; the course key and semester number
    // after the name keep the headings apart. Course 12 named Fizika in semester 3 gives
    // Fizika12_3.
    auto markColumn = [](const RatingColumn& c) {
        return QStringLiteral("%1%2_%3").arg(c.name.left(45)).arg(c.course).arg(c.semesterNo);
    };
    auto creditColumn = [](const RatingColumn& c) { return QStringLiteral("KP_%1_%2").arg(c.course).arg(c.semesterNo); };
    auto semesterColumn = [](const QString& g, int semesterNo) { return QStringLiteral("Termiņš_%1_%2").arg(g).arg(semesterNo); };
    auto nameColumns = [](const QString& g) {
        return QStringList{QStringLiteral("VĀRDS_UZVĀRDS_") + g, QStringLiteral("APLIECĪBAS_NR._") + g, QStringLiteral("GRUPA_") + g};
    };

    // layout: every column first, so a refused one stops the workbook plainly
    for (const RatingSheet& sh : book.sheets) {
        xls.SetSheet(sh.name);
        for (const QString& c : nameColumns(sh.name))
            f.note(xls.AddColumn(c, TExcelExport::ftString), xls);
        for (int c = 0; c < sh.columns.size(); ++c) {
            f.note(xls.AddColumn(markColumn(sh.columns[c]), TExcelExport::ftInteger), xls);
            f.note(xls.AddColumn(creditColumn(sh.columns[c]), TExcelExport::ftInteger), xls);
            // True at the last course of a semester: with semester numbers 1, 1, 2 the deadline
            // columns follow the second and the third course. The size test comes first and keeps
            // the look at c + 1 inside the list.
            if (c + 1 == sh.columns.size() || sh.columns[c + 1].semesterNo != sh.columns[c].semesterNo)
                f.note(xls.AddColumn(semesterColumn(sh.name, sh.columns[c].semesterNo), TExcelExport::ftString), xls);
        }
        f.note(xls.AddColumn(QStringLiteral("Vidējā_atzīme_") + sh.name, TExcelExport::ftString), xls);
        f.note(xls.AddColumn(QStringLiteral("KOPĀ_Termiņš_") + sh.name, TExcelExport::ftString), xls);
    }
    for (const RatingSummary& sum : book.summaries) {
        xls.SetSheet(sum.name);
        for (const QString& c : nameColumns(sum.name) + QStringList{QStringLiteral("VIDĒJĀ_ATZĪME_") + sum.name,
                                                                     QStringLiteral("KOPĀ_Termiņš_") + sum.name})
            f.note(xls.AddColumn(c, TExcelExport::ftString), xls);
    }
    if (!f.first.isEmpty())
        return f.finish(xls);

    // Sets values on the sheet selected at the time, so SetSheet has to come first with the same
    // name as g.
    auto setNames = [&](const QString& g, const RatingStudent& s) {
        const QStringList names = nameColumns(g);
        xls.SetValue(names[0], s.name);
        xls.SetValue(names[1], s.card);
        xls.SetValue(names[2], s.group);
    };
    for (const RatingSheet& sh : book.sheets) {
        xls.SetSheet(sh.name);
        for (const RatingStudent& s : sh.students) {
            setNames(sh.name, s);
            for (int c = 0; c < sh.columns.size(); ++c) {
                const auto& cell = s.cells[c];
                // A mark of 0 is left blank, unlike in the results workbook, which writes it.
                if (cell && cell->mark > 0)
                    xls.SetValue(markColumn(sh.columns[c]), QString::number(cell->mark));
                // the credits the average weighed with: whole numbers
                if (const double credits = cell ? kv::core::WholeCredits(cell->credits) : 0; credits > 0)
                    xls.SetValue(creditColumn(sh.columns[c]), QString::number(credits, 'f', 0));
            }
            // Covers only the semesters in which the student has a grade row; the deadline columns
            // of the sheet's other semesters are given no value.
            for (const auto& [semesterNo, inTime] : s.semesterInTime)
                xls.SetValue(semesterColumn(sh.name, semesterNo), yesNo(inTime));
            if (s.average)
                xls.SetValue(QStringLiteral("Vidējā_atzīme_") + sh.name, RatingAverageText(*s.average));
            xls.SetValue(QStringLiteral("KOPĀ_Termiņš_") + sh.name, yesNo(s.allInTime));
            f.note(xls.WriteRow(), xls);
        }
    }
    for (const RatingSummary& sum : book.summaries) {
        // Pointers avoid copying the students and stay valid because the book is not changed here.
        QList<const RatingStudent*> students;
        for (int at : sum.sheets)
            for (const RatingStudent& s : book.sheets[at].students)
                students << &s;
        // Students arrive sheet by sheet, already in name order within each group. The stable sort
        // keeps that order, so a group found in two years of study lists the lower year first,
        // each year by name.
        std::stable_sort(students.begin(), students.end(),
                         [](const RatingStudent* a, const RatingStudent* b) { return a->group < b->group; });
        xls.SetSheet(sum.name);
        for (const RatingStudent* s : students) {
            setNames(sum.name, *s);
            if (s->summaryAverage)
                xls.SetValue(QStringLiteral("VIDĒJĀ_ATZĪME_") + sum.name, RatingAverageText(*s->summaryAverage));
            xls.SetValue(QStringLiteral("KOPĀ_Termiņš_") + sum.name, yesNo(s->summaryInTime));
            f.note(xls.WriteRow(), xls);
        }
    }
    return f.finish(xls);
}

} // namespace kv::teaching
