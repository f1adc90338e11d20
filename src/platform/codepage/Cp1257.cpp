#include "platform/codepage/Cp1257.h"

#include <algorithm>

#include <QHash>
#include <QStringDecoder>
#include <array>
#include <iconv.h>

namespace kv::cp1257 {

namespace {

struct Table {
    std::array<char16_t, 256> toUnicode{};
    QHash<char16_t, unsigned char> fromUnicode;

    Table()
    {
        iconv_t cd = iconv_open("UTF-16LE", "CP1257");
        for (int b = 0; b < 256; ++b) {
            char in = char(b);
            char16_t out = 0xFFFD;
            char* ip = &in;
            char* op = reinterpret_cast<char*>(&out);
            size_t il = 1, ol = 2;
            if (cd != iconv_t(-1)) {
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                if (iconv(cd, &ip, &il, &op, &ol) == size_t(-1))
                    out = 0xFFFD;
            } else if (b < 128) {
                out = char16_t(b);
            }
            toUnicode[size_t(b)] = out;
            if (out != 0xFFFD && !fromUnicode.contains(out))
                fromUnicode.insert(out, static_cast<unsigned char>(b));
        }
        if (cd != iconv_t(-1))
            iconv_close(cd);
    }
};

const Table& table()
{
    static const Table t;
    return t;
}

} // namespace

QByteArray encode(const QString& text)
{
    const Table& t = table();
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const auto it = t.fromUnicode.constFind(c.unicode());
        out.append(it == t.fromUnicode.cend() ? '?' : char(it.value()));
    }
    return out;
}

QString decode(const QByteArray& bytes)
{
    const Table& t = table();
    QString out;
    out.reserve(bytes.size());
    for (const char b : bytes)
        out.append(QChar(t.toUnicode[static_cast<unsigned char>(b)]));
    return out;
}

bool canEncode(const QString& text)
{
    const Table& t = table();
    for (const QChar c : text)
        if (!t.fromUnicode.contains(c.unicode()))
            return false;
    return true;
}

QString decodeFile(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder dec(QStringDecoder::Utf16);
        return dec.decode(bytes);
    }
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) {
        // stateless: a sequence cut off at the end is an error too, not
        // input held back for more (which would drop the file's last letter)
        QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        const QString text = utf8.decode(bytes);
        if (!utf8.hasError())
            return text;
    }
    return decode(bytes);
}

QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\n' && c != u'\r')
            continue;
        lines << text.mid(start, i - start);
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

QString blankControls(const QString& text, bool keepBreaks)
{
    QString out = text;
    for (QChar& c : out) {
        if (c.category() != QChar::Other_Control)
            continue;
        if (keepBreaks && (c == u'\t' || c == u'\n' || c == u'\r'))
            continue;
        c = u' ';
    }
    return out;
}

} // namespace kv::cp1257
