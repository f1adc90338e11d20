#pragma once

#include <QDate>
#include <QTime>
#include <QString>

namespace kv::core {

// The one date format the program shows, types and reads.
inline const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

// Where a date text comes from. The grammar is one; the road decides only
// what may be left out or added to it.
enum class DateRoad {
    // What a person types into a date input: the year may be left out (this
    // year) or given in two digits (the year ending in them from 79 years
    // before this year to 20 after it); nothing after the date.
    Typed,
    // A file, a stored text or a saved list filter, read again on another
    // day: the year in four digits; a time of day may follow the date.
    File,
};

// The one reader of dates written as text, typed or read from a file.
// Day, month and year with points ("01.09.2026", "1.9.2026") or without
// ("01092026": two digits each for day and month); on the typed road also
// "1.9.26", "010926", "1.9", "1.9." and "0109". On the file road one blank
// and a time ("H:mm", "H:mm:ss", "H:mm:ss.zzz") may follow. Blanks around
// the text are ignored. Anything else, an empty text included, a day the
// month lacks or a time past the day, gives an invalid date.
struct DateAndTime {
    QDate date;
    QTime time; // invalid when the text gives none
};
DateAndTime ReadDateAndTime(const QString& text, DateRoad road = DateRoad::File);
QDate ReadDate(const QString& text, DateRoad road = DateRoad::File);

// Checks the workstation's short date format ("sShortDate" under
// "Control Panel\International", seeded as "dd.MM.yyyy" when absent).
// Returns the message to show when it is not exactly "dd.MM.yyyy", else empty.
QString CheckShortDateFormat();

} // namespace kv::core
