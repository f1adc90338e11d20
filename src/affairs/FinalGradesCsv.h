#pragma once

// "Gala atzīmes studiju kursos": the final grade of each chosen student in
// each study course code, with the course's credit points and name in two
// heading lines and each student's credit-weighted average, as a
// ";"-separated file in code page 1257 for a spreadsheet.

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace kv::db {
class Transaction;
}

namespace kv::affairs {

// One grade row of a course code, as the final-grade rule reads it.
struct CourseGrade {
    int isn = 0;
    int grade = 0;
    int kind = 0;
    double credits = 0;
    bool forDiploma = false;
    QVariant date;
};

// The final grade of a course code: the diploma-marked row, else the latest
// graded row (exam, test with mark, course paper), else the latest row;
// "latest" by date, then by key. nullopt for no rows.
std::optional<CourseGrade> FinalCourseGrade(const QList<CourseGrade>& rows);

inline constexpr char FinalGradesFileName[] = "GalaAtzimesStudijuKursos.csv";

// The whole file's bytes for the students' keys; numbers are written with
// `decimalPoint`.
QByteArray FinalGradesCsv(kv::db::Transaction& tr, const QList<int>& studentKeys, QChar decimalPoint);

} // namespace kv::affairs
