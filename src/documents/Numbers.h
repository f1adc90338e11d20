#pragma once

#include <QChar>
#include <QString>
#include <optional>

namespace kv::documents {

// A number as people type it: "." or "," as the decimal separator, blanks
// around it allowed, no thousands separators. Empty or not a finite number:
// nullopt.
std::optional<double> ReadNumber(const QString& text);

// The value rounded half away from zero to `decimals` places and written
// with exactly that many decimals.
QString FixedNumber(double value, int decimals, QChar decimalPoint);

} // namespace kv::documents
