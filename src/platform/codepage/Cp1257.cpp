#include "platform/codepage/Cp1257.h"

#include <QHash>
#include <QStringDecoder>
#include <algorithm>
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

namespace {

// The line of a text that ends at the end of `before`, counted from 1 as
// splitLines counts them.
int lineAtEnd(const QString& before)
{
    int line = 1;
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (before[i] == u'\r' && i + 1 < before.size() && before[i + 1] == u'\n')
            ++i;
        if (before[i] == u'\n' || before[i] == u'\r')
            ++line;
    }
    return line;
}

// What bytes read as UTF-8 hold: the first piece from `from` on that is no
// whole character (-1 when there is none) and whether the end of the bytes
// cut that character off; the first whole character of two bytes or more
// that code page 1257 text does not make by chance (-1 when there is none),
// and whether every such character is a pair code page 1257 text may have
// made (below).
struct Utf8Scan {
    qsizetype fault = -1;
    bool cut = false;
    qsizetype utf8 = -1;
    bool onlyChancePairs = true;
};

// Code page 1257 text makes a whole UTF-8 character by chance where a word
// it typed ends in a capital letter before a closing quote: "MĀJĀ»" holds
// "Ā»", the bytes of UTF-8 "»".
bool chancePair(unsigned char lead, unsigned char next)
{
    static const QString closingQuotes = QStringLiteral("»“”‘’›");
    const Table& t = table();
    return QChar(t.toUnicode[lead]).isUpper() && closingQuotes.contains(QChar(t.toUnicode[next]));
}

// Such a word is told by a letter of it before that pair that is no UTF-8
// character ("MĀJ": Ā before a J); the same pair in a word with no such
// letter ("KOKĀ»") is UTF-8 as much as code page 1257, and so is any other
// whole character: the signs and letters UTF-8 brings read in code page 1257
// as a capital before another sign ("Ā«", "Ā°", "Ć«"), or a small letter
// before two ("ā€“").
bool madeByChance(unsigned char lead, unsigned char next, bool faultInWord)
{
    return faultInWord && chancePair(lead, next);
}

// A capital before any other sign in such a word is a whole UTF-8 character
// too ("RĪGĀ–JŪRMALĀ" holds "Ā–", "PIEZĪMĒ…" "Ē…"), but one that UTF-8 text
// brings as well ("°" after "MĒRĪJUMS" typed in code page 1257): it is read
// as UTF-8 and refused, and the refusal says the file may be code page 1257,
// as it does for the closing quote ending a word that does not tell it.
bool mayBeChance(unsigned char lead, unsigned char next, bool faultInWord, bool endsWord)
{
    const Table& t = table();
    const QChar sign(t.toUnicode[next]);
    const bool capitalBeforeSign =
        QChar(t.toUnicode[lead]).isUpper() && !sign.isLetter() && sign != QChar(QChar::ReplacementCharacter);
    return capitalBeforeSign && (faultInWord || (endsWord && chancePair(lead, next)));
}

Utf8Scan scanUtf8(const QByteArray& b, qsizetype from)
{
    Utf8Scan scan;
    const auto at = [&](qsizetype i) { return static_cast<unsigned char>(b[i]); };
    // a piece that is no character since the last ASCII byte that is no letter
    bool faultInWord = false;
    qsizetype i = from;
    while (i < b.size()) {
        const unsigned char c = at(i);
        int more = 0;
        unsigned char low = 0x80, high = 0xBF; // the range of the second byte
        if (c < 0x80) {
            if (!QChar::isLetter(c))
                faultInWord = false;
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            more = -1; // no lead byte
        }
        // the bytes of the character that are right
        int good = 1;
        while (more > 0 && good <= more && i + good < b.size()) {
            const unsigned char n = at(i + good);
            if (good == 1 ? (n < low || n > high) : (n < 0x80 || n > 0xBF))
                break;
            ++good;
        }
        if (more > 0 && good > more) {
            if (!(more == 1 && madeByChance(c, at(i + 1), faultInWord))) {
                if (scan.utf8 < 0)
                    scan.utf8 = i;
                // a pair that ends its word, as a closing quote does ("KOKĀ»"; not "Ēriks")
                const bool endsWord = i + 2 >= b.size() || (at(i + 2) < 0x80 && !QChar::isLetter(at(i + 2)));
                scan.onlyChancePairs = scan.onlyChancePairs && more == 1 && mayBeChance(c, at(i + 1), faultInWord, endsWord);
            }
            i += good;
            continue;
        }
        if (scan.fault < 0) {
            scan.fault = i;
            scan.cut = more > 0 && i + good == b.size();
        }
        faultInWord = true;
        i += good;
    }
    return scan;
}

