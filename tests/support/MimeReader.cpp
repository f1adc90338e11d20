/*
 * Takes a mail message apart so that a test can check its headers, parameters and contents.
 * parseMime() splits headers from body and calls itself for the parts of a multipart body, which
 * gives a tree of MimePart. Headers and bodies are kept there still encoded; decoding happens when
 * decodedHeader(), params() or content() is asked. Lookups rely on parseMime() having stored the
 * header names in lower case.
 */
#include "support/MimeReader.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace kv::test {

namespace {

// A charset the decoder doesn't know is read as Latin-1, so the text comes out in some form and
// not empty.
QString decodeCharset(const QByteArray& charset, const QByteArray& bytes)
{
    QStringDecoder decoder(charset.constData());
    return decoder.isValid() ? decoder.decode(bytes) : QString::fromLatin1(bytes);
}

// Undoes quoted-printable and the Q form of header words: "=41" gives "A". An "=" with fewer than
// two characters after it is kept as it stands.
QByteArray decodeQ(QByteArray text, bool underscoreIsSpace)
{
    // Done before the hex codes are read, so an underscore written as "=5F" stays an underscore.
    if (underscoreIsSpace)
        text.replace('_', ' ');
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '=' && text.mid(i + 1, 2) == "\r\n") {
            i += 2; // soft line break
        } else if (text[i] == '=' && i + 2 < text.size()) {
            out += QByteArray::fromHex(text.mid(i + 1, 2));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

QByteArray percentDecode(const QByteArray& text)
{
    return QByteArray::fromPercentEncoding(text);
}

} // namespace

// Decodes the encoded words in a header and leaves the text around them: "=?UTF-8?Q?a_b?=
// =?UTF-8?Q?c?=" gives "a bc". A value without such words comes back unchanged.
QString decodeWords(const QByteArray& value)
{
    static const QRegularExpression word(QStringLiteral("=\\?([^?]+)\\?([BbQq])\\?([^?]*)\\?="));
    const QString text = QString::fromLatin1(value);
    QString out;
    qsizetype pos = 0;
    bool previousWasWord = false;
    auto it = word.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString between = text.mid(pos, m.capturedStart() - pos);
        // White space between two encoded words is not part of the text.
        if (!(previousWasWord && between.trimmed().isEmpty()))
            out += between;
        // A charset may carry a language after a star, as in "UTF-8*en"; only the part before the
        // star names the charset.
        const QByteArray charset = m.captured(1).toLatin1().split('*').first();
        const QByteArray payload = m.captured(3).toLatin1();
        const QByteArray bytes = m.captured(2).toUpper() == u"B" ? QByteArray::fromBase64(payload) : decodeQ(payload, true);
        out += decodeCharset(charset, bytes);
        pos = m.capturedEnd();
        previousWasWord = true;
    }
    out += text.mid(pos);
    return out;
}

MimePart parseMime(const QByteArray& data)
{
    MimePart part;
    if (data.startsWith("\r\n")) { // a part without headers
        part.body = data.mid(2);
        return part;
    }
    const qsizetype split = data.indexOf("\r\n\r\n");
    // Without an empty line the whole input counts as headers and the body is empty.
    const QByteArray head = split < 0 ? data : data.left(split);
    part.body = split < 0 ? QByteArray() : data.mid(split + 4);

    for (const QByteArray& line : head.split('\n')) {
        const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
        // A line that begins with a space or tab continues the header before it.
        if ((l.startsWith(' ') || l.startsWith('\t')) && !part.headers.isEmpty()) {
            part.headers.last().second += l; // unfold: drop the line break, keep the space
            continue;
        }
        const qsizetype colon = l.indexOf(':');
        if (colon > 0)
            part.headers.append({l.left(colon).trimmed().toLower(), l.mid(colon + 1).trimmed()});
    }

    if (part.mimeType().startsWith(u"multipart/")) {
        // The line break before a boundary belongs to the boundary, so it is part of the delimiter
        // and does not end up in the body of the part before it.
        const QByteArray delimiter = "\r\n--" + part.params("content-type").value(QStringLiteral("boundary")).toLatin1();
        // The added line break lets the first boundary match even when the body begins with it.
        QByteArray rest = "\r\n" + part.body;
        qsizetype at = rest.indexOf(delimiter);
        while (at >= 0) {
            const qsizetype start = at + delimiter.size();
            // Two dashes after the boundary mark the end of the parts; text after that is ignored.
            if (rest.mid(start, 2) == "--")
                break;
            const qsizetype lineEnd = rest.indexOf("\r\n", start);
            const qsizetype next = rest.indexOf(delimiter, lineEnd);
            // A part runs from the line after its boundary to the next delimiter, or to the end
            // when there is none. With boundary "b", "--b\r\n\r\nHi\r\n--b--" hands on "\r\nHi", a
            // part without headers whose body is "Hi".
            part.parts.append(parseMime(rest.mid(lineEnd + 2, (next < 0 ? rest.size() : next) - lineEnd - 2)));
            at = next;
        }
    }
    return part;
}

