#include "platform/clock/Clock.h"

namespace kv::clock {

namespace {
QDateTime& fixed()
{
    static QDateTime f;
    return f;
}
} // namespace

QDateTime now()
{
    return fixed().isValid() ? fixed() : QDateTime::currentDateTime();
}

QDate today()
{
    return now().date();
}

void setFixed(const QDateTime& moment)
{
    fixed() = moment;
}

void reset()
{
    fixed() = QDateTime();
}

} // namespace kv::clock
