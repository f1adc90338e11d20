/*
 * Chooses the decimal point: the one set by setDecimalPoint, else the system locale's, else a full
 * stop.
 */
#include "platform/settings/DecimalPoint.h"

#include <QLocale>
#include <QString>
#include <clocale>

namespace kv::settings {

namespace {

std::optional<QChar>& stated()
{
    static std::optional<QChar> point;
    return point;
}

} // namespace

QChar decimalPoint()
{
    if (stated())
        return *stated();
    const QString own = QLocale::system().decimalPoint();
    return own.isEmpty() ? QChar(u'.') : own.at(0);
}

void setDecimalPoint(std::optional<QChar> point)
{
    stated() = point;
}

// Applies to the whole process: C functions such as strtod then expect a full stop.
void useCNumericLocale()
{
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace kv::settings
