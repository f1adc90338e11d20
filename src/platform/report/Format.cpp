/*
 * Turns a QVariant into the text a printout shows. An empty format goes straight to the plain
 * display text; otherwise the format's own characters decide between the printf-like, number-mask
 * and date paths, and a value that does not suit a mask or date format falls back to the plain
 * text. Numbers are built with "." and take the workstation's separator late, so parsing and
 * rounding do not depend on it.
 */
#include "platform/report/Format.h"

#include "platform/numbers/Numbers.h"
#include "platform/settings/DecimalPoint.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>

namespace kv::report {

namespace {

// Every number a printout shows takes the workstation's separator, the one
// the program's other amounts and files take.
QChar decimalPoint()
{
    return kv::settings::decimalPoint();
}

QString withDecimalPoint(QString text)
{
    const QChar point = decimalPoint();
    if (point != u'.')
        text.replace(u'.', point);
    return text;
}

// Bool is left out, as are texts: toNumber gives those a second chance by parsing their string
// form.
bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Int: case QMetaType::UInt:
    case QMetaType::LongLong: case QMetaType::ULongLong: case QMetaType::Short: case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool toNumber(const QVariant& v, double& out)
{
    bool ok = false;
    if (isNumber(v)) {
        out = v.toDouble(&ok);
        return ok;
    }
    // A text typed with the workstation's separator is read as a number: with "," set, "12,5"
    // becomes 12.5. One written with "." is read as well.
    QString text = v.toString().trimmed();
    text.replace(decimalPoint(), u'.');
    out = text.toDouble(&ok);
    return ok;
}

// A bare time needs some valid date, since a QDateTime without one is invalid and formatValue
// would then ignore the format. The date shows only if the format asks for it.
QDateTime toDateTime(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    if (v.typeId() == QMetaType::QTime)
        return QDateTime(QDate(1899, 12, 30), v.toTime());
    return v.toDateTime();
}

// Thousands go apart by what the decimal separator leaves free: "," after a
// ".", a no-break space (as in Latvian) after a ",".
QString groupSeparator()
{
    return decimalPoint() == u',' ? QStringLiteral("\u00A0") : QStringLiteral(",");
}

// Expects bare digits, no sign or decimals. A separator goes in wherever a multiple of three
// digits is left, but not at the front: "1234567" gives "1,234,567" and "123" stays whole.
QString groupThousands(const QString& digits)
{
    const QString sep = groupSeparator();
    QString out;
    for (int i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += sep;
        out += digits.at(i);
    }
    return out;
}

// The mask runs from the first "0" or "#" through the mask characters that follow; text around it
// is copied unchanged. With "." as separator, 1234.5 under "#,##0.00" becomes "1234.50", then
// "1,234.50".
QString numberMask(double value, const QString& format)
{
    const auto isMaskChar = [](QChar c) { return c == u'0' || c == u'#' || c == u',' || c == u'.'; };
    int first = 0;
    while (first < format.size() && !(format.at(first) == u'0' || format.at(first) == u'#'))
        ++first;
    int last = first;
    while (last < format.size() && isMaskChar(format.at(last)))
        ++last;
    const QString mask = format.mid(first, last - first);
    // In the mask "." is the decimal point and "," asks for grouping, whatever the workstation
    // uses; only the output follows its setting.
    const int dot = mask.indexOf(u'.');
    const QString intPart = dot < 0 ? mask : mask.left(dot);
    const QString decPart = dot < 0 ? QString() : mask.mid(dot + 1);
    // A "0" is a digit that must show and a "#" one that may: "0.0#" shows 2.5 as "2.5" and 2.25
    // as "2.25".
    const int minDec = static_cast<int>(decPart.count(u'0'));
    const int maxDec = static_cast<int>(decPart.count(u'0') + decPart.count(u'#'));
    const int minInt = static_cast<int>(intPart.count(u'0'));

    const double rounded = kv::numbers::RoundDigits(maxDec, value);
    // Digits are built without the sign, so padding and grouping need not step around it.
    QString fixed = QString::number(std::fabs(rounded), 'f', maxDec);
    QString whole = fixed.section(u'.', 0, 0);
    QString frac = fixed.section(u'.', 1);
    while (frac.size() > minDec && frac.endsWith(u'0'))
        frac.chop(1);
    // Without a "0" before the point a zero whole part disappears: 0.5 under "#.00" gives ".50".
    if (whole == u"0" && minInt == 0)
        whole.clear();
    while (whole.size() < minInt)
        whole.prepend(u'0');
    if (intPart.contains(u','))
        whole = groupThousands(whole);
    QString text = whole;
    if (!frac.isEmpty())
        text += decimalPoint() + frac;
    // The sign comes from the rounded value, so -0.001 under "0.00" prints "0.00" and not "-0.00".
    if (rounded < 0 && std::fabs(rounded) > 0)
        text.prepend(u'-');
    return format.left(first) + text + format.mid(last);
}

// Reads one conversion at the very start of the format; whatever follows it is appended after the
// padding. "%8.2f" turns 3.14159 into "3.14" behind four spaces.
QString printfFormat(const QVariant& value, const QString& format)
{
    // %[-][width][.precision](f|d|s)
    int i = 1;
    bool left = false;
    if (i < format.size() && format.at(i) == u'-') {
        left = true;
        ++i;
    }
    int width = 0;
    while (i < format.size() && format.at(i).isDigit())
        width = width * 10 + format.at(i++).digitValue();
    int precision = -1;
    if (i < format.size() && format.at(i) == u'.') {
        ++i;
        precision = 0;
        while (i < format.size() && format.at(i).isDigit())
            precision = precision * 10 + format.at(i++).digitValue();
    }
    // A format that ends before its conversion letter is treated as "%s".
    const QChar conv = i < format.size() ? format.at(i).toLower() : QChar(u's');
    const QString rest = i < format.size() ? format.mid(i + 1) : QString();
    QString body;
    double number = 0;
    if (conv == u'f' && toNumber(value, number)) {
        // Six decimals when none are given, as in C's printf.
        const int decimals = precision < 0 ? 6 : precision;
        body = withDecimalPoint(QString::number(kv::numbers::RoundDigits(decimals, number), 'f', decimals));
    } else if (conv == u'd' && toNumber(value, number)) {
        body = QString::number(static_cast<qint64>(kv::numbers::RoundDigits(0, number)));
    } else {
        body = displayText(value);
        // For "%s" the precision is a maximum length: "%.3s" shortens "abcdef" to "abc".
        if (precision >= 0)
            body.truncate(precision);
    }
    // The width is a minimum: a longer text is kept whole and may push out a column lined up by
    // spaces.
    if (body.size() < width)
        body = left ? body.leftJustified(width) : body.rightJustified(width);
    return body + rest;
}

} // namespace

QString displayText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A time of exactly midnight cannot be told from a date without a time, so it prints as
        // the date alone.
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("dd.MM.yyyy"));
        return dt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    }
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen digits hide binary noise, so 0.1 + 0.2 shows as 0.3. From 1e15 up this form
        // switches to an exponent.
        return withDecimalPoint(QString::number(value.toDouble(), 'g', 15));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray:
        return {};
    default:
        return value.toString();
    }
}

QString formatValue(const QVariant& value, const QString& format)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (format.isEmpty())
        return displayText(value);
    // Must come before the mask test, because "%10.2f" contains a "0" and would otherwise be taken
    // for a number mask.
    if (format.startsWith(u'%'))
        return printfFormat(value, format);
    if (format.contains(u'0') || format.contains(u'#')) {
        double number = 0;
        return toNumber(value, number) ? numberMask(number, format) : displayText(value);
    }
    const QDateTime dt = toDateTime(value);
    return dt.isValid() ? dt.toString(format) : displayText(value);
}

} // namespace kv::report
