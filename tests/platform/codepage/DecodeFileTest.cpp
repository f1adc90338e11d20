// The one decoder of outside files, at its own level: how a file without a
// byte-order mark is read, for the imports (UTF-8 or code page 1257, told
// apart) and for the program's own code page 1257 files (list definitions).
// Code page 1257 bytes are written by glibc's converter, faults by hand.
#include "platform/codepage/Cp1257.h"
#include "support/QStringPrinting.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using kv::cp1257::WithoutMark;

namespace {

// Every Latvian letter, capital and small.
const QString Letters = QStringLiteral("ĀČĒĢĪĶĻŅŠŪŽāčēģīķļņšūž");
// Every byte from 0x80 to 0xBF that stands for a character in code page
// 1257, in byte order (0xA0 a no-break space, 0xAD a soft hyphen).
const QString Signs = QStringLiteral("€‚„…†‡‰‹¨ˇ¸‘’“”•–—™›¯˛\u00A0¢£¤¦§Ø©Ŗ«¬\u00AD®Æ°±²³´µ¶·ø¹ŗ»¼½¾æ");

// UTF-16 without a mark, as glibc writes it.
QByteArray utf16(const QString& text, bool bigEndian)
{
    return kv::test::iconvBytes(text, bigEndian ? "UTF-16BE" : "UTF-16LE");
}

} // namespace

