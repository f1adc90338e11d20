#pragma once

// "Uz EXCEL": the shown week grid as the text file NODARBIBAS.CSV (code page
// 1257, CR LF, fields ended by ";", each quoted by the system's one CSV
// quoting so the columns never shift), and its options, kept in the settings
// group "LekcijuPlans" and written whenever they change.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace kv::db {
class Transaction;
}

namespace kv::settings {
class WindowSettings;
}

namespace kv::teaching {

struct WeekGrid;

struct ExportOptions {
    enum Courses { CourseName = 0, CourseCode = 1, NoCourse = 2 };
    int courses = CourseName;   // "StudijuKursi"
    bool programme = false;     // "StudijuProgramma"
    bool topics = false;        // "LekcijuTemas"
    bool notes = false;         // "Piezimes"
    bool teacher = false;       // "Pasniedzejs"

    bool operator==(const ExportOptions&) const = default;
};

// A value missing from the settings keeps its default.
ExportOptions LoadExportOptions(const kv::settings::WindowSettings& read);
// The options under the keys the settings keep them by.
QVariantMap ExportOptionsValues(const ExportOptions& options);

// What the export writes of one lesson.
struct ExportLesson {
    QString courseName;
    QString courseCode;
    QString programmeShort;
    QString topic;
    QString notes;
    QString teacherName; // first name, a blank, surname
};

// The lessons by key (live ones only; a lesson without topic, teacher or
// room still gives its other values).
QHash<int, ExportLesson> ReadExportLessons(kv::db::Transaction& tr, const QList<int>& keys);

// The file's lines, without line ends. Row by row: a ";" line before the
// first slot row and before each later day; then the main line (unless
// "Neievietot") and the programme, topic, notes and teacher lines, each only
// when chosen and some lesson of the row has that value. A cell with two
// lessons gives both values joined by "/".
QStringList TimetableCsvLines(const WeekGrid& grid, const ExportOptions& options,
                              const QHash<int, ExportLesson>& lessons);

inline const QString TimetableCsvName = QStringLiteral("NODARBIBAS.CSV");

// Writes the lines in code page 1257 with CR LF line ends, replacing the file,
// owner-only: nothing when written, else what the user is told of it
// (kv::settings::privateFileNotWritten).
std::optional<QString> WriteTimetableCsv(const QString& path, const QStringList& lines);

} // namespace kv::teaching
