/*
 * Encodes single values for a mail message: header texts, names, file name parameters, base64
 * blocks and dates. Texts bound for a header first pass through singleLine(), then stay plain or
 * quoted if they are simple ASCII, and are otherwise cut into encoded pieces. The cutting works on
 * whole characters from utf8Characters(), so no piece ends in the middle of one. The functions
 * share no state; callers pass the starting column where it matters.
 */
#include "platform/mail/MimeEncoding.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>

namespace kv::mail::mime {

namespace {

constexpr int lineLimit = 78;
constexpr int wordOverhead = 12;   // "=?UTF-8?B?" and "?="
constexpr int maxWordPayload = 45; // 60 base64 characters: a word of 72, under the 75 allowed

bool isPrintableAscii(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}

// Bytes of UTF-8 that fit in a word starting at column `used`.
int payloadFor(int used)
{
    // Four base64 characters carry three bytes. At column 9 the room is 78 - 9 - 12 = 57, which
    // gives 14 groups or 42 bytes. The lower bound of 3 keeps a column near or past the limit from
    // giving zero or less.
    const int room = std::min(lineLimit - used - wordOverhead, 60);
    return std::clamp(room / 4 * 3, 3, maxWordPayload);
}

// The UTF-8 bytes of each character: pieces of an encoded text never split one.
QList<QByteArray> utf8Characters(const QString& text)
{
    QList<QByteArray> out;
    // A surrogate pair is taken as one unit, so an emoji becomes a single 4-byte piece.
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype len = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        out.append(text.mid(i, len).toUtf8());
        i += len;
    }
    return out;
}

QByteArray encodedWords(const QString& text, int used)
{
    QList<QByteArray> words;
    QByteArray chunk;
    int limit = payloadFor(used);
    for (const QByteArray& bytes : utf8Characters(text)) {
        // An empty chunk takes its character whatever the limit, so a 4-byte one still fits a
        // limit of 3. Later words start at column 1, behind the folding space. Readers drop the
        // white space between encoded words, so the folds add nothing to the text.
        if (!chunk.isEmpty() && chunk.size() + bytes.size() > limit) {
            words.append(chunk);
            chunk.clear();
            limit = payloadFor(1);
        }
        chunk += bytes;
    }
    if (!chunk.isEmpty())
        words.append(chunk);
    QList<QByteArray> encoded;
    for (const QByteArray& w : words)
        encoded.append("=?UTF-8?B?" + w.toBase64() + "?=");
    return encoded.join("\r\n ");
}

QByteArray quoted(const QString& text)
{
    QByteArray out = "\"";
    for (const char c : text.toLatin1()) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

// A 60-character name without escapes makes a line of 11 + 60 + 1 = 72 as `filename="..."`.
bool needsExtendedName(const QString& fileName)
{
    return !isPrintableAscii(fileName) || fileName.size() > 60;
}

// "*", "'" and "%" are left out because they have a meaning of their own in RFC 2231 values.
bool isAttrChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || QByteArrayView("!#$&+-.^_`|~").contains(c);
}

} // namespace

QString singleLine(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || u == 0x85 || u == 0x2028 || u == 0x2029)
            c = u' ';
    }
    return out;
}

QByteArray headerText(const QString& text, int used)
{
    const QString line = singleLine(text);
    // Plain text containing "=?" is encoded too, or a reader could take it for an encoded word.
    if (isPrintableAscii(line) && !line.contains(u"=?") && used + line.size() <= lineLimit)
        return line.toLatin1();
    return encodedWords(line, used);
}

QByteArray displayName(const QString& name)
{
    const QString line = singleLine(name).trimmed();
    if (line.isEmpty())
        return {};
    if (isPrintableAscii(line) && !line.contains(u"=?"))
        return quoted(line);
    // Column 1 allows a first word of 72 characters, which behind "From: " ends exactly at 78.
    return encodedWords(line, 1);
}

// The 8 columns in the encoded form are ` name="` and the closing quote.
QByteArray contentTypeName(const QString& fileName)
{
    const QString name = singleLine(fileName);
    if (!needsExtendedName(name))
        return "; name=" + quoted(name);
    // Readers that do not know RFC 2231 still show this one.
    return ";\r\n name=\"" + encodedWords(name, 8) + "\"";
}

QByteArray dispositionFileName(const QString& fileName)
{
    const QString name = singleLine(fileName);
    if (!needsExtendedName(name))
        return ";\r\n filename=" + quoted(name);

    // Each section on a line of its own: " filename*12*=" and the first one's
    // "UTF-8''" leave room for this many characters within 78.
    QList<QByteArray> pieces;
    QByteArray piece;
    for (const QByteArray& character : utf8Characters(name)) {
        QByteArray one;
        // Bytes outside the set become "%" and two hex digits: "ā" turns into "%C4%81", six
        // characters that stay in one section.
        for (const char c : character)
            one += isAttrChar(c) ? QByteArray(1, c) : "%" + QByteArray(1, c).toHex().toUpper();
        // The first section has 20 characters before its text, so 20 + 55 and a closing ";" make
        // 76. Later ones have up to 14, which makes 77 with 62.
        if (!piece.isEmpty() && piece.size() + one.size() > (pieces.isEmpty() ? 55 : 62)) {
            pieces.append(piece);
            piece.clear();
        }
        piece += one;
    }
    pieces.append(piece);
    if (pieces.size() == 1)
        return ";\r\n filename*=UTF-8''" + pieces.first();
    QByteArray out;
    for (qsizetype i = 0; i < pieces.size(); ++i)
        out += ";\r\n filename*" + QByteArray::number(i) + "*=" + (i == 0 ? "UTF-8''" : "") + pieces.at(i);
    return out;
}

// Results can be joined only if each input but the last is a multiple of 57 bytes; otherwise a
// short line or padding lands in the middle. 100 bytes give 136 characters, in lines of 76 and 60.
QByteArray base64Lines(const QByteArray& data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    out.reserve(encoded.size() + encoded.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        out += encoded.mid(i, 76) + "\r\n";
    return out;
}

QByteArray dateValue(const QDateTime& moment)
{
    // The sign is split off before dividing, so -210 minutes becomes "-0330". The C locale keeps
    // day and month names English on any system.
    const int offset = moment.offsetFromUtc() / 60;
    const int absOffset = std::abs(offset);
    const QString zone = QString(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        + QStringLiteral("%1%2").arg(absOffset / 60, 2, 10, QLatin1Char('0')).arg(absOffset % 60, 2, 10, QLatin1Char('0'));
    return (QLocale::c().toString(moment, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")) + u' ' + zone).toLatin1();
}

QString crlf(const QString& text)
{
    QString out = text;
    // Pairs are reduced first; otherwise the "\r" of a "\r\n" would become a second line break.
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(u'\r', u'\n');
    out.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return out;
}

} // namespace kv::mail::mime
