#include "teaching/GradeWorkbooks.h"

#include "core/GradeAverages.h"

#include "documents/Numbers.h"
#include "documents/TExcelExport.h"
#include "platform/db/Query.h"
#include "teaching/GradeSheets.h"

#include <QHash>
#include <QLocale>
#include <cmath>

namespace kv::teaching {

using kv::db::Query;
using kv::db::RowSet;
using kv::documents::TExcelExport;

namespace {

QString yesNo(bool yes)
{
    return yes ? QStringLiteral("Jā") : QStringLiteral("Nē");
}

QChar decimalPoint()
{
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QLatin1Char('.') : point.at(0);
}

// Collects the first failure of a workbook and keeps writing the rest.
struct Failures {
    QString first;
    void note(bool ok, const TExcelExport& xls)
    {
        if (!ok && first.isEmpty())
            first = xls.ErrorText().isEmpty() ? QStringLiteral("Neizdevās ievietot rindu.") : xls.ErrorText();
    }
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
    QVariantMap p = ps;
    p.insert(QStringLiteral("G"), q.studyYear);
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
    QHash<QPair<int, int>, int> columnOf;
    for (int i = 0; i < courses.size(); ++i) {
        ResultsCourse c{courses.value(i, QStringLiteral("ISSTUDKURSS")).toInt(), courses.value(i, QStringLiteral("GNOS")).toString(),
                        courses.value(i, QStringLiteral("SEMESTRIS")).toInt()};
        if (t.split < 0 && i > 0 && c.semesterNo != t.courses.first().semesterNo)
            t.split = i - 1;
        columnOf.insert({c.course, c.semesterNo}, int(t.courses.size()));
        t.courses << c;
    }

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
        if (st == studentAt.cend() || col == columnOf.cend())
            continue;
        ResultsCell& c = t.students[*st].cells[*col];
        c.graded = true;
        c.mark = grades.value(i, QStringLiteral("ATZIME")).toInt();
        c.kind = grades.value(i, QStringLiteral("VEIDS")).toInt();
        c.credits = grades.value(i, QStringLiteral("KREDITPUNKTI")).toDouble();
        c.inTime = GradeInTime(grades.value(i, QStringLiteral("DATUMS")).toDate(), grades.value(i, QStringLiteral("DATUMS_LIDZ")).toDate());
    }

    for (ResultsStudent& s : t.students) {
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
        if (i == t.split)
            f.note(xls.AddColumn(first, TExcelExport::ftString), xls);
    }
    f.note(xls.AddColumn(rest, TExcelExport::ftString), xls);
    f.note(xls.AddColumn(average, TExcelExport::ftFloat), xls);
    f.note(xls.AddColumn(allInTime, TExcelExport::ftString), xls);
    // a column refused (too many over the workbook) is said plainly, not left out
    if (!f.first.isEmpty())
        return f.finish(xls);