// UTF-8 as it stands. QString::fromUtf8 drops a byte-order mark at the
// start, so a second mark right after the file's own would vanish unsaid;
// the decoder here keeps it as the character it is.
QString utf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    return decoder(bytes);
}

QString utf16(const QByteArray& bytes, bool bigEndian, QString* failure)
{
    // past the mark, two bytes a unit; a half unit or half a surrogate pair
    // is refused, never dropped
    const qsizetype units = (bytes.size() - 2) / 2;
    QString text;
    text.reserve(units);
    const auto unit = [&](qsizetype u) {
        const auto lo = static_cast<unsigned char>(bytes[2 + 2 * u + (bigEndian ? 1 : 0)]);
        const auto hi = static_cast<unsigned char>(bytes[2 + 2 * u + (bigEndian ? 0 : 1)]);
        return char16_t((hi << 8) | lo);
    };
    for (qsizetype u = 0; u < units; ++u) {
        const char16_t c = unit(u);
        if (QChar::isHighSurrogate(c) && u + 1 < units && QChar::isLowSurrogate(unit(u + 1))) {
            text.append(QChar(c)).append(QChar(unit(++u)));
            continue;
        }
        if (QChar::isSurrogate(c)) {
            if (failure && failure->isEmpty())
                *failure = QStringLiteral("UTF-16 tekstā %1. rindā ir puse no zīmes (surogāts bez pāra)").arg(lineAtEnd(text));
            text.append(QChar(QChar::ReplacementCharacter));
            continue;
        }
        text.append(QChar(c));
    }
    if (bytes.size() % 2 != 0 && failure && failure->isEmpty())
        *failure = QStringLiteral("UTF-16 tekstā ir nepāra baitu skaits: %1. rindas pēdējā zīme ir nepilna "
                                  "(fails, iespējams, ir nogriezts)")
                       .arg(lineAtEnd(text));
    return text;
}

// A byte as the messages name it: "0x9F".
QString byteText(char b)
{
    return QStringLiteral("0x") + QString::number(static_cast<unsigned char>(b), 16).rightJustified(2, u'0').toUpper();
}

QString utf8Failure(const QByteArray& bytes, qsizetype from, const Utf8Scan& scan)
{
    const int line = lineAtEnd(QString::fromUtf8(bytes.mid(from, scan.fault - from)));
    return scan.cut ? QStringLiteral("UTF-8 teksts %1. rindā beidzas ar nepilnu zīmi (fails, iespējams, ir nogriezts)").arg(line)
                    : QStringLiteral("UTF-8 tekstā %1. rindā ir baits %2, kas nav derīgas zīmes daļa")
                          .arg(line)
                          .arg(byteText(bytes[scan.fault]));
}

// Bytes read as UTF-8 only for pairs code page 1257 text makes by chance
// ("SIA KOKĀ»" holds UTF-8 "»", "RĪGĀ–JŪRMALĀ" UTF-8 U+0096) and refused at a
// fault elsewhere may be code page 1257 as well: the pair the reading rests
// on is named first, with what it is in code page 1257, so the user knows to
// look at the file's encoding (or save it as UTF-8) rather than only at the
// faulty line. A UTF-8 character that shows nothing is named by its code.
QString chancePairFailure(const QByteArray& bytes, const Utf8Scan& scan)
{
    const int pairLine = lineAtEnd(QString::fromUtf8(bytes.left(scan.utf8)));
    const int faultLine = lineAtEnd(QString::fromUtf8(bytes.left(scan.fault)));
    const QString fault = scan.cut ? QStringLiteral("teksts %1. rindā beidzas ar nepilnu UTF-8 zīmi").arg(faultLine)
                                   : QStringLiteral("%1. rindā ir baits %2, kas nav derīgas UTF-8 zīmes daļa")
                                         .arg(faultLine)
                                         .arg(byteText(bytes[scan.fault]));
    const QByteArray pair = bytes.mid(scan.utf8, 2);
    const QString shown = signText(utf8(pair).front().unicode());
    return QStringLiteral("%1. rindā ir UTF-8 zīme %2, tāpēc fails lasīts kā UTF-8, bet %3; iespējams, fails ir "
                          "kodu tabulā 1257 (tad %1. rindā ir \"%4\"): saglabājiet to kā UTF-8 vai pārbaudiet tā kodējumu")
        .arg(pairLine)
        .arg(shown, fault, decode(pair));
}

