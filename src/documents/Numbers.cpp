/*
 * Reads numbers typed with either decimal separator and writes numbers with a fixed count of
 * decimals.
 */
#include "documents/Numbers.h"

#include "core/Amounts.h"

#include "core/MyProcStrings.h"

#include <QLocale>
#include <cmath>

namespace kv::documents {

std::optional<double> ReadNumber(const QString& text)
{
    QString t = text.trimmed();
    // Text with both separators, such as "1.234,5", is refused rather than guessed at.
    if (t.isEmpty() || (t.contains(QLatin1Char('.')) && t.contains(QLatin1Char(','))))
        return std::nullopt;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = c.toDouble(t, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString FixedNumber(double value, int decimals, QChar decimalPoint)
{
    // Keeps the count within 0 to 15: -1 becomes 0 and 20 becomes 15.
    return kv::core::FixedText(value, qBound(0, decimals, 15), decimalPoint);
}

} // namespace kv::documents