    const QChar point = decimalPoint();
    for (const ResultsStudent& s : t.students) {
        const QString averageText = s.average > 0 ? kv::documents::GeneralNumber(s.average, QLatin1Char('.')) : QStringLiteral("0");
        const QString total = yesNo(s.firstInTime && s.restInTime);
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
            if (!c.graded)
                continue;
            xls.SetValue(markColumn(t.courses[i]), QString::number(c.mark));
            xls.SetValue(creditColumn(t.courses[i]), kv::documents::GeneralNumber(c.credits, point));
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
    const double rounded = std::round(average * 100.0) / 100.0;
    return kv::documents::FixedNumber(rounded, 2, decimalPoint());
}

RatingBook Rating(kv::db::Transaction& tr, const QString& studyYear)
{
    const QVariantMap p{{QStringLiteral("G"), studyYear}};
    const QString ratingRows = QStringLiteral(
        " FROM O_ATZIMES a JOIN N_STUDENTS s ON s.ISN = a.ISSTUDENTS JOIN N_STUDPROGR p ON p.ISN = s.ISSTUDPROGR "
        "JOIN N_STUDKURSS k ON k.ISN = a.ISSTUDKURSS JOIN N_SEMESTRI m ON m.ISN = a.ISSEMESTRIS WHERE ") + ActiveStudentSql() +
        QStringLiteral(" AND COALESCE(s.STUDIJU_VEIDS, 0) = 0 AND COALESCE(s.STUDIJU_FORMA, 0) = 0 "
                       "AND (a.MAC_GADS = :G OR a.TERM_MAC_GADS = :G) AND COALESCE(a.VEIDS, 0) <> 3");
    RatingBook book;

    // The layout: sheets per programme and year of study, their course columns.
    const RowSet layout = Query::select(tr,
        QStringLiteral("SELECT x.* FROM (SELECT DISTINCT p.INOS, s.ISSTUDPROGR, s.KURSS, COALESCE(m.SEMESTRIS, 0) AS SEMESTRIS, "
                       "k.GNOS, a.ISSTUDKURSS") + ratingRows +
        QStringLiteral(") x ORDER BY x.INOS COLLATE WIN1257_LV, x.ISSTUDPROGR, x.KURSS, x.SEMESTRIS, x.GNOS COLLATE WIN1257_LV, "
                       "x.ISSTUDKURSS"), p);
    QHash<int, QString> shortNames;
    QHash<QString, int> shortNameOwner;
    QHash<QPair<int, int>, int> sheetOf;
    QHash<int, int> summaryOf;
    for (int i = 0; i < layout.size(); ++i) {
        const int programme = layout.value(i, QStringLiteral("ISSTUDPROGR")).toInt();
        const int year = layout.value(i, QStringLiteral("KURSS")).toInt();
        if (!shortNames.contains(programme)) {
            // two programmes of one short name would share sheets and mix their students
            QString shortName = layout.value(i, QStringLiteral("INOS")).toString().trimmed();
            if (shortNameOwner.contains(shortName))
                shortName += QStringLiteral("_%1").arg(programme);
            shortNameOwner.insert(shortName, programme);
            shortNames.insert(programme, shortName);
            summaryOf.insert(programme, int(book.summaries.size()));
            book.summaries << RatingSummary{programme, shortName + QStringLiteral("_Kopā"), {}};
        }
        auto sheet = sheetOf.constFind({programme, year});
        if (sheet == sheetOf.cend()) {
            sheet = sheetOf.insert({programme, year}, int(book.sheets.size()));
            book.summaries[summaryOf.value(programme)].sheets << int(book.sheets.size());
            book.sheets << RatingSheet{programme, year, QString::number(year) + shortNames.value(programme), {}, {}};
        }
        book.sheets[*sheet].columns << RatingColumn{layout.value(i, QStringLiteral("ISSTUDKURSS")).toInt(),
                                                    layout.value(i, QStringLiteral("GNOS")).toString(),
                                                    layout.value(i, QStringLiteral("SEMESTRIS")).toInt()};
    }
    QHash<QPair<int, int>, QHash<QPair<int, int>, int>> columnOf; // sheet → (course, semester) → column
    for (int s = 0; s < book.sheets.size(); ++s) {
        const RatingSheet& sh = book.sheets[s];
        for (int c = 0; c < sh.columns.size(); ++c)
            columnOf[{sh.programme, sh.courseYear}].insert({sh.columns[c].course, sh.columns[c].semesterNo}, c);
    }

    // The grade rows, one pass: a student's rows come together, by semester.
    const RowSet rows = Query::select(tr,
        QStringLiteral("SELECT s.ISSTUDPROGR, s.KURSS, s.ISN AS STUDENT, s.VARDS, s.UZVARDS, s.STUDAPL_NR, s.GRUPA, "
                       "a.ISSTUDKURSS, COALESCE(m.SEMESTRIS, 0) AS SEMESTRIS, m.DATUMS_LIDZ, a.DATUMS, a.ATZIME, "
                       "a.KREDITPUNKTI, a.IRTERMINA, k.KREDITPUNKTI AS COURSE_KP, a.VEIDS") + ratingRows +
        QStringLiteral(" ORDER BY s.ISSTUDPROGR, s.KURSS, s.GRUPA, s.UZVARDS COLLATE WIN1257_LV, s.VARDS COLLATE WIN1257_LV, "
                       "s.ISN, 9, a.ISSTUDKURSS, a.DATUMS NULLS FIRST, a.ISN"), p);
    RatingSheet* sheet = nullptr;
    const QHash<QPair<int, int>, int>* columns = nullptr;
    RatingStudent* st = nullptr;
    // the final row of each course of the student, for the sums
    QHash<int, std::pair<int, double>> courseCredits; // column → (mark, course credits)
    auto finishStudent = [&] {
        if (!st)
            return;
        // a sheet weighs by the grade rows' credits, the summary by the courses' own
        kv::core::GradeAverage sheetAverage(kv::core::AverageRule::Rating), summaryAverage(kv::core::AverageRule::Rating);
        for (const auto& cell : std::as_const(st->cells))
            if (cell)
                sheetAverage.add(cell->mark, cell->kind, cell->credits);
        st->average = sheetAverage.value();
        for (const auto& [mark, credit] : std::as_const(courseCredits))
            summaryAverage.add(mark, 0, credit);
        st->summaryAverage = summaryAverage.value();
        for (const auto& [semesterNo, inTime] : std::as_const(st->semesterInTime))
            st->allInTime = st->allInTime && inTime;
        courseCredits.clear();
    };
    for (int i = 0; i < rows.size(); ++i) {
        const int programme = rows.value(i, QStringLiteral("ISSTUDPROGR")).toInt();
        const int year = rows.value(i, QStringLiteral("KURSS")).toInt();
        const int student = rows.value(i, QStringLiteral("STUDENT")).toInt();
        if (!sheet || sheet->programme != programme || sheet->courseYear != year) {
            finishStudent();
            st = nullptr;
            const int at = sheetOf.value({programme, year}, -1);
            if (at < 0)
                continue; // a row written between the two statements
            sheet = &book.sheets[at];
            columns = &columnOf[{programme, year}];
        }
        if (!st || st->student != student) {
            finishStudent();
            RatingStudent next;
            next.student = student;
            next.name = rows.value(i, QStringLiteral("UZVARDS")).toString() + u' ' + rows.value(i, QStringLiteral("VARDS")).toString();
            next.card = rows.value(i, QStringLiteral("STUDAPL_NR")).toString();
            next.group = rows.value(i, QStringLiteral("GRUPA")).toString();
            next.cells.resize(sheet->columns.size());
            sheet->students << next;
            st = &sheet->students.last();
        }
        const int semesterNo = rows.value(i, QStringLiteral("SEMESTRIS")).toInt();
        const int column = columns->value({rows.value(i, QStringLiteral("ISSTUDKURSS")).toInt(), semesterNo}, -1);
        if (column < 0)
            continue;
        if (st->semesterInTime.isEmpty() || st->semesterInTime.last().first != semesterNo)
            st->semesterInTime << std::pair<int, bool>{semesterNo, true};
        const int mark = rows.value(i, QStringLiteral("ATZIME")).toInt();
        st->cells[column] = RatingCell{mark, rows.value(i, QStringLiteral("KREDITPUNKTI")).toDouble(),
                                       rows.value(i, QStringLiteral("VEIDS")).toInt()};
        courseCredits.insert(column, {mark, rows.value(i, QStringLiteral("COURSE_KP")).toDouble()});
        const bool inTime = GradeInTime(rows.value(i, QStringLiteral("DATUMS")).toDate(),
                                        rows.value(i, QStringLiteral("DATUMS_LIDZ")).toDate());
        const bool excused = rows.value(i, QStringLiteral("IRTERMINA")).toString() == QLatin1String("T");
        if (!inTime && !excused)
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
                if (cell && cell->mark > 0)
                    xls.SetValue(markColumn(sh.columns[c]), QString::number(cell->mark));
                if (cell && cell->credits > 0)
                    xls.SetValue(creditColumn(sh.columns[c]), kv::documents::GeneralNumber(cell->credits, QLatin1Char('.')));
            }
            for (const auto& [semesterNo, inTime] : s.semesterInTime)
                xls.SetValue(semesterColumn(sh.name, semesterNo), yesNo(inTime));
            if (s.average)
                xls.SetValue(QStringLiteral("Vidējā_atzīme_") + sh.name, RatingAverageText(*s.average));
            xls.SetValue(QStringLiteral("KOPĀ_Termiņš_") + sh.name, yesNo(s.allInTime));
            f.note(xls.WriteRow(), xls);
        }
    }
    for (const RatingSummary& sum : book.summaries) {
        QList<const RatingStudent*> students;
        for (int at : sum.sheets)
            for (const RatingStudent& s : book.sheets[at].students)
                students << &s;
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
