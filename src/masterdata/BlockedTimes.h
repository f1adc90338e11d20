#pragma once

// The times a teacher cannot teach, kept in N_PASNIEDZEJS.NELASA_DATUMS
// (dates) and NELASA_DIENAS (weekdays 1 Monday … 7 Sunday). Each entry is one
// line: the day part ("dd.MM.yyyy", the weekday number, or "VISI" for every
// day), "|", the time part (a lesson time as LessonTimes writes it, always
// with "." as decimal separator, or "VISI" for every lesson), "|" and a line
// feed. LecturerUnavailable searches exactly this form.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace kv::masterdata {

inline const QString BlockedAll = QStringLiteral("VISI");

// The weekday names of the card, Monday first.
const QStringList& WeekdayNames();

// One line of a blob.
QString BlockedLine(const QString& dayPart, const QString& timePart);
// A line for a date (or every date) and a lesson time (or every lesson).
QString BlockedDateLine(bool allDates, const QDate& date, bool allTimes, const QString& lessonTime);
// A line for a weekday index 0 (Monday) … 6 (Sunday), or every day.
QString BlockedWeekdayLine(bool allDays, int weekdayIndex, bool allTimes, const QString& lessonTime);

struct BlockedEntry {
    QString dayPart;  // as stored, blanks removed
    QString timePart; // as stored, blanks at both ends removed
    QString label;    // as the card's list shows it
};

// The entries in the order of the blob; a last line without its line feed counts too.
QList<BlockedEntry> ReadBlockedDates(const QString& blob);
QList<BlockedEntry> ReadBlockedWeekdays(const QString& blob);

// The blob without the first line equal to the entry's line (at the start of a
// line); unchanged when there is none.
QString RemoveBlockedLine(const QString& blob, const BlockedEntry& entry);

} // namespace kv::masterdata
