#pragma once

// Amounts, prices, quantities and percents as a person types them or a file
// holds them, read one way everywhere and exactly: the text's digits become
// a whole number of units of 10^-scale without passing through a binary
// fraction. What a field takes: blanks around the number, digits with at
// most one "." or "," as the decimal point, and a leading "-" or "+" only
// where the field allows a sign. Everything else is refused with a Latvian
// reason that names the field: empty text, letters, "nan", "inf", exponents
// ("1e5"), blanks or a second point inside, more whole digits than the field
// takes (so no amount can overflow on its way to the database), more than
// kMaxTypedDecimals decimals. Decimals beyond the field's scale are rounded
// half away from zero (the Parts' RoundDigits), as the roads that take an
// amount to the cent always did (100.003 pays 100.00).
//
//   const AmountField price = PriceField(QStringLiteral("Cena bez PVN"));
//   const AmountReading r = ReadAmount(edit->text(), price);
//   if (!r.ok()) { prompts().message(r.error + QStringLiteral(" !!!"), …); return; }
//   Decimal value = *r.value;                       // units of 10^-6
//
// The one text of a money amount ("0.00": fixed decimals, a leading minus,
// no grouping, the workstation's decimal separator or ".") is FixedText; the
// one rounding of exact units is RoundUnits.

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

// More decimals than this in a typed number are refused as garbage.
inline constexpr int kMaxTypedDecimals = 9;
// A field's whole digits and scale together: at most this many, so every
// value fits 64 bits (a field asking for more takes fewer whole digits).
inline constexpr int kMaxDigits = 18;

// What one field takes.
struct AmountField {
    QString name;            // as the messages name it: "Summa", "Cena bez PVN", "4. lauks (summa)"
    int wholeDigits = 10;    // digits before the point, leading zeros not counted
    int scale = 2;           // decimals the value keeps; more typed ones are rounded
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

struct AmountReading {
    std::optional<Decimal> value; // at the field's scale; nothing when refused
    QString error;                // why it was refused (no " !!!": the caller's style adds it)
    bool ok() const { return value.has_value(); }
};
AmountReading ReadAmount(const QString& text, const AmountField& field);

// units of 10^-fromScale brought to toScale: exactly when the scale grows,
// rounded half away from zero when it shrinks.
qint64 RoundUnits(qint64 units, int fromScale, int toScale);
// A decimal brought to another scale the same way.
Decimal AtScale(const Decimal& value, int scale);
// The nearest double, for display and for callers that still compute in
// floating point.
double ToDouble(const Decimal& value);
// A floating value (an old column, a computed figure) as units of the scale,
// rounded half away from zero as RoundDigits rounds; nothing when the value
// is not finite or does not fit.
std::optional<qint64> UnitsOf(double value, int scale);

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

// Why a text cannot go into a column of `maxLength` characters without
// being cut: the field, the text's length and the limit; empty when it fits.
// A text is refused, never cut: a cut number could be taken for another.
QString TooLongText(const QString& field, const QString& text, int maxLength);

} // namespace kv::core
