#include "teaching/LessonTime.h"

#include "core/Amounts.h"
#include "core/MyProcLookups.h"

#include <QStringList>
#include <optional>

namespace kv::teaching {

int MinutesOf(double hoursMinutes)
{
    const qint64 n = kv::core::UnitsOf(hoursMinutes, 2).value_or(0);
    return static_cast<int>((n / 100) * 60 + n % 100);
}

QString SlotText(double from, double to)
{
    return kv::core::LessonTimeText(from) + QStringLiteral(" - ") + kv::core::LessonTimeText(to);
}

QString ChangeTimeText(double from, double to)
{
    // each time right-aligned in five characters
    return QStringLiteral("%1-%2").arg(kv::core::LessonTimeText(from), 5).arg(kv::core::LessonTimeText(to), 5);
}

namespace {

// "8.30" as the hour number 8.30, read by the one number reader; nothing
// unless it is a time of the day after midnight (hours 0 to 23, minutes 0
// to 59).
std::optional<double> readTime(const QString& text)
{
    const kv::core::AmountReading r = kv::core::ReadAmount(text, kv::core::NumberField(QStringLiteral("Laiks"), 2));
    if (!r.ok())
        return std::nullopt;
    const qint64 hours = r.value->units / 100, minutes = r.value->units % 100;
    if (hours > 23 || minutes > 59 || r.value->units == 0)
        return std::nullopt;
    return kv::core::ToDouble(*r.value);
}

} // namespace

bool ParseSlotText(const QString& text, double* from, double* to)
{
    const QStringList parts = text.split(u'-');
    if (parts.size() != 2)
        return false;
    const std::optional<double> f = readTime(parts.at(0)), t = readTime(parts.at(1));
    if (!f || !t)
        return false;
    *from = *f;
    *to = *t;
    return true;
}

} // namespace kv::teaching
