#pragma once

// The semesters and weeks the timetable offers. The semester list comes from
// the old text list of the settings row (N_ISI.SEMESTRI: one line a semester,
// "year|number|first day|last day") and from the semester table N_SEMESTRI,
// which replaced that list; a year and number pair the text names is not
// taken again from the table.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace kv::db {
class Transaction;
}

namespace kv::teaching {

struct SemesterEntry {
    QString year; // as written, e.g. "2023/2024"
    int number = 0;
    QDate first;
    QDate last;
};

// The most entries the text list gives.
inline constexpr int MaxListedSemesters = 100;

// Reads the text list. A line whose year is empty, whose number is not a
// whole number or whose days are not dates ("dd.MM.yyyy", a time after them
// is ignored) or run backwards is left out; fields after the last day are
// ignored. Lines end with LF, CR LF or CR. At most MaxListedSemesters entries.
QList<SemesterEntry> ParseSemesterList(const QString& text);

// The text list of N_ISI, then the pairs of N_SEMESTRI (with both dates) the
// text does not name, each pair with its earliest first and latest last day.
QList<SemesterEntry> ReadSemesters(kv::db::Transaction& tr);

// The distinct years and semester numbers, in the order of first appearance.
QStringList SemesterYears(const QList<SemesterEntry>& entries);
QStringList SemesterNumbers(const QList<SemesterEntry>& entries);

// The entry of a year and a semester number text; -1 when the list has none.
int FindSemester(const QList<SemesterEntry>& entries, const QString& year, const QString& number);

// The semester to open on: the one whose days contain `today`; else the next
// one to begin; else the one that ended last. -1 for an empty list.
int DefaultSemester(const QList<SemesterEntry>& entries, const QDate& today);

struct Week {
    QDate first;
    QDate last;
    bool contains(const QDate& d) const { return d >= first && d <= last; }
};

// The weeks of a range: the first from the first day to the following Sunday,
// then Monday to Sunday, the last ending on the range's last day. A range that
// runs backwards gives the single week of its first day. At most MaxWeeks.
inline constexpr int MaxWeeks = 260;
QList<Week> SplitWeeks(const QDate& first, const QDate& last);

// The weeks of the chosen semester; the single week of `today` when the pair
// is not in the list.
QList<Week> SemesterWeeks(const QList<SemesterEntry>& entries, const QString& year, const QString& number,
                          const QDate& today);

} // namespace kv::teaching
