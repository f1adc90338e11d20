/*
 * Text helpers without database or shared state: searching, replacing, cutting into pieces and
 * choosing the word for a count. Each works on its arguments alone and returns a new value.
 */
#include "core/MyProcStrings.h"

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
        // Stepping one character, not the whole match, lets occurrences overlap: the second "aa"
        // in "aaa" is at position 2.
        from = at + 1; // after the first character of this occurrence
    }
    return static_cast<int>(total);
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
    // A width of 0 would never advance the loop below.
    if (width < 1)
        return text.isEmpty() ? QString() : text.trimmed() + u' ';
    QString out;
    for (qsizetype at = 0; at < text.size(); at += width)
        out += text.mid(at, width).trimmed() + u' ';
    return out;
}

QString StripLatvianDiacritics(const QString& text)
{
    // Both texts must stay the same length and in the same order, since letters are paired by
    // position.
    return TranslateChars(text, QStringLiteral("ĀČĒĢĪĶĻŅŠŪŽāčēģīķļņšūž"), QStringLiteral("ACEGIKLNSUZacegiklnsuz"));
}

QString CountWord(qint64 n, const QString& one, const QString& many)
{
    const qint64 a = n < 0 ? -n : n;
    // 21 gives `one`; 11 and 111 give `many`, because their last two digits are 11.
    return a % 10 == 1 && a % 100 != 11 ? one : many;
}

} // namespace kv::core
