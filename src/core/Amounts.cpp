/*
 * Turns typed numbers into scaled integers and back into text, so that amounts are kept exactly
 * instead of as binary fractions. An AmountField sets how many digits may stand before and after
 * the decimal point; ReadAmount() checks the typed text against it and gives either a Decimal
 * (units and scale) or a Latvian error text. On the way out, the FixedText() overloads meet in the
 * one that takes integer units, while GeneralText() prints a double without a fixed number of
 * decimals.
 */
#include "core/Amounts.h"

#include "core/MyProcStrings.h"
#include "platform/settings/DecimalPoint.h"

#include <algorithm>
#include <cmath>

namespace kv::core {

namespace {

// The typed text as the messages quote it: a long one by its start.
QString quoted(const QString& text)
{
    const QString t = text.trimmed();
    return u'"' + (t.size() > 30 ? t.left(30) + QStringLiteral("…") : t) + u'"';
}

// The scale must not exceed 18: 10^19 no longer fits a signed 64-bit integer. Zero or less gives
// 1.
qint64 pow10(int n)
{
    qint64 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

} // namespace

AmountField MoneyField(const QString& name, bool signAllowed) { return {name, 10, 2, signAllowed}; }
AmountField PriceField(const QString& name, bool signAllowed) { return {name, 7, 6, signAllowed}; }
AmountField QuantityField(const QString& name, bool signAllowed) { return {name, 6, 4, signAllowed}; }
AmountField PercentField(const QString& name, bool signAllowed) { return {name, 3, 4, signAllowed}; }
// Fifteen digits are shared between the two sides: 4 decimals leave 11 before the point.
AmountField NumberField(const QString& name, int decimals, bool signAllowed)
{
    const int scale = qBound(0, decimals, 15);
    return {name, 15 - scale, scale, signAllowed};
}
AmountField IntegerField(const QString& name, bool signAllowed) { return {name, 9, 0, signAllowed}; }

AmountReading ReadAmount(const QString& text, const AmountField& field)
{
    AmountReading r;
    const QString t = text.trimmed();
    // Leaves r.value as it was constructed, so a caller has to look at the error before using the
    // value.
    auto refuse = [&](const QString& why) {
        r.error = field.name + QStringLiteral(": ") + why;
        return r;
    };
    if (t.isEmpty())
        return refuse(QStringLiteral("nav norādīts skaitlis"));
    const std::optional<kv::numbers::DecimalParts> parts = kv::numbers::SplitDecimal(t);
    if (!parts)
        return refuse(QStringLiteral("%1 nav skaitlis (atļauti tikai cipari ar vienu komatu vai punktu)").arg(quoted(t)));
    if (!parts->sign.isNull() && !field.signAllowed)
        return refuse(QStringLiteral("%1 — zīme \"%2\" šeit nav atļauta, skaitlim jābūt bez zīmes").arg(quoted(t), parts->sign));
    const int scale = qBound(0, field.scale, kMaxDigits);
    // The decimals are served first and the whole part gets what is left of kMaxDigits, so that
    // the units built below cannot overflow.
    const int wholeDigits = std::min(field.wholeDigits, kMaxDigits - scale);
    if (parts->whole.size() > wholeDigits)
        return refuse(QStringLiteral("%1 ir pārāk daudz ciparu (ne vairāk kā %2 pirms komata)")
                          .arg(quoted(t))
                          .arg(wholeDigits));
    // a digit the field cannot keep is refused, never rounded away
    if (parts->significantDecimals() > scale) {
        if (scale == 0)
            return refuse(QStringLiteral("%1 nav vesels skaitlis").arg(quoted(t)));
        return refuse(QStringLiteral("%1 ir pārāk daudz ciparu aiz komata (ne vairāk kā %2)").arg(quoted(t)).arg(scale));
    }
    // at most 18 digits: inside 64 bits
    r.value = Decimal{*kv::numbers::UnitsAt(*parts, scale), scale};
    return r;
}

Decimal AtScale(const Decimal& value, int scale)
{
    return Decimal{RoundUnits(value.units, value.scale, scale), scale};
}

// Units beyond 2^53 may lose their last digits here, so the result suits calculation and display,
// not exact storage.
double ToDouble(const Decimal& value)
{
    return double(value.units) / double(pow10(value.scale));
}

QChar WorkstationDecimalPoint()
{
    return kv::settings::decimalPoint();
}

// Works on the rounded units: -1205 with two decimals splits by 100 into 12 and 5, and zero
// padding makes it "-12,05" with a comma as the point. The sign comes from the rounded value too,
// so an amount that rounds to zero shows no minus.
QString FixedText(qint64 units, int scale, int decimals, QChar point)
{
    const qint64 v = RoundUnits(units, scale, decimals);
    // the magnitude of the most negative value does not fit: go unsigned
    const quint64 a = v < 0 ? quint64(0) - quint64(v) : quint64(v);
    const quint64 p = quint64(pow10(decimals));
    QString out = v < 0 ? QStringLiteral("-") : QString();
    out += QString::number(a / p);
    if (decimals > 0)
        out += point + QStringLiteral("%1").arg(a % p, decimals, 10, QChar(u'0'));
    return out;
}

QString FixedText(const Decimal& value, int decimals, QChar point)
{
    return FixedText(value.units, value.scale, decimals, point);
}

// Infinity and NaN give an empty text.
QString FixedText(double value, int decimals, QChar point)
{
    if (!std::isfinite(value))
        return {};
    if (const std::optional<qint64> units = UnitsOf(value, decimals))
        return FixedText(*units, decimals, decimals, point);
    // beyond whole units of 64 bits at that scale: the rounded double as it is
    QString t = QString::number(RoundDigits(decimals, value), 'f', decimals);
    return t.replace(u'.', point);
}

QString GeneralText(double value, QChar point)
{
    // Also catches negative zero, which would otherwise print with a minus.
    if (value == 0)
        return QStringLiteral("0");
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as 0.3.
    QString s = QString::number(value, 'g', 15);
    // Going through an integer drops the exponent's plus sign and leading zeros: "1e+20" becomes
    // "1E20" and "1e-07" becomes "1E-7".
    if (const qsizetype e = s.indexOf(u'e'); e >= 0)
        s = s.left(e) + u'E' + QString::number(s.mid(e + 1).toInt());
    return s.replace(u'.', point);
}

// An empty result means the text fits; a length equal to maxLength still does. Length is counted
// in UTF-16 units, so a character outside the basic plane counts as two.
QString TooLongText(const QString& field, const QString& text, int maxLength)
{
    if (text.size() <= maxLength)
        return {};
    return QStringLiteral("%1 \"%2\" ir %3 zīmes garš, bet var būt ne garāks par %4 zīmēm")
        .arg(field, text)
        .arg(text.size())
        .arg(maxLength);
}

} // namespace kv::core
