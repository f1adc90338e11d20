#pragma once

// The checks of the three readers that take outside text: the amount reader
// (core/Amounts.h), the date reader (core/DateFormat.h) and the reading of
// an import file into lines and fields (core/ui/ImportLines.h and CsvField),
// with the decoder's reading of the program's own code page 1257 files.
// Each takes raw bytes and answers what is wrong, or nothing. The fuzz
// targets beside this file call them with generated inputs (clang's
// libFuzzer, fuzz/run); the ordinary tests feed them every seed file of
// fuzz/corpus, compiled with the normal compiler.
//
// Each compares the reader with a reference written here independently of
// it, or with an invariant every answer must keep.

#include "core/Amounts.h"
#include "core/Csv.h"
#include "core/DateFormat.h"
#include "core/ui/ImportLines.h"
#include "platform/clock/Clock.h"
#include "platform/codepage/Cp1257.h"

#include <QByteArray>
#include <QDate>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <iconv.h>

namespace kv::fuzz {

using Problem = std::optional<std::string>;

inline std::string show(const QString& s) { return "\"" + s.toStdString() + "\""; }

// ---- amounts ---------------------------------------------------------------

// The first byte chooses the field's whole digits (1 … 12) and scale
// (0 … 9), the second whether it takes a sign; the rest is the text, as UTF-8.
inline Problem CheckAmount(const uint8_t* data, size_t size)
{
    if (size < 2)
        return std::nullopt;
    kv::core::AmountField field{QStringLiteral("Lauks"), 1 + data[0] % 12, (data[0] / 12) % 10, (data[1] & 1) != 0};
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    const kv::core::AmountReading r = kv::core::ReadAmount(text, field);
    if (r.ok() == !r.error.isEmpty())
        return "a reading must be a value or a reason: " + show(text);
    if (!r.ok() && !r.error.startsWith(field.name + QStringLiteral(": ")))
        return "the reason does not name the field: " + show(r.error);

    // The reference: the grammar as a pattern, the value as an exact
    // fraction. A text is taken only when its value needs no more decimals
    // than the field keeps (zeros at the end need none), so the value is
    // exact: nothing is ever rounded away.
    static const QRegularExpression grammar(QStringLiteral("^([+-]?)([0-9]*)(?:[.,]([0-9]*))?$"));
    const QString t = text.trimmed();
    const QRegularExpressionMatch m = grammar.match(t);
    bool valid = m.hasMatch() && (!m.captured(2).isEmpty() || !m.captured(3).isEmpty())
        && (m.captured(1).isEmpty() || field.signAllowed);
    QString whole = m.captured(2);
    while (whole.startsWith(u'0'))
        whole.remove(0, 1);
    QString frac = m.captured(3);
    while (frac.endsWith(u'0'))
        frac.chop(1);
    // a field takes at most 18 digits in all, whatever it asks for
    const int wholeLimit = std::min(field.wholeDigits, kv::core::kMaxDigits - field.scale);
    valid = valid && whole.size() <= wholeLimit && frac.size() <= field.scale;
    if (valid != r.ok())
        return std::string("the reader ") + (r.ok() ? "took " : "refused ") + show(text) + " (" + r.error.toStdString()
            + ")";
    if (!valid)
        return std::nullopt;
    // numerator / 10^frac digits, × 10^scale: a whole number of units
    __int128 num = 0;
    for (QChar c : whole + frac)
        num = num * 10 + (c.unicode() - u'0');
    for (qsizetype i = frac.size(); i < field.scale; ++i)
        num *= 10;
    if (m.captured(1) == QLatin1String("-"))
        num = -num;
    if (r.value->scale != field.scale || __int128(r.value->units) != num)
        return "the value of " + show(text) + " is " + std::to_string(r.value->units) + " at scale "
            + std::to_string(r.value->scale);
    // the one text of the value reads back as the same value
    const QString written = kv::core::FixedText(*r.value, field.scale, u',');
    kv::core::AmountField wide = field;
    wide.wholeDigits = 12;
    wide.signAllowed = true;
    const kv::core::AmountReading back = kv::core::ReadAmount(written, wide);
    if (!back.ok() || back.value->units != r.value->units)
        return "the text " + show(written) + " of " + show(text) + " does not read back";
    return std::nullopt;
}

// ---- dates -----------------------------------------------------------------

// The year a person means by two digits: of the hundred years from 79
// before this one to 20 after it, the one ending in them.
inline int ReferenceShortYear(int twoDigits)
{
    const int thisYear = kv::clock::today().year();
    for (int year = thisYear - 79; year <= thisYear + 20; ++year)
        if (year % 100 == twoDigits)
            return year;
    return 0;
}

// The reference of one road: the grammar as patterns, the year completed
// from today where the typed road leaves it out or shortens it.
inline QDate ReferenceDate(const QString& text, kv::core::DateRoad road)
{
    const bool typed = road == kv::core::DateRoad::Typed;
    static const QString time = QStringLiteral("(?: ([0-9]{1,2}):([0-9]{2})(?::([0-9]{2})(?:\\.([0-9]{3}))?)?)?$");
    static const QRegularExpression filePoints(QStringLiteral("^([0-9]{1,2})\\.([0-9]{1,2})\\.([0-9]{4})") + time);
    static const QRegularExpression fileDigits(QStringLiteral("^([0-9]{2})([0-9]{2})([0-9]{4})") + time);
    static const QRegularExpression typedPoints(QStringLiteral("^([0-9]{1,2})\\.([0-9]{1,2})(?:\\.([0-9]{2}|[0-9]{4})?)?$"));
    static const QRegularExpression typedDigits(QStringLiteral("^([0-9]{2})([0-9]{2})([0-9]{2}|[0-9]{4})?$"));
    const QString t = text.trimmed();
    const QRegularExpression* const forms[2][2] = {{&filePoints, &fileDigits}, {&typedPoints, &typedDigits}};
    QRegularExpressionMatch m;
    for (const QRegularExpression* form : forms[typed ? 1 : 0]) {
        m = form->match(t);
        if (m.hasMatch())
            break;
    }
    if (!m.hasMatch())
        return {};
    const QString y = m.captured(3);
    const int thisYear = kv::clock::today().year();
    const int year = y.size() == 4 ? y.toInt() : y.size() == 2 ? ReferenceShortYear(y.toInt()) : thisYear;
    const QDate candidate(year, m.captured(2).toInt(), m.captured(1).toInt());
    const bool timeOk = typed || m.captured(4).isEmpty()
        || (m.captured(4).toInt() < 24 && m.captured(5).toInt() < 60
            && (m.captured(6).isEmpty() || m.captured(6).toInt() < 60));
    return candidate.isValid() && timeOk ? candidate : QDate();
}

inline Problem CheckDate(const uint8_t* data, size_t size)
{
    using kv::core::DateRoad;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const DateRoad road : {DateRoad::Typed, DateRoad::File}) {
        const char* name = road == DateRoad::Typed ? "typed" : "file";
        const QDate d = kv::core::ReadDate(text, road);
        const QDate expected = ReferenceDate(text, road);
        if (d != expected)
            return std::string("ReadDate(") + show(text) + ", " + name + ") gave "
                + d.toString(kv::core::kDateFormat).toStdString() + ", expected "
                + expected.toString(kv::core::kDateFormat).toStdString();
        if (d.isValid() && kv::core::ReadDate(d.toString(kv::core::kDateFormat), road) != d)
            return "a date read does not read back from its own text: " + show(text);
    }
    // what a file may hold without a time, a person may type
    const kv::core::DateAndTime file = kv::core::ReadDateAndTime(text, DateRoad::File);
    if (file.date.isValid() && !file.time.isValid() && kv::core::ReadDate(text, DateRoad::Typed) != file.date)
        return "the typed road refuses or reads otherwise a date a file may hold: " + show(text);
    return std::nullopt;
}

