#include "core/DateFormat.h"

#include "platform/settings/Settings.h"

#include <QDateTime>

namespace kv::core {

QDate ReadDate(const QString& text)
{
    const QString t = text.trimmed();
    for (const char* format : {"dd.MM.yyyy", "d.M.yyyy"}) {
        const QDate d = QDate::fromString(t, QLatin1String(format));
        if (d.isValid())
            return d;
    }
    for (const char* format : {"d.M.yyyy H:mm", "d.M.yyyy H:mm:ss", "d.M.yyyy H:mm:ss.zzz"}) {
        const QDateTime moment = QDateTime::fromString(t, QLatin1String(format));
        if (moment.isValid())
            return moment.date();
    }
    return {};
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