// Without a mark, the program's own files are code page 1257 whatever pairs
// of their bytes make in UTF-8: every Latvian letter before every sign, a
// word of capitals before a closing quote, UTF-8 saved without its mark. A
// byte code page 1257 has no character for refuses the file naming its line.
TEST(DecodeFile, WithoutAMarkTheProgramsOwnFilesAreCodePage1257)
{
    ASSERT_EQ(Signs.size(), 52);
    QString everyPair;
    for (const QChar sign : Signs) {
        for (const QChar letter : Letters)
            everyPair += QString(letter) + sign + u' ';
        everyPair += QStringLiteral("\r\n");
    }
    const struct {
        const char* what;
        QByteArray bytes;
        QString text;        // read so, or
        const char* reason;  // refused so
    } cases[] = {
        {"every letter before every sign", kv::test::iconvBytes(everyPair, "CP1257"), everyPair, nullptr},
        {"a word of capitals before a closing quote", kv::test::iconvBytes("SIA KOKĀ»\r\nSKOLĀ» Nr. 5\r\n", "CP1257"),
         "SIA KOKĀ»\r\nSKOLĀ» Nr. 5\r\n", nullptr},
        {"capitals before signs in words that are UTF-8 nowhere",
         kv::test::iconvBytes("STUDENTI RĪGĀ–JŪRMALĀ\r\nPIEZĪMĒ…\r\nCena 5 €, ĀRĀ°\r\n", "CP1257"),
         "STUDENTI RĪGĀ–JŪRMALĀ\r\nPIEZĪMĒ…\r\nCena 5 €, ĀRĀ°\r\n", nullptr},
        {"UTF-8 saved without its mark", QStringLiteral("«Saraksts» – Rīga").toUtf8(), "Ā«SarakstsĀ» ā€“ RÄ«ga", nullptr},
        {"a byte for no character on the third line", "A\r\nB\nC\x98" "D\r\n", {},
         "kodu tabulas 1257 tekstā 3. rindā ir baits 0x98, kas nav nevienas zīmes kods"},
        {"the first of two such bytes, after a CR", "\x81\rA\xA5", {},
         "kodu tabulas 1257 tekstā 1. rindā ir baits 0x81, kas nav nevienas zīmes kods"},
        {"zero bytes are characters of code page 1257 too", QByteArray("A\0B\0", 4), QString::fromLatin1("A\0B\0", 4),
         nullptr},
        // a mark names the encoding as for any file
        {"UTF-8 after its mark", "\xEF\xBB\xBF" + QStringLiteral("Zoë «Ω» KOKĀ»").toUtf8(), "Zoë «Ω» KOKĀ»", nullptr},
        {"UTF-8 after its mark with a letter typed in code page 1257", "\xEF\xBB\xBF" "A\r\nB\xE7rzi\xF2\xF0\r\n", {},
         "UTF-8 tekstā 2. rindā ir baits 0xE7, kas nav derīgas zīmes daļa"},
        {"UTF-16 LE after its mark", "\xFF\xFE" + utf16("Ķēniņš", false), "Ķēniņš", nullptr},
        {"UTF-16 BE after its mark", "\xFE\xFF" + utf16("Ķēniņš", true), "Ķēniņš", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString failure = QStringLiteral("vecs");
        const QString text = kv::cp1257::decodeFile(c.bytes, WithoutMark::CodePage1257, &failure);
        EXPECT_EQ(failure, QString::fromUtf8(c.reason));
        if (!c.reason) {
            EXPECT_EQ(text, c.text);
        }
    }
}

// UTF-16 saved without its mark is refused as such by the imports' reading,
// not read as UTF-8 whose every other character is a zero byte; a zero
// byte here and there, or a line of them, stays a character of its line.
TEST(DecodeFile, UnmarkedUtf16IsToldAsSuch)
{
    const QString csv = QStringLiteral("1;Ģirts;Ķēniņš\r\n2;Anna;Ozola\r\n");
    const struct {
        const char* what;
        QByteArray bytes;
        bool utf16; // refused as UTF-16 without its mark, or read on
    } cases[] = {
        {"little-endian", utf16(csv, false), true},
        {"big-endian", utf16(csv, true), true},
        {"little-endian of ASCII", QByteArray("A\0B\0", 4), true},
        {"little-endian cut to an odd length", utf16(csv, false).chopped(1), true},
        {"big-endian of one character", QByteArray("\0A", 2), true},
        {"Latvian words in little-endian", utf16(QStringLiteral("Ģirts Ķēniņš Žanis Čakste"), false), true},
        {"a line of zero bytes before code page 1257", QByteArray(40, '\0') + "\r\n" + kv::cp1257::encode("1;Bērziņš\r\n"),
         false},
        {"ASCII with one zero byte", QByteArray("abc\0", 4), false},
        {"UTF-8 ending in zero bytes", QStringLiteral("Rīga").toUtf8() + QByteArray(2, '\0'), false},
        {"no zero byte", QByteArray("1;Anna\r\n"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString failure;
        kv::cp1257::decodeFile(c.bytes, WithoutMark::ToldApart, &failure);
        EXPECT_EQ(failure.startsWith("fails izskatās pēc UTF-16 teksta bez baitu secības zīmes"), c.utf16)
            << failure.toStdString();
        if (c.utf16) {
            EXPECT_EQ(failure, QStringLiteral("fails izskatās pēc UTF-16 teksta bez baitu secības zīmes (starp burtiem ir "
                                              "nulles baiti); saglabājiet to kā UTF-8 vai kā UTF-16 ar baitu secības zīmi"));
        }
    }
}

// A file read as UTF-8 only because a capital before a closing quote makes
// a UTF-8 character ("KOKĀ»" holds UTF-8 "»"), or a capital before another
// sign in a word with a letter that is no UTF-8 ("RĪGĀ–JŪRMALĀ" holds "Ā–",
// U+0096), and refused at a fault may be code page 1257: the refusal names
// the pair's line first and says so. Where something else speaks for UTF-8
// (another UTF-8 character, such a pair inside a word that tells nothing, a
// byte code page 1257 has no character for), it is refused as UTF-8 at its
// fault.
TEST(DecodeFile, AChancePairRefusalNamesThePairsLineAndCodePage1257)
{
    const struct {
        const char* what;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"code page 1257, the pair on line 1 and a letter on line 2", kv::test::iconvBytes("1;SIA KOKĀ»\r\n2;Bērziņš\r\n", "CP1257"),
         "1. rindā ir UTF-8 zīme \"»\", tāpēc fails lasīts kā UTF-8, bet 2. rindā ir baits 0xE7, kas nav derīgas UTF-8 "
         "zīmes daļa; iespējams, fails ir kodu tabulā 1257 (tad 1. rindā ir \"Ā»\"): saglabājiet to kā UTF-8 vai "
         "pārbaudiet tā kodējumu"},
        {"code page 1257 ending in a letter after the pair", kv::test::iconvBytes("1;SIA KOKĒ”\n2;Kalē", "CP1257"),
         "1. rindā ir UTF-8 zīme \"ǔ\", tāpēc fails lasīts kā UTF-8, bet teksts 2. rindā beidzas ar nepilnu UTF-8 zīmi; "
         "iespējams, fails ir kodu tabulā 1257 (tad 1. rindā ir \"Ē”\"): saglabājiet to kā UTF-8 vai pārbaudiet tā "
         "kodējumu"},
        {"the pair and a byte code page 1257 lacks", "1;SIA KOK\xC2\xBB\r\n2;x\x98y\r\n",
         "UTF-8 tekstā 2. rindā ir baits 0x98, kas nav derīgas zīmes daļa"},
        // "Ē" is "Ä’" in code page 1257, but a closing quote ends its word
        {"a UTF-8 capital that begins a word, and a letter cut off", QStringLiteral("1;Ēriks\n2;Ozols;").toUtf8() + "\xC4\n",
         "UTF-8 tekstā 2. rindā ir baits 0xC4, kas nav derīgas zīmes daļa"},
        {"the pair and a UTF-8 dash", QStringLiteral("1;SIA KOKS» – Rīga\r\n").toUtf8() + "2;B\xE7rzi\xF2\xF0\r\n",
         "UTF-8 tekstā 2. rindā ir baits 0xE7, kas nav derīgas zīmes daļa"},
        // a capital before a sign in a word of capitals typed in code page 1257
        {"code page 1257 \"RĪGĀ–JŪRMALĀ\"", kv::test::iconvBytes("1;Anna;RĪGĀ–JŪRMALĀ\r\n", "CP1257"),
         "1. rindā ir UTF-8 zīme U+0096, tāpēc fails lasīts kā UTF-8, bet 1. rindā ir baits 0xCE, kas nav derīgas UTF-8 "
         "zīmes daļa; iespējams, fails ir kodu tabulā 1257 (tad 1. rindā ir \"Ā–\"): saglabājiet to kā UTF-8 vai "
         "pārbaudiet tā kodējumu"},
        // signs that show nothing between quotes are named by their code too
        {"code page 1257 \"RĪGĀ JŪRMALĀ\" with a no-break space",
         kv::test::iconvBytes(QStringLiteral("1;Anna;RĪGĀ\u00A0JŪRMALĀ\r\n"), "CP1257"),
         "1. rindā ir UTF-8 zīme U+00A0, tāpēc fails lasīts kā UTF-8, bet 1. rindā ir baits 0xCE, kas nav derīgas UTF-8 "
         "zīmes daļa; iespējams, fails ir kodu tabulā 1257 (tad 1. rindā ir \"Ā\u00A0\"): saglabājiet to kā UTF-8 vai "
         "pārbaudiet tā kodējumu"},
        {"code page 1257 \"LĪĢ–2\", a combining mark in UTF-8", kv::test::iconvBytes("1;Anna;LĪĢ–2\r\n", "CP1257"),
         "1. rindā ir UTF-8 zīme U+0316, tāpēc fails lasīts kā UTF-8, bet 1. rindā ir baits 0xCE, kas nav derīgas UTF-8 "
         "zīmes daļa; iespējams, fails ir kodu tabulā 1257 (tad 1. rindā ir \"Ģ–\"): saglabājiet to kā UTF-8 vai "
         "pārbaudiet tā kodējumu"},
        {"code page 1257 \"PIEZĪMĒ…\" on the second line", kv::test::iconvBytes("1;Anna\r\n2;PIEZĪMĒ…\r\n", "CP1257"),
         "2. rindā ir UTF-8 zīme \"ǅ\", tāpēc fails lasīts kā UTF-8, bet 2. rindā ir baits 0xCE, kas nav derīgas UTF-8 "
         "zīmes daļa; iespējams, fails ir kodu tabulā 1257 (tad 2. rindā ir \"Ē…\"): saglabājiet to kā UTF-8 vai "
         "pārbaudiet tā kodējumu"},
        {"code page 1257 \"PIEZĪMĒ…\" after \"KOKĀ»\"", kv::test::iconvBytes("1;SIA KOKĀ»\r\n2;PIEZĪMĒ… RĪGĀ–JŪRMALĀ\r\n", "CP1257"),
         "1. rindā ir UTF-8 zīme \"»\", tāpēc fails lasīts kā UTF-8, bet 2. rindā ir baits 0xCE, kas nav derīgas UTF-8 "
         "zīmes daļa; iespējams, fails ir kodu tabulā 1257 (tad 1. rindā ir \"Ā»\"): saglabājiet to kā UTF-8 vai "
         "pārbaudiet tā kodējumu"},
        // UTF-8 signs after a capital in a word that tells nothing: "Ć«" is UTF-8 "ë", "Ā«" "«"
        {"UTF-8 \"Zoë «Rīga»\" and a letter typed in code page 1257",
         QStringLiteral("1;Zoë «Rīga»\r\n").toUtf8() + kv::test::iconvBytes("2;RĪGĀ–JŪRMALĀ\r\n", "CP1257"),
         "UTF-8 tekstā 2. rindā ir baits 0xCE, kas nav derīgas zīmes daļa"},
        {"a capital before a sign and a byte code page 1257 lacks", kv::test::iconvBytes("1;RĪGĀ–JŪRMALĀ\r\n", "CP1257") + "2;x\x98y\r\n",
         "UTF-8 tekstā 1. rindā ir baits 0xCE, kas nav derīgas zīmes daļa"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString failure;
        kv::cp1257::decodeFile(c.bytes, WithoutMark::ToldApart, &failure);
        EXPECT_EQ(failure, QString::fromUtf8(c.reason));
    }
}