// ---- import lines and fields -----------------------------------------------

// How glibc's own converter takes the bytes: whole, wrong somewhere, or
// whole but for a character cut off at the end; `at` (when asked for) is the
// offset of the first byte it could not take.
enum class Iconv { Whole, Wrong, Cut };
inline Iconv IconvReads(const QByteArray& bytes, const char* encoding, qsizetype* at = nullptr)
{
    iconv_t cd = iconv_open("UTF-8", encoding);
    if (cd == iconv_t(-1))
        return Iconv::Wrong;
    QByteArray in = bytes;
    char* ip = in.data();
    size_t il = size_t(in.size());
    Iconv result = Iconv::Whole;
    std::string out(4096, '\0');
    while (il > 0) {
        char* op = out.data();
        size_t ol = out.size();
        if (iconv(cd, &ip, &il, &op, &ol) == size_t(-1) && errno != E2BIG) {
            result = errno == EINVAL ? Iconv::Cut : Iconv::Wrong;
            break;
        }
    }
    if (at)
        *at = ip - in.data();
    iconv_close(cd);
    return result;
}

// The character a byte stands for in code page 1257 by glibc's converter,
// 0 for none.
inline char32_t Cp1257Char(unsigned char byte)
{
    // opened once for the whole run: the fuzzer asks this for many pairs
    static const iconv_t cd = iconv_open("UTF-32LE", "CP1257");
    if (cd == iconv_t(-1))
        std::abort();
    char in = char(byte);
    char32_t out = 0;
    char* ip = &in;
    char* op = reinterpret_cast<char*>(&out);
    size_t il = 1, ol = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return iconv(cd, &ip, &il, &op, &ol) == size_t(-1) ? 0 : out;
}

