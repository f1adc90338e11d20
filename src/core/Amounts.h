#pragma once

// Every number a person types or a file brings, read one way everywhere and
// exactly: amounts, prices, quantities and percents, and the plain numbers
// of other columns (credits, hours, a penalty percent, whole numbers). The
// text's digits become a whole number of units of 10^-scale without passing
// through a binary fraction. What a field takes: blanks around the number,
// digits with at most one "." or "," as the decimal point, and a leading "-"
// or "+" only where the field allows a sign (the grammar of
// platform/numbers). Everything else is refused with a Latvian reason that
// names the field: empty text, letters, "nan", "inf", exponents ("1e5"),
// blanks or a second point inside, more whole digits than the field takes
// (so no number can overflow on its way to the database), and more decimals
// than the field keeps: 1.234 in a money field is refused, never taken as
// 1.23 (zeros past the field's decimals change nothing and are taken).
//
//   const AmountField price = PriceField(QStringLiteral("Cena bez PVN"));
//   const AmountReading r = ReadAmount(edit->text(), price);
//   if (!r.ok()) { prompts().message(r.error + QStringLiteral(" !!!"), …); return; }
//   Decimal value = *r.value;                       // units of 10^-6
//
// The one text of a money amount ("0.00": fixed decimals, a leading minus,
// no grouping, the workstation's decimal separator or ".") is FixedText; the
// one rounding (RoundUnits, UnitsOf, and RoundDigits in MyProcStrings.h) is
// platform/numbers'.

#include "platform/numbers/Numbers.h"

#include <QChar>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace kv::core {

// An exact decimal number: units × 10^-scale.
struct Decimal {
    qint64 units = 0;
    int scale = 0;
    bool operator==(const Decimal&) const = default;
};

// A field's whole digits and scale together: at most this many, so every
// value fits 64 bits (a field asking for more takes fewer whole digits).
inline constexpr int kMaxDigits = 18;

// What one field takes.
struct AmountField {
    QString name;            // as the messages name it: "Summa", "Cena bez PVN", "4. lauks (summa)"
    int wholeDigits = 10;    // digits before the point, leading zeros not counted
    int scale = 2;           // decimals the value keeps; a text with more is refused
    bool signAllowed = false;
};

// The usual fields. Money: up to 9 999 999 999.99, two decimals. A price:
// up to 9 999 999.999999. A quantity: up to 999 999.9999. A percent (VAT,
// surcharge or discount): up to 999.9999. The limits keep every invoice
// line's amount within the database's exact money type.
AmountField MoneyField(const QString& name, bool signAllowed = false);
AmountField PriceField(const QString& name, bool signAllowed = false);
AmountField QuantityField(const QString& name, bool signAllowed = false);
AmountField PercentField(const QString& name, bool signAllowed = false);
// A number of a floating-point column (credits, hours, a penalty percent, a
// duration): as many decimals as the field shows, so that what is stored is
// what is shown, and at most 15 digits in all, so that a double holds it
// exactly.
AmountField NumberField(const QString& name, int decimals, bool signAllowed = false);
// A whole number of an INTEGER column: up to 999 999 999.
AmountField IntegerField(const QString& name, bool signAllowed = false);

struct AmountReading {
    std::optional<Decimal> value; // at the field's scale; nothing when refused
    QString error;                // why it was refused (no " !!!": the caller's style adds it)
    bool ok() const { return value.has_value(); }
};
AmountReading ReadAmount(const QString& text, const AmountField& field);

// units of 10^-fromScale brought to toScale: exactly when the scale grows,
// rounded half away from zero when it shrinks.
using kv::numbers::RoundUnits;
// A decimal brought to another scale the same way.
Decimal AtScale(const Decimal& value, int scale);
// The nearest double, for display and for callers that still compute in
// floating point.
double ToDouble(const Decimal& value);
// A floating value (an old column, a computed figure) as units of the scale,
// rounded half away from zero as RoundDigits rounds; nothing when the value
// is not finite or does not fit.
using kv::numbers::UnitsOf;

// The workstation's decimal separator.
QChar WorkstationDecimalPoint();
// The one text of an amount: rounded to `decimals` (half away from zero),
// exactly that many decimals, a leading minus when below zero (never "-0"),
// no grouping, `point` as the decimal separator.
QString FixedText(qint64 units, int scale, int decimals, QChar point = u'.');
QString FixedText(const Decimal& value, int decimals, QChar point = u'.');
// The same for a floating value (a figure that is no money column, such as a
// grade average), rounded with RoundDigits first; a value that is not finite
// gives the empty text.
QString FixedText(double value, int decimals, QChar point = u'.');

// A floating value in the general number format: the shortest form with up
// to 15 significant digits, no grouping, `point` as the decimal separator
// ("1E20" and "1E-5" for very large and very small values).
QString GeneralText(double value, QChar point = u'.');

// Why a text cannot go into a column of `maxLength` characters without
// being cut: the field, the text's length and the limit; empty when it fits.
// A text is refused, never cut: a cut number could be taken for another.
QString TooLongText(const QString& field, const QString& text, int maxLength);

} // namespace kv::core