// UTF-16 saved without its byte-order mark: more than half of its two-byte
// units are a character of the first 256 with its zero byte after it
// (little-endian, "A\0") or before it (big-endian, "\0A"). Text of the
// other encodings holds no zero bytes so; a stray one, or a line of them,
// stays a character of its line.
bool unmarkedUtf16(const QByteArray& bytes)
{
    if (!bytes.contains('\0'))
        return false;
    const qsizetype units = bytes.size() / 2;
    qsizetype little = 0, big = 0;
    for (qsizetype u = 0; u < units; ++u) {
        const bool firstZero = bytes[2 * u] == '\0', secondZero = bytes[2 * u + 1] == '\0';
        little += !firstZero && secondZero;
        big += firstZero && !secondZero;
    }
    return std::max(little, big) * 2 > units;
}

QString codePage1257(const QByteArray& bytes, QString* failure)
{
    const QString text = decode(bytes);
    const qsizetype none = text.indexOf(QChar(QChar::ReplacementCharacter));
    if (none >= 0 && failure)
        *failure = QStringLiteral("kodu tabulas 1257 tekstā %1. rindā ir baits %2, kas nav nevienas zīmes kods")
                       .arg(lineAtEnd(text.left(none)))
                       .arg(byteText(bytes[none]));
    return text;
}

} // namespace

QString decodeFile(const QByteArray& bytes, WithoutMark withoutMark, QString* failure)
{
    if (failure)
        failure->clear();
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        const Utf8Scan scan = scanUtf8(bytes, 3);
        if (scan.fault >= 0 && failure)
            *failure = utf8Failure(bytes, 3, scan);
        return utf8(bytes.mid(3));
    }
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return utf16(bytes, bytes.startsWith("\xFE\xFF"), failure);
    if (withoutMark == WithoutMark::CodePage1257)
        return codePage1257(bytes, failure);
    if (unmarkedUtf16(bytes)) {
        if (failure)
            *failure = QStringLiteral("fails izskatās pēc UTF-16 teksta bez baitu secības zīmes (starp burtiem ir nulles "
                                      "baiti); saglabājiet to kā UTF-8 vai kā UTF-16 ar baitu secības zīmi");
        return utf8(bytes);
    }
    const Utf8Scan scan = scanUtf8(bytes, 0);
    if (scan.fault < 0)
        return utf8(bytes);
    // Bytes that are no whole UTF-8 are code page 1257 only when nothing in
    // them is UTF-8 read wrongly: a file with a UTF-8 character is UTF-8
    // with a fault (a letter typed in another encoding, a file cut short),
    // refused at that fault rather than stored garbled ("Ä’riks", "ā€“").
    if (scan.utf8 >= 0) {
        if (failure) {
            const bool may1257 = scan.onlyChancePairs && !decode(bytes).contains(QChar(QChar::ReplacementCharacter));
            *failure = may1257 ? chancePairFailure(bytes, scan) : utf8Failure(bytes, 0, scan);
        }
        return utf8(bytes);
    }
    return codePage1257(bytes, failure);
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

QString blankControls(const QString& text, Kept kept)
{
    QString out = text;
    for (QChar& c : out) {
        if (c.category() != QChar::Other_Control)
            continue;
        if (kept != Kept::Nothing && (c == u'\n' || c == u'\r'))
            continue;
        if (kept == Kept::LineBreaksAndTabs && c == u'\t')
            continue;
        c = u' ';
    }
    return out;
}

bool showsAlone(char32_t c)
{
    const QChar::Category kind = QChar::category(c);
    return QChar::isPrint(c) && !QChar::isSpace(c) && kind != QChar::Mark_NonSpacing
        && kind != QChar::Mark_SpacingCombining && kind != QChar::Mark_Enclosing;
}

QString signText(char32_t c)
{
    if (showsAlone(c))
        return u'"' + QString::fromUcs4(&c, 1) + u'"';
    return QStringLiteral("U+") + QString::number(uint(c), 16).toUpper().rightJustified(4, u'0');
}

} // namespace kv::cp1257