// The reference reading of UTF-8 (RFC 3629). glibc's converter is none: it
// takes the old five- and six-byte forms. Here a lead byte says how many
// bytes its character takes, each continuation byte brings six bits, and the
// code point made must need that many bytes (no overlong form), be no
// surrogate and lie at or below U+10FFFF. A piece that is no character is a
// lone byte, or a lead byte with the continuation bytes after it that could
// still have made a character.
//
// Code page 1257 makes one whole character by chance: two bytes that read
// there as an uppercase letter and a closing quote, ending a word (bytes
// back to an ASCII byte that is no letter) that holds a byte of a piece
// that is no character. Any other whole character of two bytes or more is
// UTF-8.
struct Utf8Reading {
    qsizetype firstBroken = -1; // the first piece that is no character
    qsizetype firstUtf8 = -1;   // the first whole character code page 1257 does not make by chance
    // every such character may be code page 1257 all the same: two bytes
    // that read there as an uppercase letter and a closing quote that end
    // their word (the next byte, if any, is an ASCII byte that is no
    // letter), or as an uppercase letter and a character that is no letter
    // in a word that holds a byte of a piece that is no character
    bool onlyChancePairs = true;
};
inline Utf8Reading ReferenceUtf8(const QByteArray& bytes, qsizetype from)
{
    struct Piece {
        qsizetype at;
        int length;
        bool whole;
    };
    std::vector<Piece> pieces;
    std::vector<bool> inBroken(size_t(bytes.size()), false);
    qsizetype i = from;
    while (i < bytes.size()) {
        const unsigned lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        const int length = lead >= 0xC0 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3 : lead >= 0xF0 && lead < 0xF8 ? 4 : 1;
        const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        char32_t value = lead & (0xFFu >> (length + 1));
        // the code points the bytes so far may still make, when `left` bytes follow:
        // from `value` followed by zero bits to `value` followed by one bits
        const auto possible = [&](char32_t v, int left) {
            const char32_t lo = v << (6 * left), hi = lo | ((char32_t(1) << (6 * left)) - 1);
            return hi >= least && lo <= 0x10FFFF && !(lo >= 0xD800 && hi <= 0xDFFF);
        };
        int taken = 1;
        if (length > 1 && possible(value, length - 1)) {
            for (; taken < length && i + taken < bytes.size(); ++taken) {
                const unsigned next = static_cast<unsigned char>(bytes[i + taken]);
                if ((next & 0xC0) != 0x80 || !possible((value << 6) | (next & 0x3F), length - taken - 1))
                    break;
                value = (value << 6) | (next & 0x3F);
            }
        }
        const bool whole = length > 1 && taken == length;
        pieces.push_back({i, taken, whole});
        for (int k = 0; k < taken && !whole; ++k)
            inBroken[size_t(i + k)] = true;
        i += taken;
    }
    const auto quotePair = [&](const Piece& p) {
        if (p.length != 2)
            return false;
        const char32_t capital = Cp1257Char(static_cast<unsigned char>(bytes[p.at]));
        const char32_t quote = Cp1257Char(static_cast<unsigned char>(bytes[p.at + 1]));
        return QChar::category(capital) == QChar::Letter_Uppercase && std::u32string_view(U"»“”‘’›").find(quote) != std::u32string_view::npos;
    };
    const auto signPair = [&](const Piece& p) {
        if (p.length != 2)
            return false;
        const char32_t capital = Cp1257Char(static_cast<unsigned char>(bytes[p.at]));
        const char32_t sign = Cp1257Char(static_cast<unsigned char>(bytes[p.at + 1]));
        return QChar::category(capital) == QChar::Letter_Uppercase && sign != 0 && !QChar::isLetter(sign);
    };
    const auto brokenInWord = [&](const Piece& p) {
        for (qsizetype k = p.at - 1; k >= from; --k) {
            const unsigned char b = static_cast<unsigned char>(bytes[k]);
            if (b < 0x80 && !((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')))
                break;
            if (inBroken[size_t(k)])
                return true;
        }
        return false;
    };
    const auto byChance = [&](const Piece& p) { return quotePair(p) && brokenInWord(p); };
    Utf8Reading r;
    for (const Piece& p : pieces) {
        if (!p.whole && r.firstBroken < 0)
            r.firstBroken = p.at;
        if (p.whole && !byChance(p)) {
            if (r.firstUtf8 < 0)
                r.firstUtf8 = p.at;
            const qsizetype next = p.at + p.length;
            const unsigned char after = next < bytes.size() ? static_cast<unsigned char>(bytes[next]) : 0;
            const bool endsWord = next >= bytes.size() || (after < 0x80 && !((after >= 'A' && after <= 'Z') || (after >= 'a' && after <= 'z')));
            r.onlyChancePairs = r.onlyChancePairs && ((quotePair(p) && endsWord) || (signPair(p) && brokenInWord(p)));
        }
    }
    return r;
}

// The line (from 1) of the byte at `at`, counting from `from`: LF, CR LF and
// CR end a line alike.
inline int LineOfByte(const QByteArray& bytes, qsizetype from, qsizetype at)
{
    int line = 1;
    for (qsizetype i = from; i < at; ++i)
        if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')))
            ++line;
    return line;
}

// The bytes the text makes again in the encoding its mark names (without
// one: UTF-8 or code page 1257).
inline bool GivesTheBytesBack(const QByteArray& bytes, const QString& text)
{
    const auto utf16 = [&](bool bigEndian) {
        QByteArray out;
        for (const QChar c : text) {
            const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
            out.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
        }
        return out;
    };
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return "\xEF\xBB\xBF" + text.toUtf8() == bytes;
    if (bytes.startsWith("\xFF\xFE"))
        return "\xFF\xFE" + utf16(false) == bytes;
    if (bytes.startsWith("\xFE\xFF"))
        return "\xFE\xFF" + utf16(true) == bytes;
    return text.toUtf8() == bytes || kv::cp1257::encode(text) == bytes;
}

// UTF-16 without its mark, by the reference: the bytes hold a zero byte,
// and taken as 16-bit units of one byte order, more than half of the units
// are a code point from 1 to 255.
inline bool ReferenceUnmarkedUtf16(const QByteArray& bytes)
{
    if (!bytes.contains('\0'))
        return false;
    const qsizetype units = bytes.size() / 2;
    for (const bool bigEndian : {false, true}) {
        qsizetype low = 0;
        for (qsizetype u = 0; u < units; ++u) {
            const unsigned first = static_cast<unsigned char>(bytes[2 * u]), second = static_cast<unsigned char>(bytes[2 * u + 1]);
            const unsigned point = bigEndian ? (first << 8) | second : (second << 8) | first;
            low += point >= 1 && point <= 255;
        }
        if (2 * low > units)
            return true;
    }
    return false;
}

// Which encoding reads the bytes, and whether and where they are refused.
// With a UTF-16 mark: refused only where glibc cannot read them whole either.
// Without a mark, UTF-16 is refused as UTF-16 without its mark. Otherwise by
// the reference: UTF-8 after its mark; without a mark UTF-8 when it reads
// whole or holds a whole character code page 1257 does not make by chance
// (UTF-8 with a fault), else code page 1257. A refusal names the encoding
// and the line of the first fault; bytes read as UTF-8 only for pairs that
// may be code page 1257 (capitals before closing quotes or other signs, see
// Utf8Reading) and that glibc reads whole as code page 1257 are refused
// naming the line of the first such pair first, then the fault's line, and
// saying that the file may be code page 1257.
inline Problem CheckEncodingChoice(const QByteArray& bytes, const QString& text, const QString& failure)
{
    static const QRegularExpression lineNumber(QStringLiteral("([0-9]+)\\. rind(ā|as) "));
    const QRegularExpressionMatch named = lineNumber.match(failure);
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        if (!failure.isEmpty() && IconvReads(bytes.mid(2), bytes.startsWith("\xFF\xFE") ? "UTF-16LE" : "UTF-16BE") == Iconv::Whole)
            return "refused UTF-16 that reads whole: " + show(failure);
        if (!failure.isEmpty() && !named.hasMatch())
            return "the refusal does not name the line: " + show(failure);
        return std::nullopt;
    }
    const qsizetype from = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    if (from == 0 && ReferenceUnmarkedUtf16(bytes)) {
        if (!failure.startsWith(QStringLiteral("fails izskatās pēc UTF-16 teksta bez baitu secības zīmes")))
            return "UTF-16 without its mark not refused as such: " + show(failure);
        return std::nullopt;
    }
    const Utf8Reading utf8 = ReferenceUtf8(bytes, from);
    const bool isUtf8 = from == 3 || utf8.firstBroken < 0 || utf8.firstUtf8 >= 0;
    qsizetype fault = utf8.firstBroken;
    if (!isUtf8 && IconvReads(bytes, "CP1257", &fault) == Iconv::Whole)
        fault = -1;
    const char* encoding = isUtf8 ? "UTF-8" : "kodu tabulas 1257";
    if (fault < 0) {
        if (!failure.isEmpty())
            return std::string("refused ") + encoding + " that reads whole: " + show(failure);
        if (isUtf8 ? text.toUtf8() != bytes.mid(from) : kv::cp1257::encode(text) != bytes)
            return std::string("not read as ") + encoding + ": " + show(text);
        return std::nullopt;
    }
    if (from == 0 && utf8.firstUtf8 >= 0 && utf8.onlyChancePairs && IconvReads(bytes, "CP1257") == Iconv::Whole) {
        const QString pair = QString::number(LineOfByte(bytes, 0, utf8.firstUtf8)) + QStringLiteral(". rindā ir UTF-8 zīme");
        const QString faulty = QStringLiteral("bet ") + QString::number(LineOfByte(bytes, 0, fault)) + QStringLiteral(". rindā");
        const QString teksts = QStringLiteral("bet teksts ") + QString::number(LineOfByte(bytes, 0, fault)) + QStringLiteral(". rindā");
        if (!failure.startsWith(pair) || !(failure.contains(faulty) || failure.contains(teksts))
            || !failure.contains(QStringLiteral("iespējams, fails ir kodu tabulā 1257")))
            return "a chance pair is not named first with the fault and code page 1257: " + show(failure);
        return std::nullopt;
    }
    if (!failure.startsWith(QLatin1String(encoding)))
        return std::string("not refused as ") + encoding + ": " + show(failure);
    if (named.captured(1).toInt() != LineOfByte(bytes, from, fault))
        return "the refusal does not name the line " + std::to_string(LineOfByte(bytes, from, fault)) + ": " + show(failure);
    return std::nullopt;
}

inline Problem CheckImportText(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString failure;
    const QString text = kv::cp1257::decodeFile(bytes, kv::cp1257::WithoutMark::ToldApart, &failure);
    // a file read without complaint lost nothing: its text gives its bytes back
    if (failure.isEmpty() && !GivesTheBytesBack(bytes, text))
        return "the text read does not give the bytes back (something was lost unsaid): " + show(text);
    if (const Problem p = CheckEncodingChoice(bytes, text, failure))
        return p;
    const QStringList lines = kv::ui::SplitImportLines(text);
    // lines hold no line end, and joined again give the text with every
    // line end made one LF (less a last one)
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    if (normal.endsWith(u'\n'))
        normal.chop(1);
    if (lines.join(u'\n') != normal && !(lines.isEmpty() && normal.isEmpty()))
        return std::string("the lines do not make the text again");
    for (const QString& line : lines) {
        if (line.contains(u'\n') || line.contains(u'\r'))
            return "a line holds a line end: " + show(line);
        // the fields, by position, make the line again; past the last one they are empty
        const int count = int(line.count(u';')) + 1;
        QStringList fields;
        for (int n = 1; n <= count; ++n)
            fields << kv::core::CsvField(line, n, kv::core::CsvText).toString();
        if (fields.join(u';') != line)
            return "the fields do not make the line again: " + show(line);
        if (!kv::core::CsvField(line, count + 1, kv::core::CsvText).toString().isEmpty())
            return "a field past the last one is not empty: " + show(line);
        bool blank = true;
        for (QChar c : line)
            blank = blank && (c == u';' || c.isSpace() || c.category() == QChar::Other_Control);
        if (blank != kv::ui::IsBlankImportLine(line))
            return "blank or not, wrongly: " + show(line);
        // a field the database cannot store is named by its number
        const QString why = kv::ui::UnstorableField(fields);
        if (!why.isEmpty() && !why.front().isDigit())
            return "an unstorable field is not named: " + show(why);
    }
    return std::nullopt;
}

// The reading of the program's own files (list definitions): with a mark as
// an import file; without one code page 1257 whatever the bytes, the text
// glibc reads byte by byte, refused naming the line of the first byte glibc
// has no character for.
inline Problem CheckDefinitionText(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString failure;
    const QString text = kv::cp1257::decodeFile(bytes, kv::cp1257::WithoutMark::CodePage1257, &failure);
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QString importFailure;
        const QString importText = kv::cp1257::decodeFile(bytes, kv::cp1257::WithoutMark::ToldApart, &importFailure);
        if (text != importText || failure != importFailure)
            return "a file with a mark read otherwise than an import file: " + show(failure);
        return std::nullopt;
    }
    std::u32string expected;
    qsizetype none = -1;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        const char32_t c = Cp1257Char(b);
        if (b != 0 && c == 0 && none < 0)
            none = i;
        expected.push_back(b != 0 && c == 0 ? char32_t(0xFFFD) : c);
    }
    if (text != QString::fromStdU32String(expected))
        return "not read as code page 1257: " + show(text);
    if (none < 0)
        return failure.isEmpty() ? std::nullopt : Problem("refused code page 1257 that reads whole: " + show(failure));
    const QString named = QStringLiteral("kodu tabulas 1257 tekstā %1. rindā ir baits 0x").arg(LineOfByte(bytes, 0, none));
    if (!failure.startsWith(named))
        return "not refused at the line of the first byte without a character (" + named.toStdString() + "): " + show(failure);
    return std::nullopt;
}

} // namespace kv::fuzz
