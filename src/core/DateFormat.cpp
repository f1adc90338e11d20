#include "core/DateFormat.h"

#include "platform/settings/Settings.h"

#include <QDateTime>
#include <QTime>

namespace kv::core {

QDate ReadDate(const QString& text)
{
    return ReadDateAndTime(text).date;
}

namespace {

// Reads a run of `min`..`max` ASCII digits at `pos` (and moves past it);
// -1 when there is no such run. Only ASCII digits: a signed year
// ("05.09.-2020") or another script's digits are no date.
int digits(QStringView t, qsizetype& pos, int min, int max)
{
    int value = 0;
    int count = 0;
    while (pos < t.size() && count < max && t[pos] >= u'0' && t[pos] <= u'9') {
        value = value * 10 + (t[pos].unicode() - u'0');
        ++pos;
        ++count;
    }
    return count >= min ? value : -1;
}

bool expect(QStringView t, qsizetype& pos, char16_t c)
{
    if (pos >= t.size() || t[pos] != c)
        return false;
    ++pos;
    return true;
}

} // namespace

DateAndTime ReadDateAndTime(const QString& text)
{
    // "d.M.yyyy", optionally followed by one blank and "H:mm", "H:mm:ss" or
    // "H:mm:ss.zzz"; the time is read apart from the date, so no local-time
    // quirk of a date-time parser can refuse a date. Read by hand: imports
    // read a few dates on each of thousands of lines.
    const QString trimmed = text.trimmed();
    const QStringView t(trimmed);
    qsizetype pos = 0;
    const int day = digits(t, pos, 1, 2);
    if (day < 0 || !expect(t, pos, u'.'))
        return {};
    const int month = digits(t, pos, 1, 2);
    if (month < 0 || !expect(t, pos, u'.'))
        return {};
    const int year = digits(t, pos, 4, 4);
    if (year < 0)
        return {};
    DateAndTime read;
    if (pos < t.size()) {
        if (!expect(t, pos, u' '))
            return {};
        const int hour = digits(t, pos, 1, 2);
        if (hour < 0 || !expect(t, pos, u':'))
            return {};
        const int minute = digits(t, pos, 2, 2);
        if (minute < 0)
            return {};
        int second = 0;
        int msec = 0;
        if (pos < t.size()) {
            if (!expect(t, pos, u':') || (second = digits(t, pos, 2, 2)) < 0)
                return {};
            if (pos < t.size() && (!expect(t, pos, u'.') || (msec = digits(t, pos, 3, 3)) < 0))
                return {};
        }
        if (pos != t.size())
            return {};
        read.time = QTime(hour, minute, second, msec);
        if (!read.time.isValid())
            return {};
    }
    read.date = QDate(year, month, day);
    if (!read.date.isValid())
        return {};
    return read;
}

QString CheckShortDateFormat()
{
    auto s = kv::settings::international();
    if (!s->contains(QStringLiteral("sShortDate")))
        s->setValue(QStringLiteral("sShortDate"), kDateFormat);
    if (s->value(QStringLiteral("sShortDate")).toString() != kDateFormat)
        return QStringLiteral("Datuma jābūt formātā dd.MM.yyyy.\nTo iestāda Control panel -> Regional settings -> Date");
    return {};
}

} // namespace kv::core
