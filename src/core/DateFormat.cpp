#include "core/DateFormat.h"

#include "platform/settings/Settings.h"

#include <QDateTime>
#include <QTime>
#include <QRegularExpression>

namespace kv::core {

QDate ReadDate(const QString& text)
{
    return ReadDateAndTime(text).date;
}

DateAndTime ReadDateAndTime(const QString& text)
{
    const QString t = text.trimmed();
    // digits only where the formats have them (the date parser would also
    // take a signed year, "05.09.-2020"); the time is read apart from the
    // date, so no local-time quirk of a date-time parser can refuse a date
    static const QRegularExpression shape(QStringLiteral(
        "^([0-9]{1,2}\\.[0-9]{1,2}\\.[0-9]{4})(?: ([0-9]{1,2}:[0-9]{2}(?::[0-9]{2}(?:\\.[0-9]{3})?)?))?$"));
    const QRegularExpressionMatch m = shape.match(t);
    if (!m.hasMatch())
        return {};
    DateAndTime read;
    const QString time = m.captured(2);
    if (!time.isEmpty()) {
        for (const char* format : {"H:mm", "H:mm:ss", "H:mm:ss.zzz"})
            if (!read.time.isValid())
                read.time = QTime::fromString(time, QLatin1String(format));
        if (!read.time.isValid())
            return {};
    }
    read.date = QDate::fromString(m.captured(1), QStringLiteral("d.M.yyyy"));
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
