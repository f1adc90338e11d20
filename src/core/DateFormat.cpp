#include "core/DateFormat.h"

#include "platform/settings/Settings.h"

namespace kv::core {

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
