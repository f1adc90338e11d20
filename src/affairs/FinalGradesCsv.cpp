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
#include <QStringList>

namespace kv::affairs {

namespace {

// Dates compare as dates; a missing date is earlier than every real one.
bool earlier(const CourseGrade& a, const CourseGrade& b)
{
    const QDate da = a.date.toDate();
    const QDate db = b.date.toDate();
    if (da != db)
        return !da.isValid() || (db.isValid() && da < db);
    return a.isn < b.isn;
}

} // namespace

std::optional<CourseGrade> FinalCourseGrade(const QList<CourseGrade>& rows)
{
    const auto latest = [&rows](auto accept) {
        std::optional<CourseGrade> best;
        for (const CourseGrade& g : rows)
            if (accept(g) && (!best || earlier(*best, g)))
                best = g;
        return best;
    };
    if (auto marked = latest([](const CourseGrade& g) { return g.forDiploma; }))
        return marked;
    if (auto graded = latest([](const CourseGrade& g) { return IsMarkedKind(g.kind); }))
        return graded;
    return latest([](const CourseGrade&) { return true; });
}

QByteArray FinalGradesCsv(kv::db::Transaction& tr, const QList<int>& studentKeys, QChar decimalPoint)
{
    const kv::core::KeySet chosen(tr, studentKeys);

    // the course codes of the chosen students' grades, with each code's own
    // credit points and name (its first course row)
    const kv::db::RowSet codes = kv::db::Query::select(tr, QStringLiteral(
        "SELECT N_STUDKURSS.KODS, "
        "(SELECT FIRST 1 K.KREDITPUNKTI FROM N_STUDKURSS K WHERE K.KODS = N_STUDKURSS.KODS ORDER BY K.ISN), "
        "(SELECT FIRST 1 K.GNOS FROM N_STUDKURSS K WHERE K.KODS = N_STUDKURSS.KODS ORDER BY K.ISN) "
        "FROM O_ATZIMES %1 JOIN N_STUDKURSS ON N_STUDKURSS.ISN = O_ATZIMES.ISSTUDKURSS "
        "WHERE (N_STUDKURSS.NAVUZDIPLOMA IS NULL OR N_STUDKURSS.NAVUZDIPLOMA = 'F') "
        "GROUP BY N_STUDKURSS.KODS ORDER BY 1").arg(chosen.join(QStringLiteral("O_ATZIMES.ISSTUDENTS"))));

    // every counted grade of those students, students in list order
    const kv::db::RowSet grades = kv::db::Query::select(tr, QStringLiteral(
        "SELECT N_STUDENTS.ISN, N_STUDENTS.UZVARDS, N_STUDENTS.VARDS, N_STUDENTS.PERS_KODS, N_STUDKURSS.KODS, "
        "O_ATZIMES.ISN, O_ATZIMES.ATZIME, O_ATZIMES.VEIDS, O_ATZIMES.KREDITPUNKTI, O_ATZIMES.ATZ_UZ_DIPLOMA, "
        "O_ATZIMES.DATUMS "
        "FROM O_ATZIMES %1 JOIN N_STUDENTS ON N_STUDENTS.ISN = O_ATZIMES.ISSTUDENTS "
        "JOIN N_STUDKURSS ON N_STUDKURSS.ISN = O_ATZIMES.ISSTUDKURSS "
        "LEFT JOIN N_STUDPROGR ON N_STUDPROGR.ISN = N_STUDENTS.ISSTUDPROGR "
        "WHERE (N_STUDKURSS.NAVUZDIPLOMA IS NULL OR N_STUDKURSS.NAVUZDIPLOMA = 'F') "
        "ORDER BY N_STUDPROGR.GNOS, N_STUDENTS.GRUPA, N_STUDENTS.KURSS, N_STUDENTS.UZVARDS, N_STUDENTS.VARDS, "
        "N_STUDENTS.ISN, N_STUDKURSS.KODS, O_ATZIMES.ISN").arg(chosen.join(QStringLiteral("O_ATZIMES.ISSTUDENTS"))));

    const QString end = QStringLiteral("\r\n");
    QString out = QStringLiteral("Galīgās atzīmes studiju kursos;") + end
        + QStringLiteral("(Studiju kursa nosaukums un KP skaits studiju plānā);") + end;
    QString points = QStringLiteral(";;");
    QString names = QStringLiteral("Studējošā uzvārds, vārds;Personas kods;");
    QStringList columns;
    for (const QVariantList& c : codes.rows) {
        columns << c.value(0).toString();
        points += kv::core::FixedText(c.value(1).toDouble(), 1, decimalPoint) + QStringLiteral(" KP;");
        names += kv::core::CsvQuoted(c.value(2).toString()) + u';';
    }
    out += points + end + names + QStringLiteral("Vid.svērtā atzīme;") + end;

    int i = 0;
    while (i < grades.size()) {
        const QVariantList& first = grades.rows[i];
        const int student = first.value(0).toInt();
        QHash<QString, QList<CourseGrade>> byCode;
        for (; i < grades.size() && grades.rows[i].value(0).toInt() == student; ++i) {
            const QVariantList& g = grades.rows[i];
            byCode[g.value(4).toString()] << CourseGrade{g.value(5).toInt(), g.value(6).toInt(), g.value(7).toInt(),
                                                         g.value(8).toDouble(),
                                                         g.value(9).toString().trimmed() == QLatin1String("T"),
                                                         g.value(10)};
        }
        QString line = kv::core::CsvQuoted(first.value(1).toString() + u' ' + first.value(2).toString()) + u';'
            + kv::core::CsvQuoted(first.value(3).toString()) + u';';
        kv::core::GradeAverage average(kv::core::AverageRule::FinalGrades);
        for (const QString& code : columns) {
            const std::optional<CourseGrade> f = FinalCourseGrade(byCode.value(code));
            if (f) {
                average.add(f->grade, f->kind, f->credits);
                if (IsMarkedKind(f->kind)) {
                    line += QString::number(f->grade);
                } else {
                    line += f->grade != 0 ? QStringLiteral("i") : QStringLiteral("n");
                }
            }
            line += u';';
        }
        if (const std::optional<double> mean = average.value())
            line += kv::core::FixedText(*mean, 2, decimalPoint);
        out += line + u';' + end;
    }
    return kv::cp1257::encode(out);
}

} // namespace kv::affairs
