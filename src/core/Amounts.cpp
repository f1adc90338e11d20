#include "core/Amounts.h"

#include "core/MyProcStrings.h"
#include "platform/db/Query.h"
#include "platform/settings/DecimalPoint.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kv::core {

namespace {

// The typed text as the messages quote it: a long one by its start.
QString quoted(const QString& text)
{
    const QString t = text.trimmed();
    return u'"' + (t.size() > 30 ? t.left(30) + QStringLiteral("…") : t) + u'"';
}

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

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

AmountReading ReadAmount(const QString& text, const AmountField& field)
{
    AmountReading r;
    const QString t = text.trimmed();
    auto refuse = [&](const QString& why) {
        r.error = field.name + QStringLiteral(": ") + why;
        return r;
    };
    if (t.isEmpty())
        return refuse(QStringLiteral("nav norādīts skaitlis"));

    qsizetype at = 0;
    bool negative = false;
    if (t[0] == u'-' || t[0] == u'+') {
        if (!field.signAllowed)
            return refuse(QStringLiteral("%1 — zīme \"%2\" šeit nav atļauta, skaitlim jābūt bez zīmes")
                              .arg(quoted(t), t[0]));
        negative = t[0] == u'-';
        at = 1;
    }
    QString whole;
    QString frac;
    bool point = false;
    for (; at < t.size(); ++at) {
        const QChar c = t[at];
        if (isDigit(c)) {
            (point ? frac : whole) += c;
        } else if ((c == u'.' || c == u',') && !point) {
            point = true;
        } else {
            return refuse(QStringLiteral("%1 nav skaitlis (atļauti tikai cipari ar vienu komatu vai punktu)")
                              .arg(quoted(t)));
        }
    }
    if (whole.isEmpty() && frac.isEmpty())
        return refuse(QStringLiteral("%1 nav skaitlis (atļauti tikai cipari ar vienu komatu vai punktu)").arg(quoted(t)));

    // leading zeros are no digits of the value
    qsizetype firstSignificant = 0;
    while (firstSignificant < whole.size() && whole[firstSignificant] == u'0')
        ++firstSignificant;
    whole = whole.mid(firstSignificant);
    const int scale = qBound(0, field.scale, kMaxDigits);
    const int wholeDigits = std::min(field.wholeDigits, kMaxDigits - scale);
    if (whole.size() > wholeDigits)
        return refuse(QStringLiteral("%1 ir pārāk daudz ciparu (ne vairāk kā %2 pirms komata)")
                          .arg(quoted(t))
                          .arg(wholeDigits));
    if (frac.size() > kMaxTypedDecimals)
        return refuse(QStringLiteral("%1 ir pārāk daudz ciparu aiz komata (ne vairāk kā %2)")
                          .arg(quoted(t))
                          .arg(kMaxTypedDecimals));

    // at most 18 digits: inside 64 bits, also after rounding up
    qint64 units = 0;
    for (const QChar c : whole)
        units = units * 10 + (c.unicode() - u'0');
    for (int i = 0; i < scale; ++i)
        units = units * 10 + (i < frac.size() ? frac[i].unicode() - u'0' : 0);
    // half away from zero: the first dropped digit decides, the rest can only add
    if (frac.size() > scale && frac[scale] >= u'5')
        ++units;
    r.value = Decimal{negative ? -units : units, scale};
    return r;
}

qint64 RoundUnits(qint64 units, int fromScale, int toScale)
{
    return kv::db::Rescale(units, fromScale, toScale);
}

Decimal AtScale(const Decimal& value, int scale)
{
    return Decimal{RoundUnits(value.units, value.scale, scale), scale};
}

double ToDouble(const Decimal& value)
{
    return double(value.units) / double(pow10(value.scale));
}

std::optional<qint64> UnitsOf(double value, int scale)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double scaled = RoundDigits(scale, value) * double(pow10(scale));
    if (std::fabs(scaled) >= 9.0e18)
        return std::nullopt;
    return qint64(std::llround(scaled));
}

QChar WorkstationDecimalPoint()
{
    return kv::settings::decimalPoint();
}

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
