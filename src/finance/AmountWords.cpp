/*
 * Spells a cent amount in Latvian words and builds the VAT caption for the same printout.
 * AmountInWords strips the sign, splits the amount into euros and cents, pads the euros to nine
 * characters and has group() word them three at a time as millions, thousands and the rest. The
 * digit helpers look single characters up in fixed tables, and each word brings its own trailing
 * space, so pieces are joined without separators. Nothing is shared between calls except constant
 * text.
 */
#include "finance/AmountWords.h"

#include <QList>
#include <algorithm>
#include <cmath>

namespace kv::finance {

namespace {

const QString kCurrency = QStringLiteral("EUR");
const QString kSubUnit = QStringLiteral("centi");

// Digit '1'..'9' to its word; every word ends in a space; anything else
// (0, a padding space) is empty.
QString fromTable(QChar digit, const char16_t* const (&table)[9])
{
    if (digit < u'1' || digit > u'9')
        return {};
    return QString::fromUtf16(table[digit.unicode() - u'1']);
}

QString units(QChar d)
{
    static const char16_t* const t[9] = {u"viens ",  u"divi ",     u"trīs ",    u"četri ", u"pieci ",
                                         u"seši ",   u"septiņi ",  u"astoņi ",  u"deviņi "};
    return fromTable(d, t);
}

QString tens(QChar d)
{
    // The entry for '1' is empty because 10 to 19 are single words: group() and the cents branch
    // test for a leading '1' and call teens() instead.
    static const char16_t* const t[9] = {u"",           u"divdesmit ",   u"trīsdesmit ",
                                         u"četrdesmit ", u"piecdesmit ",  u"sešdesmit ",
                                         u"septiņdesmit ", u"astoņdesmit ", u"deviņdesmit "};
    return fromTable(d, t);
}

QString hundreds(QChar d)
{
    static const char16_t* const t[9] = {u"viens simts ",  u"divi simti ",   u"trīs simti ",
                                         u"četri simti ",  u"pieci simti ",  u"seši simti ",
                                         u"septiņi simti ", u"astoņi simti ", u"deviņi simti "};
    return fromTable(d, t);
}

QString teens(QChar d)
{
    if (d == u'0')
        return QStringLiteral("desmit ");
    static const char16_t* const t[9] = {u"vienpadsmit ",  u"divpadsmit ",   u"trīspadsmit ",
                                         u"četrpadsmit ",  u"piecpadsmit ",  u"sešpadsmit ",
                                         u"septiņpadsmit ", u"astoņpadsmit ", u"deviņpadsmit "};
    return fromTable(d, t);
}

// Three digits (spaces for leading zeros): the words and the units word
// alone, which decides "miljons"/"miljoni".
QString group(const QString& three, QString* unitsWord)
{
    QString out = hundreds(three[0]);
    if (three[1] == u'1') {
        out += teens(three[2]);
        // With 11 the units word stays empty, so the caller picks the plural "tūkstoši"; with 21
        // it is "viens " and the singular "tūkstotis" follows.
        unitsWord->clear();
    } else {
        *unitsWord = units(three[2]);
        out += tens(three[1]) + *unitsWord;
    }
    return out;
}

QString capitalised(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

} // namespace

std::optional<QString> AmountInWords(Cents amount)
{
    const bool negative = amount < 0;
    const Cents a = negative ? -amount : amount;
    if (a == 0)
        return QStringLiteral("0 EUR 0 centi");
    if (a > kLargestAmountInWords)
        return std::nullopt;

    // Two digits with a leading zero, so c[0] and c[1] always exist: 5 cents gives "05", whose
    // tens word is empty.
    const QString c = QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
    QString cents;
    if (c == QLatin1String("00"))
        cents = QStringLiteral(" 00 ") + kSubUnit;
    else if (c[0] == u'1')
        cents = teens(c[1]) + QStringLiteral("  ") + kSubUnit;
    else
        cents = tens(c[0]) + u' ' + units(c[1]) + u' ' + kSubUnit;

    const QString sign = negative ? QStringLiteral("mīnus ") : QString();
    // Below one euro all three groups would be empty, so "nulle" is written out here. The sign
    // goes in before capitalising, giving "Mīnus nulle" rather than two capitals.
    if (a < 100)
        return QStringLiteral("** ") + capitalised(sign + QStringLiteral("nulle ")) + kCurrency + u' ' + cents;

    // The range check above guarantees at most nine digits, so the three slices always line up.
    // 123456 cents gives 1234, padded to "     1234" and cut into "   ", "  1" and "234".
    const QString digits = QStringLiteral("%1").arg(a / 100, 9, 10, QLatin1Char(' '));
    QString millionsUnit, thousandsUnit, unitsUnit;
    QString millions = group(digits.mid(0, 3), &millionsUnit);
    QString thousands = group(digits.mid(3, 3), &thousandsUnit);
    const QString rest = group(digits.mid(6, 3), &unitsUnit);
    const QString one = QStringLiteral("viens ");
    // An empty group gets no scale word, so 5 000 000 does not mention thousands.
    if (!millions.isEmpty())
        millions += millionsUnit == one ? QStringLiteral("miljons ") : QStringLiteral("miljoni ");
    if (!thousands.isEmpty())
        thousands += thousandsUnit == one ? QStringLiteral("tūkstotis ") : QStringLiteral("tūkstoši ");
    QString words = millions + thousands + rest;
    if (!words.isEmpty())
        words += kCurrency + u' ';
    return u' ' + capitalised(sign + words) + cents;
}

QString VatCaption(const QList<double>& rates)
{
    QList<double> distinct;
    for (double r : rates) {
        // Rounding to two decimals comes before the duplicate test, so rates that differ only by
        // floating-point noise appear once.
        const double rounded = std::round(r * 100) / 100;
        if (!distinct.contains(rounded))
            distinct << rounded;
    }
    std::sort(distinct.begin(), distinct.end());
    if (distinct.isEmpty())
        distinct << 0;
    QStringList parts;
    for (double r : distinct)
        parts << QString::number(r, 'g', 6) + QStringLiteral(" %");
    return QStringLiteral("PVN ") + parts.join(QStringLiteral(", ")) + u' ';
}

} // namespace kv::finance
