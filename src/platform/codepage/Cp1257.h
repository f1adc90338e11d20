#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kv::cp1257 {

// Code page 1257 (Baltic). Characters the code page lacks become "?".
QByteArray encode(const QString& text);
QString decode(const QByteArray& bytes);
bool canEncode(const QString& text);

// How a file without a byte-order mark is read.
enum class WithoutMark {
    // Files other programs write (the imports): UTF-8 or code page 1257,
    // told apart as decodeFile says.
    ToldApart,
    // Files this program writes in code page 1257 (list definitions): always
    // code page 1257, never taken for UTF-8, whatever pairs of its bytes
    // happen to make ("KOKĀ»" holds the bytes of UTF-8 "»").
    CodePage1257,
};

// Text of a file, never guessed at. A byte-order mark decides first (UTF-8
// or UTF-16 LE/BE, the mark dropped; a second mark stays in the text as
// U+FEFF). Without one, `withoutMark` says how the file is read; told apart:
//  - bytes of UTF-16 saved without its mark (more than half of the two-byte
//    units a character of the first 256 beside its zero byte, "A\0B\0") are
//    refused as such;
//  - bytes that are valid UTF-8 are UTF-8 (no code page 1257 text of Latvian
//    words is);
//  - bytes that are not are code page 1257 only when nothing in them is UTF-8
//    read wrongly: no whole UTF-8 character of two bytes or more, but for the
//    one pair code page 1257 text makes by chance, a capital letter before a
//    closing quote (» “ ” ‘ ’ ›) at the end of a word that holds a letter
//    before it that is no UTF-8 character ("MĀJĀ»": "Ā»" is UTF-8 "»", "MĀJ"
//    is no UTF-8);
//  - anything else, where a UTF-8 character stands beside bytes that are no
//    UTF-8 ("«Riga»" or "Ēriks" with one letter typed in code page 1257, a
//    file cut short), cannot be told from code page 1257 that makes UTF-8 by
//    chance: it is read as UTF-8 and refused at its fault, never stored as
//    code page 1257 garbled ("Ā«RigaĀ»", "Ä’riks"). Where the only UTF-8
//    characters are such pairs ending a word that does not tell them ("SIA
//    KOKĀ»") or a capital before another sign in a word that does
//    ("RĪGĀ–JŪRMALĀ", "PIEZĪMĒ…"), and the bytes are whole code page 1257,
//    the refusal names the line of the first pair first and says that the
//    file may be in code page 1257.
// Bytes that do not decode whole in the encoding they are read as (UTF-16 of
// an odd length or with half a surrogate pair, UTF-8 with a sequence that is
// no character, a code page 1257 byte that stands for none) give `failure`
// (when asked for) in words: the encoding, what is wrong and in which line,
// the line of the first fault; the text is then read as far as it goes,
// U+FFFD where a character could not be.
QString decodeFile(const QByteArray& bytes, WithoutMark withoutMark, QString* failure = nullptr);

// The lines of a text, ended by LF, CR LF or CR alike; no empty piece after
// the last line end.
QStringList splitLines(const QString& text);

// The control characters blankControls leaves where they are.
enum class Kept {
    Nothing,           // a value of one line: a field, a cell, a name
    LineBreaks,        // a text printed in several lines (an order's wording, a memo)
    LineBreaksAndTabs, // a document that lays them out as new lines and tabs
};

// What a value may bring into a file, a printout or a document: every
// control character (a vertical tab pasted between two names, a tab, a line
// feed) becomes a blank, so the words stay apart and no line, field, cell or
// element is split; only what `kept` names stays.
QString blankControls(const QString& text, Kept kept = Kept::Nothing);

// Whether a character shows on its own between quotes in a message: no
// control or format character (a second byte-order mark, a zero-width
// space), no blank (a no-break space) and no mark that only combines with
// the sign before it (an accent on its own).
bool showsAlone(char32_t c);
// A character as a message names it: in quotes when it shows on its own
// ("»"), else by its code (U+0096, U+00A0).
QString signText(char32_t c);

} // namespace kv::cp1257
