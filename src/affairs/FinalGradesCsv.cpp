/*
 * Builds the grade file in memory: a grid with a row per student and a column per graded course
 * code. The grades are read once and grouped by student and code, the columns are then fixed from
 * the course table, and last the students are read in print order and each one's groups are
 * reduced to a final grade. The headings and the student rows walk the same column list, which is
 * what keeps the cells aligned. The text is encoded to the code page only at the end.
 */
#include "affairs/FinalGradesCsv.h"

#include "affairs/StudentDocuments.h"
#include "core/Amounts.h"
#include "core/Csv.h"
#include "core/GradeAverages.h"
#include "core/MyProcKeys.h"
#include "platform/codepage/Cp1257.h"
#include "platform/db/Query.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>

namespace kv::affairs {

namespace {

// Dates compare as dates; a missing date is earlier than every real one.
bool earlier(const CourseGrade& a, const CourseGrade& b)
{
    // Two missing dates compare equal and fall through to the key, so rows with different keys
    // always have a definite order: no date with key 9 comes before any real date with key 3, and
    // on one day key 3 comes before key 9.
    const QDate da = a.date.toDate();
    const QDate db = b.date.toDate();
    if (da != db)
        return !da.isValid() || (db.isValid() && da < db);
    return a.isn < b.isn;
}

} // namespace

std::optional<CourseGrade> FinalCourseGrade(const QList<CourseGrade>& rows)
{
    // Keeps the latest accepted row in a single pass, whatever order the rows come in. It gives
    // nullopt when nothing is accepted, which lets the next, weaker rule take its turn.
    const auto latest = [&rows](auto accept) {
        std::optional<CourseGrade> best;
        for (const CourseGrade& g : rows)
            if (accept(g) && (!best || earlier(*best, g)))
                best = g;
        return best;
    };
    // The rules are tried in order of rank, so rank beats date: a diploma-marked 8 from January
    // wins over an unmarked exam 9 from June, and a graded row wins over a later ungraded one.
    if (auto marked = latest([](const CourseGrade& g) { return g.forDiploma; }))
        return marked;
    if (auto graded = latest([](const CourseGrade& g) { return IsMarkedKind(g.kind); }))
        return graded;
    return latest([](const CourseGrade&) { return true; });
}

QByteArray FinalGradesCsv(kv::db::Transaction& tr, const QList<int>& studentKeys, QChar decimalPoint)
{
    // One key set serves both the grades query and the students query, so both are limited to the
    // same students.
    const kv::core::KeySet chosen(tr, studentKeys);

    // Every counted grade of those students as the table gives them: sorting
    // a whole college's grades by the students' wide keys took most of the
    // time. They are put together per student and course code here.
    const kv::db::RowSet grades = kv::db::Query::select(tr, QStringLiteral(
        "SELECT O_ATZIMES.ISSTUDENTS, N_STUDKURSS.KODS, O_ATZIMES.ISN, O_ATZIMES.ATZIME, O_ATZIMES.VEIDS, "
        "O_ATZIMES.KREDITPUNKTI, O_ATZIMES.ATZ_UZ_DIPLOMA, O_ATZIMES.DATUMS "
        "FROM O_ATZIMES %1 JOIN N_STUDKURSS ON N_STUDKURSS.ISN = O_ATZIMES.ISSTUDKURSS "
        "WHERE (N_STUDKURSS.NAVUZDIPLOMA IS NULL OR N_STUDKURSS.NAVUZDIPLOMA = 'F')")
            .arg(chosen.join(QStringLiteral("O_ATZIMES.ISSTUDENTS"))));
    QHash<int, QHash<QString, QList<CourseGrade>>> byStudent;
    QSet<QString> graded;
    bool nullCode = false;
    for (const QVariantList& g : grades.rows) {
        const QString code = g.value(1).toString();
        // A null code turns into the same empty text as an empty code and shares its group. It is
        // noted separately because the course query below leaves null codes out, so their column
        // has to be added by hand.
        nullCode = nullCode || g.value(1).isNull();
        graded.insert(code);
        // The values follow the field order of CourseGrade, so the select list and the struct have
        // to change together. The diploma mark is trimmed, so a padded "T" still counts; null or
        // anything else means not marked.
        byStudent[g.value(0).toInt()][code] << CourseGrade{g.value(2).toInt(), g.value(3).toInt(), g.value(4).toInt(),
                                                            g.value(5).toDouble(),
                                                            g.value(6).toString().trimmed() == QLatin1String("T"),
                                                            g.value(7)};
    }

    // The columns: the codes graded, in the database's order of codes (an
    // empty code first), each with the credit points and name of its first
    // course row.
    struct Column {
        QString code;
        QVariant credits;
        QString name;
    };
    QList<Column> columns;
    if (nullCode)
        columns << Column{QString(), QVariant(), QString()};
    const kv::db::RowSet courses = kv::db::Query::select(tr, QStringLiteral(
        "SELECT KODS, KREDITPUNKTI, GNOS FROM N_STUDKURSS WHERE KODS IS NOT NULL ORDER BY KODS, ISN"));
    QSet<QString> placed;
    for (const QVariantList& c : courses.rows) {
        const QString code = c.value(0).toString();
        // The rows come by code and then by key, so the first row met for a code, the one with the
        // lowest key, supplies its credit points and name. Codes without a grade among the chosen
        // students get no column.
        if (graded.contains(code) && !placed.contains(code)) {
            placed.insert(code);
            columns << Column{code, c.value(1), c.value(2).toString()};
        }
    }
    // Filled from the back so that the first of two columns with the same code wins. That happens
    // when a null and an empty code were both graded: their shared grades then go to column 0.
    QHash<QString, int> columnOf;
    for (int i = int(columns.size()) - 1; i >= 0; --i)
        columnOf.insert(columns[i].code, i);

    const QString end = QStringLiteral("\r\n");
    QString out = QStringLiteral("Galīgās atzīmes studiju kursos;") + end
        + QStringLiteral("(Studiju kursa nosaukums un KP skaits studiju plānā);") + end;
    // Two empty cells stand above the surname and personal code columns, so that the credit points
    // line up with the course names below them.
    QString points = QStringLiteral(";;");
    QString names = QStringLiteral("Studējošā uzvārds, vārds;Personas kods;");
    for (const Column& c : columns) {
        points += kv::core::FixedText(c.credits.toDouble(), 1, decimalPoint) + QStringLiteral(" KP;");
        names += kv::core::CsvQuoted(c.name) + u';';
    }
    out += points + end + names + QStringLiteral("Vid.svērtā atzīme;") + end;

    // the students with grades, in the order of programme, group, course and name
    const kv::db::RowSet students = kv::db::Query::select(tr, QStringLiteral(
        "SELECT N_STUDENTS.ISN, N_STUDENTS.UZVARDS, N_STUDENTS.VARDS, N_STUDENTS.PERS_KODS FROM N_STUDENTS %1 "
        "LEFT JOIN N_STUDPROGR ON N_STUDPROGR.ISN = N_STUDENTS.ISSTUDPROGR "
        "ORDER BY N_STUDPROGR.GNOS, N_STUDENTS.GRUPA, N_STUDENTS.KURSS, N_STUDENTS.UZVARDS, N_STUDENTS.VARDS, "
        "N_STUDENTS.ISN").arg(chosen.join(QStringLiteral("N_STUDENTS.ISN"))));
    for (const QVariantList& s : students.rows) {
        const auto own = byStudent.constFind(s.value(0).toInt());
        // A chosen student without a counted grade gets no row at all, not an empty one.
        if (own == byStudent.cend())
            continue;
        // the student's final grades by column, in the order of the columns
        QList<std::pair<int, CourseGrade>> finals;
        for (auto it = own->cbegin(); it != own->cend(); ++it)
            if (const std::optional<CourseGrade> f = FinalCourseGrade(it.value()))
                finals.append({columnOf.value(it.key()), *f});
        // The hash gives the codes in no fixed order, while the loop below moves through the
        // columns once and needs them ascending.
        std::sort(finals.begin(), finals.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        QString line = kv::core::CsvQuoted(s.value(1).toString() + u' ' + s.value(2).toString()) + u';'
            + kv::core::CsvQuoted(s.value(3).toString()) + u';';
        kv::core::GradeAverage average(kv::core::AverageRule::FinalGrades);
        qsizetype next = 0;
        // Columns and final grades advance side by side, and each column ends with a semicolon
        // whether or not it was filled. With five columns, a mark of 8 in column 0 and a pass in
        // column 3, the cells read "8;;;i;;".
        for (int column = 0; column < columns.size(); ++column) {
            for (; next < finals.size() && finals[next].first == column; ++next) {
                const CourseGrade& f = finals[next].second;
                average.add(f.grade, f.kind, f.credits);
                // Only the marked kinds show their number. For the others any grade but 0 prints
                // as "i" and 0 as "n"; the average is given the grade and its kind in both cases.
                if (IsMarkedKind(f.kind))
                    line += QString::number(f.grade);
                else
                    line += f.grade != 0 ? QStringLiteral("i") : QStringLiteral("n");
            }
            line += u';';
        }
        // Without an average the cell stays empty, but its closing semicolon is still written, so
        // all student rows have the same number of cells.
        if (const std::optional<double> mean = average.value())
            line += kv::core::FixedText(*mean, 2, decimalPoint);
        out += line + u';' + end;
    }
    return kv::cp1257::encode(out);
}

} // namespace kv::affairs
