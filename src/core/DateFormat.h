#pragma once

#include <QDate>
#include <QTime>
#include <QString>

namespace kv::core {

// The one date format the program shows, types and reads.
inline const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

// The one reader of dates written as text (import files, template data, old
// settings, typed fields): "dd.MM.yyyy" or "d.M.yyyy", optionally followed by
// a time ("H:mm", "H:mm:ss", "H:mm:ss.zzz") that is ignored; blanks around it
// ignored. Anything else, an empty text included, gives an invalid date.
QDate ReadDate(const QString& text);

// The same reading with the time of day it ignores, for a text that may
// compare to the minute (a list filter): `time` is invalid when the text
// gives none; both are invalid when ReadDate refuses the text.
struct DateAndTime {
    QDate date;
    QTime time;
};
DateAndTime ReadDateAndTime(const QString& text);

// Checks the workstation's short date format ("sShortDate" under
// "Control Panel\International", seeded as "dd.MM.yyyy" when absent).
// Returns the message to show when it is not exactly "dd.MM.yyyy", else empty.
QString CheckShortDateFormat();

} // namespace kv::core