// Gives the first header of that name, in any case of letters, and empty bytes when there is none.
// headerCount() tells whether a name came more than once.
QByteArray MimePart::header(const QByteArray& name) const
{
    const QByteArray key = name.toLower();
    for (const auto& h : headers)
        if (h.first == key)
            return h.second;
    return {};
}

int MimePart::headerCount(const QByteArray& name) const
{
    const QByteArray key = name.toLower();
    return int(std::count_if(headers.begin(), headers.end(), [&](const auto& h) { return h.first == key; }));
}

QString MimePart::decodedHeader(const QByteArray& name) const
{
    return decodeWords(header(name));
}

QString MimePart::mimeType() const
{
    const QByteArray type = header("content-type");
    // Lower case, so that parseMime() recognises "Multipart/Mixed" as well.
    return QString::fromLatin1(type.left(type.indexOf(';')).trimmed().toLower());
}

// Works in two passes: it first collects the sections of each parameter, then joins them.
// "filename*0*=UTF-8''B%C4%81; filename*1=x" becomes sections 0 (extended) and 1 (plain) of
// "filename", and the result is "Bāx".
QMap<QString, QString> MimePart::params(const QByteArray& name) const
{
    const QByteArray value = header(name);
    struct Section {
        int index;
        bool extended;
        QByteArray text;
    };
    QMap<QString, QList<Section>> sections;
    // Parameters start after the first semicolon; without one, i is -1 and the result is empty.
    qsizetype i = value.indexOf(';');
    while (i >= 0 && i < value.size()) {
        ++i;
        while (i < value.size() && (value[i] == ' ' || value[i] == '\t'))
            ++i;
        const qsizetype eq = value.indexOf('=', i);
        if (eq < 0)
            break;
        QByteArray key = value.mid(i, eq - i).trimmed().toLower();
        QByteArray text;
        qsizetype j = eq + 1;
        if (j < value.size() && value[j] == '"') {
            for (++j; j < value.size() && value[j] != '"'; ++j) {
                // A backslash takes the next character as it is, so an escaped quote does not end
                // the value.
                if (value[j] == '\\' && j + 1 < value.size())
                    ++j;
                text += value[j];
            }
            // The search begins at the closing quote, so semicolons inside the quotes don't split
            // the value.
            j = value.indexOf(';', j);
        } else {
            const qsizetype end = value.indexOf(';', j);
            text = value.mid(j, (end < 0 ? value.size() : end) - j).trimmed();
            j = end;
        }
        // The last star must go first: in "filename*0*" it marks percent-encoding, while the star
        // left after that brings the section number.
        const bool extended = key.endsWith('*');
        if (extended)
            key.chop(1);
        int index = 0;
        const qsizetype star = key.indexOf('*');
        if (star >= 0) {
            index = key.mid(star + 1).toInt();
            key = key.left(star);
        }
        sections[QString::fromLatin1(key)].append({index, extended, text});
        i = j;
    }

    QMap<QString, QString> out;
    for (auto it = sections.begin(); it != sections.end(); ++it) {
        auto list = it.value();
        // Sections may stand in any order in the header; their numbers decide how they are joined.
        std::sort(list.begin(), list.end(), [](const Section& a, const Section& b) { return a.index < b.index; });
        QByteArray charset = "UTF-8";
        QByteArray bytes;
        bool anyExtended = false;
        for (const Section& s : list) {
            QByteArray text = s.text;
            // Only section 0 begins with charset'language'. Joining the remaining fields with an
            // apostrophe keeps those in the value: "UTF-8'en'a'b" gives "a'b".
            if (s.extended && s.index == 0) {
                const QList<QByteArray> fields = text.split('\'');
                if (fields.size() >= 3) {
                    charset = fields.at(0);
                    text = fields.mid(2).join('\'');
                }
            }
            // Bytes are joined first and decoded together below, since a character of several
            // bytes may be split between two sections.
            bytes += s.extended ? percentDecode(text) : text;
            anyExtended = anyExtended || s.extended;
        }
        // A parameter without extended sections may still hold encoded words, so it is decoded
        // like a header.
        out.insert(it.key(), anyExtended ? decodeCharset(charset, bytes) : decodeWords(bytes));
    }
    return out;
}

// Any encoding other than these two gives the body as it came, which is right for 7bit, 8bit and
// binary.
QByteArray MimePart::content() const
{
    const QByteArray encoding = header("content-transfer-encoding").trimmed().toLower();
    if (encoding == "base64")
        return QByteArray::fromBase64(body);
    if (encoding == "quoted-printable")
        return decodeQ(body, false);
    return body;
}

} // namespace kv::test
