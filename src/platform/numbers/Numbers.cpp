/*
 * Rounds numbers and turns decimal text into whole units of a power of ten. Floating values go
 * through roundWhole(), whose tolerance absorbs the error of binary fractions, while scaled
 * integers are rounded exactly. Text is split into digit strings by SplitDecimal() and put
 * together by UnitsAt() without passing through floating point.
 */
#include "platform/numbers/Numbers.h"

#include <cmath>

namespace kv::numbers {

namespace {

// A scaled floating value as a whole number: away from zero from a fraction
// of 0.49999999 on, else toward zero.
double roundWhole(double s)
{
    // fmod() keeps the sign of s, hence the mirrored test below. 1.005 at two decimals arrives as
    // about 100.49999999999999; its fraction passes the limit, and floor(s + 1) gives 101.
    const double f = std::fmod(s, 1.0);
    if (s > 0)
        return f >= 0.49999999 ? std::floor(s + 1) : std::floor(s);
    return f <= -0.49999999 ? std::ceil(s - 1) : std::ceil(s);
}

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// 18 digits always fit 64 bits, also one unit more after rounding up.
constexpr int kMaxDigits = 18;

} // namespace

double RoundDigits(int decimals, double value)
{
    const double scale = std::pow(10.0, decimals);
    return roundWhole(value * scale) / scale;
}

std::optional<qint64> UnitsOf(double value, int scale)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double s = value * std::pow(10.0, scale);
    // Scaling can overflow to infinity even for a finite value. The bound lies below the 64-bit
    // limit of about 9.22e18, so the rounded result still converts.
    if (!std::isfinite(s) || std::fabs(s) >= 9.0e18)
        return std::nullopt;
    return qint64(roundWhole(s));
}

qint64 RoundUnits(qint64 units, int fromScale, int toScale)
{
    qint64 v = units;
    // The product is not checked: the caller must pass units that still fit 64 bits at the larger
    // scale.
    for (int s = fromScale; s < toScale; ++s)
        v *= 10;
    if (fromScale <= toScale)
        return v;
    qint64 div = 1;
    for (int s = toScale; s < fromScale; ++s)
        div *= 10;
    const qint64 q = v / div;
    // The remainder takes the sign of v. -1235 from scale 3 to 2 gives q = -123 and r = -5, and as
    // -10 <= -10 the result is -124.
    const qint64 r = v % div;
    if (r * 2 >= div)
        return q + 1;
    if (r * 2 <= -div)
        return q - 1;
    return q;
}

int DecimalParts::significantDecimals() const
{
    qsizetype n = fraction.size();
    while (n > 0 && fraction[n - 1] == u'0')
        --n;
    return int(n);
}

std::optional<DecimalParts> SplitDecimal(const QString& text)
{
    const QString t = text.trimmed();
    DecimalParts p;
    qsizetype at = 0;
    if (!t.isEmpty() && (t[0] == u'-' || t[0] == u'+'))
        p.sign = t[at++];
    bool point = false;
    for (; at < t.size(); ++at) {
        const QChar c = t[at];
        if (isDigit(c))
            (point ? p.fraction : p.whole) += c;
        else if ((c == u'.' || c == u',') && !point)
            point = true;
        else
            return std::nullopt;
    }
    // ".5" and "5." pass, a lone sign or point does not. This must precede the removal of zeros,
    // or "0" would be refused as empty.
    if (p.whole.isEmpty() && p.fraction.isEmpty())
        return std::nullopt;
    qsizetype zeros = 0;
    while (zeros < p.whole.size() && p.whole[zeros] == u'0')
        ++zeros;
    p.whole.remove(0, zeros);
    return p;
}

std::optional<qint64> UnitsAt(const DecimalParts& parts, int scale)
{
    // Leading zeros are already gone and do not count. At scale 2 there is room for 16 whole
    // digits.
    if (scale < 0 || parts.whole.size() + scale > kMaxDigits)
        return std::nullopt;
    qint64 units = 0;
    for (const QChar c : parts.whole)
        units = units * 10 + (c.unicode() - u'0');
    // Missing decimals count as zeros: "12" and "3" at scale 2 make 1230.
    for (int i = 0; i < scale; ++i)
        units = units * 10 + (i < parts.fraction.size() ? parts.fraction[i].unicode() - u'0' : 0);
    // the first dropped digit decides; the ones after it can only add
    if (parts.fraction.size() > scale && parts.fraction[scale] >= u'5')
        ++units;
    // The sign comes last, so rounding up the magnitude moves away from zero: -12.345 at scale 2
    // becomes 1234, then 1235, then -1235.
    return parts.negative() ? -units : units;
}

} // namespace kv::numbers
