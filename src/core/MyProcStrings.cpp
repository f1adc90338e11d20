#include "core/MyProcStrings.h"

#include "core/Amounts.h"

#include <sodium.h>
#include <stdexcept>

namespace kv::core {

int PosNth(const QString& searched, const QString& text, int n)
{
    if (n < 1 || searched.isEmpty())
        return 0;
    qsizetype total = 0;
    qsizetype from = 0; // the remaining text starts here
    for (int i = 0; i < n; ++i) {
        const qsizetype at = text.indexOf(searched, from);
        if (at < 0)
            return 0;
        total = at + 1;
        from = at + 1; // after the first character of this occurrence
    }
    return static_cast<int>(total);
}

QString CsvQuoted(const QString& text)
{
    if (!text.contains(u';') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    return u'"' + QString(text).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
}

QVariant CsvField(const QString& line, int field, int kind, const QString& delimiter, bool* ok)
{
    if (ok)
        *ok = true;
    if (kind != CsvText && kind != CsvNumber)
        return {};
    const QString delim = delimiter.isEmpty() ? QStringLiteral(";") : delimiter;
    QString text;
    if (field >= 1) {
        qsizetype start = 0;
        bool present = true;
        if (field > 1) {
            const int before = PosNth(delim, line, field - 1);
            if (before == 0)
                present = false;
            else
                start = before - 1 + delim.size();
        }
        if (present) {
            const int end = PosNth(delim, line, field);
            text = end == 0 ? line.mid(start) : line.mid(start, end - 1 - start);
        }
    }
    if (kind == CsvText)
        return text;
    return CsvNumberValue(text, ok);
}

QStringList CsvFields(const QString& line, QChar delimiter)
{
    return line.split(delimiter);
}

QVariant CsvNumberValue(const QString& text, bool* ok)
{
    if (ok)
        *ok = true;
    if (text.trimmed().isEmpty())
        return 0.0;
    // the one number reader: "," or "." as the point, no exponent, no "nan"
    const AmountReading r = ReadAmount(text, NumberField(QString(), 6, true));
    if (!r.ok()) {
        if (ok)
            *ok = false;
        return {};
    }
    return ToDouble(*r.value);
}

QString TranslateChars(const QString& text, const QString& find, const QString& replace)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const qsizetype j = find.indexOf(c);
        if (j < 0)
            out += c;
        else if (j < replace.size())
            out += replace.at(j);
    }
    return out;
}

QString ReplaceAll(const QString& text, const QString& searched, const QString& replacement)
{
    if (searched.isEmpty())
        return text;
    return QString(text).replace(searched, replacement, Qt::CaseSensitive);
}

QString WrapByWidth(const QString& text, int width)
{
    if (width < 1)
        return text.isEmpty() ? QString() : text.trimmed() + u' ';
    QString out;
    for (qsizetype at = 0; at < text.size(); at += width)
        out += text.mid(at, width).trimmed() + u' ';
    return out;
}

QString StripLatvianDiacritics(const QString& text)
{
    return TranslateChars(text, QStringLiteral("ĀČĒĢĪĶĻŅŠŪŽāčēģīķļņšūž"), QStringLiteral("ACEGIKLNSUZacegiklnsuz"));
}

QString RandomCode6()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
    // 100000 up to but not including 999999.
    return QString::number(100000 + randombytes_uniform(999999 - 100000));
}

} // namespace kv::core
