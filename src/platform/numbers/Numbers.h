#pragma once

// The system's one rounding and its one grammar of a number written as text,
// for the database layer, the report engine and (through core/Amounts.h and
// core/MyProcStrings.h) every subsystem.
//
// Rounding is half away from zero. Exact units (a scaled integer) round by
// the first digit dropped. A floating value rounds as the old RoundDigits
// did: 0.49999999 of the last kept decimal already counts as a half, so
// 1.005 (held as 1.00499999…) gives 1.01 and -2.675 gives -2.68.
//
// A number as text: blanks around it, an optional leading "-" or "+", the
// digits 0-9 with at most one "." or "," as the decimal point, at least one
// digit. Nothing else: no exponent, no "nan" or "inf", no grouping.
//
//   const auto parts = kv::numbers::SplitDecimal(" -12,345 ");  // -, "12", "345"
//   kv::numbers::UnitsAt(*parts, 2);                            // -1235
//   kv::numbers::RoundDigits(2, 2.675);                         // 2.68

#include <QString>
#include <QtGlobal>
#include <optional>

namespace kv::numbers {

// The value rounded to `decimals` decimals, half away from zero with the
// tolerance of 0.49999999.
double RoundDigits(int decimals, double value);
// A floating value as whole units of 10^-scale, rounded as RoundDigits
// rounds; nothing when it is not finite or does not fit 64 bits.
std::optional<qint64> UnitsOf(double value, int scale);
// Units of 10^-fromScale brought to toScale: exactly when the scale grows,
// rounded half away from zero when it shrinks.
qint64 RoundUnits(qint64 units, int fromScale, int toScale);

// A number of the grammar above, taken apart.
struct DecimalParts {
    QChar sign;       // '-', '+' or nothing (a null QChar)
    QString whole;    // the digits before the point, leading zeros dropped
    QString fraction; // the digits after it, as written
    bool negative() const { return sign == u'-'; }
    // The decimals that carry value (trailing zeros left out).
    int significantDecimals() const;
};
// The parts of a text of the grammar; nothing for any other text (empty included).
std::optional<DecimalParts> SplitDecimal(const QString& text);
// The parts as units of 10^-scale, decimals past the scale rounded half away
// from zero; nothing when more than 18 digits would be needed.
std::optional<qint64> UnitsAt(const DecimalParts& parts, int scale);

} // namespace kv::numbers
