#include "core/DateFormat.h"

#include "platform/clock/Clock.h"
#include "platform/settings/Settings.h"

#include <QDateTime>
#include <QTime>

namespace kv::core {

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

qsizetype digitRun(QStringView t, qsizetype pos)
{
    qsizetype n = 0;
    while (pos + n < t.size() && t[pos + n] >= u'0' && t[pos + n] <= u'9')
        ++n;
    return n;
}

// The year of `count` digits (0: none given) on a road; -1 when the road
// does not take it. Two digits name the year ending in them that lies
// from 79 years before this year to 20 years after it: a birth date and a
// period's end typed short both land where they are meant.
int fullYear(int year, qsizetype count, DateRoad road)
{
    if (count == 4)
        return year;
    if (road != DateRoad::Typed || (count != 0 && count != 2))
        return -1;
    const int thisYear = kv::clock::today().year();
    if (count == 0)
        return thisYear;
    const int latest = thisYear + 20;
    const int candidate = latest / 100 * 100 + year;
    return candidate <= latest ? candidate : candidate - 100;
}

} // namespace

DateAndTime ReadDateAndTime(const QString& text, DateRoad road)
{
    // Read by hand: imports read a few dates on each of thousands of lines.
    // The time is read apart from the date, so no local-time quirk of a
    // date-time parser can refuse a date.
    const QString trimmed = text.trimmed();
    const QStringView t(trimmed);
    qsizetype pos = 0;
    int day = -1, month = -1, year = -1;
    qsizetype yearDigits = 0;
    const qsizetype lead = digitRun(t, 0);
    if (pos < t.size() && lead > 2) {
        // without points: ddMM, ddMMyy or ddMMyyyy
        if (lead != 4 && lead != 6 && lead != 8)
            return {};
        day = digits(t, pos, 2, 2);
        month = digits(t, pos, 2, 2);
        yearDigits = lead - 4;
        year = yearDigits > 0 ? digits(t, pos, int(yearDigits), int(yearDigits)) : 0;
    } else {
        day = digits(t, pos, 1, 2);
        if (day < 0 || !expect(t, pos, u'.'))
            return {};
        month = digits(t, pos, 1, 2);
        if (month < 0)
            return {};
        if (expect(t, pos, u'.')) {
            yearDigits = digitRun(t, pos);
            if (yearDigits > 4)
                return {};
            year = yearDigits > 0 ? digits(t, pos, int(yearDigits), int(yearDigits)) : 0;
        }
    }
    year = fullYear(year, yearDigits, road);
    if (year < 0)
        return {};
    DateAndTime read;
    if (pos < t.size()) {
        if (road != DateRoad::File || !expect(t, pos, u' '))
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

QDate ReadDate(const QString& text, DateRoad road)
{
    return ReadDateAndTime(text, road).date;
}

QString CheckShortDateFormat()
{
    auto s = kv::settings::international();
    if (!s)
        return kv::settings::refusalMessage(s.refusal());
    if (!s->contains(QStringLiteral("sShortDate")))
        s->setValue(QStringLiteral("sShortDate"), kDateFormat);
    if (s->value(QStringLiteral("sShortDate")).toString() != kDateFormat)
        return QStringLiteral("Datuma jābūt formātā dd.MM.yyyy.\nTo iestāda Control panel -> Regional settings -> Date");
    return {};
}

} // namespace kv::core
