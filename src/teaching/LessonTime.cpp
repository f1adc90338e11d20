#include "teaching/LessonTime.h"

#include "core/MyProcLookups.h"

#include <QStringList>
#include <cmath>

namespace kv::teaching {

int MinutesOf(double hoursMinutes)
{
    const long long n = std::llround(hoursMinutes * 100.0);
    return static_cast<int>((n / 100) * 60 + n % 100);
}

QString SlotText(double from, double to)
{
    return kv::core::LessonTimeText(from) + QStringLiteral(" - ") + kv::core::LessonTimeText(to);
}

QString ChangeTimeText(double from, double to)
{
    // asprintf formats in the C locale: the separator is always "."
    return QString::asprintf("%5.2f-%5.2f", from, to);
}

bool ParseSlotText(const QString& text, double* from, double* to)
{
    const QStringList parts = text.split(u'-');
    if (parts.size() != 2)
        return false;
    bool okFrom = false, okTo = false;
    const double f = QString(parts.at(0)).replace(u',', u'.').trimmed().toDouble(&okFrom);
    const double t = QString(parts.at(1)).replace(u',', u'.').trimmed().toDouble(&okTo);
    if (!okFrom || !okTo || f <= 0 || t <= 0)
        return false;
    *from = f;
    *to = t;
    return true;
}

} // namespace kv::teaching
