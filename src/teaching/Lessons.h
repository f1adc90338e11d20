#pragma once

// Lessons (O_STUNDAS) without widgets: the editor's checks, the teacher's
// blocked times, the clash questions and the writes of the editor, the
// delete and the week copy. Each function works in the transaction it is
// given and never commits; the caller owns the unit of work.

#include "core/RecordStore.h"
#include "core/ui/RecordEditing.h"
#include "teaching/Semesters.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace kv::db {
class Transaction;
}

namespace kv::teaching {

struct WeekGrid;

// One lesson row as the editor holds it. Keys of 1 mean "none".
struct Lesson {
    int isn = 0; // 0: not stored yet
    int programme = 1;
    int courseYear = 0;
    QString group;
    int studyCourse = 1;
    int topic = 1;
    int teacher = 1;
    int room = 1;
    QDate date;
    double from = 0; // h.mm; 0: no slot chosen
    double to = 0;
    QString notes;
    QString subgroup;

    bool operator==(const Lesson&) const = default;
};

// The stored lesson (deleted ones too); nothing when there is no such row.
std::optional<Lesson> LoadLesson(kv::db::Transaction& tr, int isn);

// A refused save: the message and the editor field that gets the focus
// ("shLaiks", "ISSTUDPROGR", "KURSS", "GRUPA", "ISSTUDKURSS", "ISPASNIEDZEJS",
// "ISTELPA", "shDatums").
struct LessonRefusal {
    QString message;
    QString field;
};

// The required fields, in the editor's order; nothing when all are given.
std::optional<LessonRefusal> CheckRequiredFields(const Lesson& lesson);

// The teacher's blocked times (by date first, then by weekday), read in `tr`;
// nothing when the teacher teaches then.
std::optional<LessonRefusal> CheckTeacherAvailable(kv::db::Transaction& tr, const Lesson& lesson);

enum class ClashKind { Teacher, Room, Group };
// Other live lessons of the same date whose time overlaps this one's, for the
// same teacher, the same room, or the same programme, course year and group.
QList<ClashKind> FindClashes(kv::db::Transaction& tr, const Lesson& lesson);
QString ClashQuestion(ClashKind kind);

// The operation-log number of a lesson: its date and slot text.
QString LessonLogNumber(const Lesson& lesson);

namespace tables {
// O_STUNDAS as the lesson editor writes it (the key, the editor's columns,
// the subgroup and the soft-delete mark, the audit columns).
const kv::core::TableDef& O_STUNDAS();
} // namespace tables

// A lesson as a record of the editor (keys of 1, "none", and an empty text
// or time as NULL), and back.
kv::core::Record LessonRecord(const Lesson& lesson);
Lesson LessonOf(const kv::core::Record& record);

// The questions to ask before a lesson is stored, one per clash, in order.
QStringList ClashQuestions(kv::db::Transaction& tr, const Lesson& lesson);

// The lesson editor's rules for the shared record editor: the required
// fields in the editor's order, the teacher's blocked times, a lesson deleted
// meanwhile refused, the log number (the date and the slot). A new lesson
// starts from `preset` and live. An edit writes only the columns the user
// changed, only while they still hold what the editor read. The clash
// questions (ClashQuestions) come after the checks, before the write: the
// editor asks them.
kv::ui::EditorSpec LessonEditorSpec(std::function<Lesson()> preset);

// Marks a live lesson deleted and then writes its "D" log row. False when the
// lesson is gone or deleted already (nothing is written).
bool DeleteLesson(kv::db::Transaction& tr, int isn);

struct CopyWeekResult {
    int weeksFilled = 0;
    int lessonsCopied = 0;
    QList<int> skippedWeeks; // week numbers (from 1) that already held lessons
    // copies that had no day in their target week (the week begins or ends
    // mid-week at the semester's bounds)
    int lessonsLeftOut = 0;
};

// Copies the live lessons of week `source` into every other week of the list
// that holds no live lesson: each copy on the same weekday of its target
// week, never outside that week's days (so never after the semester's last
// day). Copies carry no topic and no notes. The caller commits or rolls back
// the whole copy.
CopyWeekResult CopyWeek(kv::db::Transaction& tr, const QList<Week>& weeks, int source);

// The starting values of a new lesson from a place in the grid: the row's
// date and slot, the column's programme, course year and group (of the
// column's first lesson), and the study course, teacher and room of the
// chosen lesson of the cell (-1: none). Other fields keep `previous`.
Lesson NewLessonFromGrid(const WeekGrid& grid, int row, int column, int cellLesson, Lesson previous);

} // namespace kv::teaching
