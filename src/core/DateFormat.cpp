#include "core/DateFormat.h"

#include "platform/settings/Settings.h"

#include <QDateTime>
#include <QTime>
#include <QRegularExpression>

namespace kv::core {

QDate ReadDate(const QString& text)
{
    const QString t = text.trimmed();
    // digits only where the formats have them (the date parser would also
    // take a signed year, "05.09.-2020"); the time is checked, then ignored,
    // so no local-time quirk of a date-time parser can refuse a date
    static const QRegularExpression shape(QStringLiteral(
        "^([0-9]{1,2}\\.[0-9]{1,2}\\.[0-9]{4})(?: ([0-9]{1,2}:[0-9]{2}(?::[0-9]{2}(?:\\.[0-9]{3})?)?))?$"));
    const QRegularExpressionMatch m = shape.match(t);
    if (!m.hasMatch())
        return {};
    const QString time = m.captured(2);
    if (!time.isEmpty()) {
        bool valid = false;
        for (const char* format : {"H:mm", "H:mm:ss", "H:mm:ss.zzz"})
            valid = valid || QTime::fromString(time, QLatin1String(format)).isValid();
        if (!valid)
            return {};
    }
    return QDate::fromString(m.captured(1), QStringLiteral("d.M.yyyy"));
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
