#pragma once

// The week grid of the timetable as data: down the side the week's work days,
// each a heading row followed by its time slots; across the top one column
// per study group, teacher or room with lessons that week; in each cell the
// lessons of that day and slot. Columns are keyed by the row key (programme,
// course year and group; teacher; room), never by a name, and a cell keeps
// every lesson it shows. A lesson that fits no row (its times are no slot of
// the settings, or its day is no work day) is kept in `offGrid`, so that no
// stored lesson is ever out of sight.

#include "teaching/LessonTime.h"
#include "teaching/Semesters.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <array>

namespace kv::db {
class Transaction;
}

namespace kv::teaching {

// The three views of the window ("Dati :").
enum class GridView { Groups = 0, Teachers = 1, Rooms = 2 };

// What the settings row says about the grid: the time slots (up to 20, ending
// at the first pair with a 0 bound) and the work days, Monday first.
struct TimetableSettings {
    QList<Slot> lessonSlots;
    std::array<bool, 7> workdays{};
    bool isWorkday(int isoWeekday) const { return isoWeekday >= 1 && isoWeekday <= 7 && workdays[isoWeekday - 1]; }
};
TimetableSettings ReadTimetableSettings(kv::db::Transaction& tr);

// One live lesson of the week with the names the grid shows.
struct WeekLesson {
    int isn = 0;
    int programme = 1;
    int studyCourse = 1;
    int teacher = 1;
    int room = 1;
    int courseYear = 0;
    QString group;
    QString subgroup;
    QDate date;
    double from = 0;
    double to = 0;
    QString programmeShort; // N_STUDPROGR.INOS
    QString courseName;     // N_STUDKURSS.GNOS
    QString roomCode;       // N_TELPA.KODS
    QString roomName;       // N_TELPA.GNOS
    QString teacherFirst;   // N_PASNIEDZEJS.VARDS
    QString teacherLast;    // N_PASNIEDZEJS.UZVARDS
};

// The live lessons dated within the week, in the view's order.
QList<WeekLesson> ReadWeekLessons(kv::db::Transaction& tr, GridView view, const Week& week);

// Texts of one lesson.
QString ColumnHeading(GridView view, const WeekLesson& lesson);
QString CellText(GridView view, const WeekLesson& lesson);
// A lesson outside the grid: its day, time and every name.
QString OffGridText(const WeekLesson& lesson);

// "Pirmdiena" … "Svētdiena" for 1 … 7.
QString WeekdayName(int isoWeekday);
// "Trešdiena-07.02.2024"
QString DayHeadingText(const QDate& date);

struct GridRow {
    bool dayHeading = false;
    int weekday = 0; // ISO, 1 Monday
    QDate date;
    int slot = -1;   // index into the settings' slots; -1 for a day heading
    double from = 0; // the slot's bounds (h.mm)
    double to = 0;
    QString text;    // the first cell
};

struct GridColumn {
    QString key;     // the row key of the view
    QString heading;
    int firstLesson = -1; // index into lessons: the column's first lesson
};

struct WeekGrid {
    GridView view = GridView::Groups;
    Week week;
    QList<GridRow> rows;
    QList<GridColumn> columns;
    QList<WeekLesson> lessons;
    QList<int> offGrid; // indexes into lessons

    // Indexes into lessons of the lessons in a cell, in the view's order.
    QList<int> cellLessons(int row, int column) const { return m_cells.value(cellKey(row, column)); }
    // The cell's lessons' texts joined by "/".
    QString cellText(int row, int column) const;
    // The row of a day and slot start; -1 when there is none.
    int rowOf(const QDate& date, int slotIndex) const;
    int columnOf(const QString& key) const;
    void place(int row, int column, int lesson) { m_cells[cellKey(row, column)].append(lesson); }

private:
    static qint64 cellKey(int row, int column) { return (qint64(row) << 32) | quint32(column); }
    QHash<qint64, QList<int>> m_cells;
};

// The column key of a lesson in a view.
QString ColumnKey(GridView view, const WeekLesson& lesson);

// Lays the week out. Days outside the week's own range and days that are not
// work days get no rows; a day without slots has its heading row alone.
WeekGrid BuildWeekGrid(GridView view, const Week& week, const TimetableSettings& settings,
                       const QList<WeekLesson>& lessons);

} // namespace kv::teaching
