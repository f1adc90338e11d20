// The shared reading of the CSV imports: encodings told apart, every line
// end, the one date reader, the storable-text check and the report's wording.
#include "core/DateFormat.h"
#include "core/ui/ImportLines.h"
#include "platform/codepage/Cp1257.h"
#include "support/QStringPrinting.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kv::ui;

namespace {

QString writeFile(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.filePath(QStringLiteral("dati.csv"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// The text in code page 1257 as iconv writes it.
QByteArray iconvCp1257(const QString& text) { return kv::test::iconvBytes(text, "CP1257"); }

} // namespace

TEST(ImportLines, EncodingIsToldApartAndEveryLineEndSplits)
{
    const QString latvian = QStringLiteral("Ģirts;Ķēniņš;Žanis;Čakste");
    const QByteArray utf16 = QByteArray("\xFF\xFE")
        + QByteArray(reinterpret_cast<const char*>(latvian.utf16()), latvian.size() * 2);
    const struct {
        const char* what;
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"code page 1257, CR LF", kv::cp1257::encode(latvian + "\r\nA;B\r\n"), {latvian, "A;B"}},
        {"UTF-8 with a byte-order mark, LF", "\xEF\xBB\xBF" + (latvian + "\nA;B").toUtf8(), {latvian, "A;B"}},
        {"UTF-8 without a byte-order mark", (latvian + "\nA;B\n").toUtf8(), {latvian, "A;B"}},
        {"UTF-16 with its mark", utf16, {latvian}},
        {"CR only keeps every record", kv::cp1257::encode("1;Aija\r2;Baiba\r3;Cilda\r"), {"1;Aija", "2;Baiba", "3;Cilda"}},
        {"mixed line ends and an empty line", "a\r\n\rb\nc", {"a", "", "b", "c"}},
        {"plain ASCII", "x;y\n", {"x;y"}},
        // code page 1257 text of Latvian words is never valid UTF-8
        {"code page 1257 that is not UTF-8", kv::cp1257::encode("Bērziņš\n"), {"Bērziņš"}},
        // its one Latvian letter last, a lone byte that begins a UTF-8 sequence
        {"code page 1257 ending in a letter", kv::cp1257::encode("1;Kalē"), {"1;Kalē"}},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList lines;
        const ImportReport r = ReadImportFile(writeFile(dir, c.bytes), &lines);
        EXPECT_TRUE(r.fileError.isEmpty());
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(r.lines, c.lines.size());
    }
}

// A file whose bytes do not make whole characters in its encoding is
// refused as a whole, with the reason and the line: read on, its last field
// would silently miss a letter ("Latvij" for "Latvija").
TEST(ImportLines, AFileThatDoesNotDecodeWholeIsRefusedWithItsReason)
{
    const QString line = QStringLiteral("010101-10101;Anna;Ozola;Rīga;Latvija");
    const auto utf16 = [](const QString& text, bool bigEndian) {
        QByteArray out = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
        for (const QChar c : text) {
            const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
            out.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
        }
        return out;
    };
    const struct {
        const char* what;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"UTF-16 LE missing its last byte", utf16("1;A\r\n" + line, false).chopped(1),
         "UTF-16 tekstā ir nepāra baitu skaits: 2. rindas pēdējā zīme ir nepilna"},
        {"UTF-16 BE missing its last byte", utf16(line, true).chopped(1),
         "UTF-16 tekstā ir nepāra baitu skaits: 1. rindas pēdējā zīme ir nepilna"},
        {"UTF-16 with half a surrogate pair", utf16("1;A\n2;", false) + QByteArray("\x3D\xD8", 2) + utf16("B", false).mid(2),
         "UTF-16 tekstā 2. rindā ir puse no zīmes"},
        {"UTF-8 with its mark, cut in its last letter", "\xEF\xBB\xBF" + QStringLiteral("Anna;Latvijā").toUtf8().chopped(1),
         "UTF-8 teksts 1. rindā beidzas ar nepilnu zīmi"},
        {"UTF-8 with its mark, a byte that is no character", "\xEF\xBB\xBF" + QStringLiteral("1;Ā\n2;").toUtf8() + "\xFF",
         "UTF-8 tekstā 2. rindā ir baits 0xFF, kas nav derīgas zīmes daļa"},
        {"UTF-8 without a mark, cut in its last letter", QStringLiteral("Rīga;Latvijā").toUtf8().chopped(1),
         "UTF-8 teksts 1. rindā beidzas ar nepilnu zīmi"},
        {"code page 1257 with a byte that is no letter", kv::cp1257::encode("Bērziņš;1\r\n") + "\x98" + ";2\r\n",
         "kodu tabulas 1257 tekstā 2. rindā ir baits 0x98, kas nav nevienas zīmes kods"},
        // not read as UTF-8 whose every other character is a zero byte
        {"UTF-16 LE without its mark", utf16("1;A\r\n" + line, false).mid(2),
         "fails izskatās pēc UTF-16 teksta bez baitu secības zīmes (starp burtiem ir nulles baiti); saglabājiet to kā "
         "UTF-8 vai kā UTF-16 ar baitu secības zīmi"},
        {"UTF-16 BE without its mark", utf16(line, true).mid(2), "fails izskatās pēc UTF-16 teksta bez baitu secības zīmes"},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = writeFile(dir, c.bytes);
        QStringList lines{"vecs"};
        const ImportReport r = ReadImportFile(path, &lines);
        EXPECT_TRUE(lines.isEmpty());
        EXPECT_EQ(r.lines, 0);
        EXPECT_TRUE(r.fileError.startsWith("Failu " + path + " nevar nolasīt: " + QString::fromUtf8(c.reason)))
            << r.fileError.toStdString();
        EXPECT_TRUE(r.fileError.endsWith("Nekas netika importēts.")) << r.fileError.toStdString();
    }
}

// Without a byte-order mark, UTF-8 with one broken byte is still UTF-8: it
// is refused at the broken byte's own line, never read as code page 1257
// (which garbles every name, or blames a correct letter elsewhere). Code
// page 1257 bytes (written here as iconv makes them) stay code page 1257,
// also where two of its bytes happen to make a UTF-8 character.
TEST(ImportLines, UTF8WithABrokenByteIsToldFromCodePage1257)
{
    const struct {
        const char* what;
        QByteArray bytes;
        QStringList lines; // read so, or
        const char* reason; // refused so
    } cases[] = {
        {"UTF-8 with a name typed in code page 1257 on its second line",
         QStringLiteral("1;Jānis;Ābols\n").toUtf8() + "2;Anna;B\xE7rzi\xF2" "a\n", {},
         "UTF-8 tekstā 2. rindā ir baits 0xE7, kas nav derīgas zīmes daļa"},
        {"UTF-8 whose every byte is a code page 1257 letter too",
         QStringLiteral("1;Ēriks;Ozols\r\n2;Ilze;Ēķe\r\n").toUtf8() + "3;Zane;Kalni\xFF\r\n", {},
         "UTF-8 tekstā 3. rindā ir baits 0xFF, kas nav derīgas zīmes daļa"},
        {"UTF-8 broken before its letters", "1;J\xE2nis\n" + QStringLiteral("2;Ēriks;Ēķis\n").toUtf8(), {},
         "UTF-8 tekstā 1. rindā ir baits 0xE2, kas nav derīgas zīmes daļa"},
        {"UTF-8 missing the second byte of a letter", QStringLiteral("1;Ēriks\n2;Ozols;").toUtf8() + "\xC4" "\n", {},
         "UTF-8 tekstā 2. rindā ir baits 0xC4, kas nav derīgas zīmes daļa"},
        {"code page 1257", "1;B\xE7rzi\xF2\xF0;\xC7riks\r\n2;\xD0\xED\xE7le;\xDE" "anna\r\n",
         {"1;Bērziņš;Ēriks", "2;Šķēle;Žanna"}, nullptr},
        {"code page 1257 where \"Ā»\" makes a UTF-8 character", "1;SIA \xABM\xC2J\xC2\xBB;R\xEEga\r\n",
         {"1;SIA «MĀJĀ»;Rīga"}, nullptr},
        // one letter that is no character in UTF-8, one pair that is a UTF-8 sign
        {"code page 1257 whose only letters are \"MĀJĀ»\"", iconvCp1257("Nr;Nosaukums\r\n1;MĀJĀ»\r\n"),
         {"Nr;Nosaukums", "1;MĀJĀ»"}, nullptr},
        // "Š»" makes a UTF-8 letter, but of another script ("л")
        {"code page 1257 where \"Š»\" makes a UTF-8 character", iconvCp1257("1;VĀRŠ»\r\n"), {"1;VĀRŠ»"}, nullptr},
        {"the same text in UTF-8", QStringLiteral("Nr;Nosaukums\r\n1;MĀJĀ»\r\n").toUtf8(), {"Nr;Nosaukums", "1;MĀJĀ»"},
         nullptr},
        {"UTF-8 of Latvian names with one broken sequence", QStringLiteral("1;Jānis;Ābols\n2;Anna;").toUtf8()
             + "B\xC4rzi" + QStringLiteral("ņa\n3;Ēriks;Ķēniņš\n").toUtf8(), {},
         "UTF-8 tekstā 2. rindā ir baits 0xC4, kas nav derīgas zīmes daļa"},
        {"plain ASCII", "1;Anna;Ozola\r\n", {"1;Anna;Ozola"}, nullptr},
        {"a second byte-order mark stays in the text", "\xEF\xBB\xBF\xEF\xBB\xBF" "1;Anna\n",
         {QChar(0xFEFF) + QStringLiteral("1;Anna")}, nullptr},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = writeFile(dir, c.bytes);
        QStringList lines;
        const ImportReport r = ReadImportFile(path, &lines);
        EXPECT_EQ(lines, c.lines);
        const QString refusal = "Failu " + path + " nevar nolasīt: " + QString::fromUtf8(c.reason) + ". Nekas netika importēts.";
        EXPECT_EQ(r.fileError.toStdString(), c.reason ? refusal.toStdString() : std::string());
    }
}

// A file that is not valid UTF-8 is code page 1257 only when nothing in it
// is UTF-8 read wrongly; where UTF-8 characters stand beside bytes that are
// no UTF-8, the file is refused at its fault as the UTF-8 it is read as,
// never stored garbled. Code page 1257 is written by iconv, faults by hand.
TEST(ImportLines, ImportsNeverGuessAtAnEncoding)
{
    const struct {
        const char* what;
        QByteArray bytes;
        QStringList lines; // read so, or
        const char* reason; // refused so
    } cases[] = {
        // read as code page 1257 the signs would be "Ā«RigaĀ» ā€“ 5 ā‚¬"
        {"UTF-8 signs with one cut sequence", QStringLiteral("1;«Riga» – 5 €\n2;A ").toUtf8() + "\xE2\x80" " B\n", {},
         "UTF-8 tekstā 2. rindā ir baits 0xE2, kas nav derīgas zīmes daļa"},
        // read as code page 1257 the name would be "ZoĆ«"
        {"UTF-8 \"Zoë\" with a name typed in code page 1257", "1;Zo\xC3\xAB\n" + iconvCp1257("2;Bērziņa\n"), {},
         "UTF-8 tekstā 2. rindā ir baits 0xE7, kas nav derīgas zīmes daļa"},
        {"UTF-8 dash with a byte that is no UTF-8", QStringLiteral("1;A – B\r\n").toUtf8() + "2;Kalni\xFF\r\n", {},
         "UTF-8 tekstā 2. rindā ir baits 0xFF, kas nav derīgas zīmes daļa"},
        // the name in code page 1257 has more letters than the UTF-8 names,
        // which read as code page 1257 would be "Ä’riks"
        {"UTF-8 names with one outweighing name in code page 1257",
         QStringLiteral("1;Ēriks;Ozols\n2;Ilze;Ēķe\n").toUtf8() + iconvCp1257("3;Šķēle;Bērziņš\n"), {},
         "UTF-8 tekstā 3. rindā ir baits 0xD0, kas nav derīgas zīmes daļa"},
        // the file is read as UTF-8, so its fault is named as UTF-8 (as code
        // page 1257 the "ā" of line 1 would be a byte for no character, 0x81)
        {"UTF-8 refused in the words of the encoding it is read as",
         QStringLiteral("1;Jānis\n").toUtf8() + iconvCp1257("2;Šķēle;Bērziņš\n"), {},
         "UTF-8 tekstā 2. rindā ir baits 0xD0, kas nav derīgas zīmes daļa"},
        // "KOKS»" is UTF-8; in code page 1257 "KOKSĀ»" could be typed too: the
        // refusal names the line the reading rests on and says so
        {"UTF-8 quote after a capital with a name typed in code page 1257",
         QStringLiteral("1;SIA KOKS»\n").toUtf8() + iconvCp1257("2;Bērziņš\n"), {},
         "1. rindā ir UTF-8 zīme \"»\", tāpēc fails lasīts kā UTF-8, bet 2. rindā ir baits 0xE7, kas nav derīgas UTF-8 "
         "zīmes daļa; iespējams, fails ir kodu tabulā 1257 (tad 1. rindā ir \"Ā»\"): saglabājiet to kā UTF-8 vai "
         "pārbaudiet tā kodējumu"},
        {"code page 1257 \"KOKĀ»\" with a name on the next line", iconvCp1257("1;SIA KOKĀ»\r\n2;Bērziņš\r\n"), {},
         "1. rindā ir UTF-8 zīme \"»\", tāpēc fails lasīts kā UTF-8, bet 2. rindā ir baits 0xE7, kas nav derīgas UTF-8 "
         "zīmes daļa; iespējams, fails ir kodu tabulā 1257 (tad 1. rindā ir \"Ā»\"): saglabājiet to kā UTF-8 vai "
         "pārbaudiet tā kodējumu"},
        // only a closing quote after a capital is a pair code page 1257 makes
        // by chance in a word with a letter that is no UTF-8: a degree or a
        // plus-minus sign there is UTF-8 as much as code page 1257
        // ("MĒRĪJUMSĀ°", "PRECIZITĀTEĀ±"), refused, and the refusal says so
        {"UTF-8 \"°\" after a capital in a word with a letter typed in code page 1257",
         "1;M\xC7R\xCEJUMS" + QStringLiteral("°").toUtf8() + "\r\n2;Anna\r\n", {},
         "1. rindā ir UTF-8 zīme \"°\", tāpēc fails lasīts kā UTF-8, bet 1. rindā ir baits 0xC7, kas nav derīgas UTF-8 "
         "zīmes daļa; iespējams, fails ir kodu tabulā 1257 (tad 1. rindā ir \"Ā°\"): saglabājiet to kā UTF-8 vai "
         "pārbaudiet tā kodējumu"},
        {"UTF-8 \"±\" after a capital in a word with a letter typed in code page 1257",
         "1;Anna\r\n2;PRECIZIT\xC2TE" + QStringLiteral("± 5").toUtf8() + "\r\n", {},
         "2. rindā ir UTF-8 zīme \"±\", tāpēc fails lasīts kā UTF-8, bet 2. rindā ir baits 0xC2, kas nav derīgas UTF-8 "
         "zīmes daļa; iespējams, fails ir kodu tabulā 1257 (tad 2. rindā ir \"Ā±\"): saglabājiet to kā UTF-8 vai "
         "pārbaudiet tā kodējumu"},
        {"code page 1257 \"MĀJĀ»\"", iconvCp1257("Nr;Nosaukums\r\n1;MĀJĀ»\r\n"), {"Nr;Nosaukums", "1;MĀJĀ»"}, nullptr},
        {"code page 1257 \"VĀRŠ»\"", iconvCp1257("1;VĀRŠ»;Bērziņš\r\n"), {"1;VĀRŠ»;Bērziņš"}, nullptr},
        {"code page 1257 \"«x» – y\"", iconvCp1257("1;«x» – y\r\n"), {"1;«x» – y"}, nullptr},
        {"code page 1257 quotes around a word in capitals", iconvCp1257("1;SIA «KOKĀ»;Rīga\r\n"), {"1;SIA «KOKĀ»;Rīga"},
         nullptr},
        // "Ī“" is UTF-8 "Γ", in a word whose "„Š" is no UTF-8
        {"code page 1257 by hand", "1;\xABM\xC2J\xC2\xBB \x96 \x84\xD0\xCE\x93\r\n", {"1;«MĀJĀ» – „ŠĪ“"}, nullptr},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = writeFile(dir, c.bytes);
        QStringList lines;
        const ImportReport r = ReadImportFile(path, &lines);
        EXPECT_EQ(lines, c.lines);
        const QString refusal = "Failu " + path + " nevar nolasīt: " + QString::fromUtf8(c.reason) + ". Nekas netika importēts.";
        EXPECT_EQ(r.fileError.toStdString(), c.reason ? refusal.toStdString() : std::string());
    }
}

TEST(ImportLines, FileThatCannotBeOpenedSaysSoAndNothingElse)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nav.csv"));
    QStringList lines{"vecs"};
    const ImportReport r = ReadImportFile(path, &lines);
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_TRUE(r.fileError.startsWith("Failu " + path + " nevar atvērt: ")) << r.fileError.toStdString();
    ImportWording w;
    w.imported = QStringLiteral("Importēti");
    EXPECT_EQ(ImportSummary(r, w), r.fileError);
}

// A file past the limit is refused by its size before it is read (the file
// below is sparse: its size costs no disk and no memory unless it is read).
TEST(ImportLines, AFileAboveTheLimitIsRefusedBeforeItIsRead)
{
    QTemporaryDir dir;
    const struct {
        qint64 size;
        bool refused;
    } cases[] = {{MaxImportFileBytes + 1, true}, {MaxImportFileBytes * 40, true}, {1024, false}};
    for (const auto& c : cases) {
        const QString path = writeFile(dir, "1;Aija\n");
        {
            QFile f(path);
            ASSERT_TRUE(f.resize(c.size));
        }
        QStringList lines;
        const ImportReport r = ReadImportFile(path, &lines);
        EXPECT_EQ(r.fileError.isEmpty(), !c.refused) << c.size;
        if (c.refused) {
            EXPECT_TRUE(lines.isEmpty());
            EXPECT_TRUE(r.fileError.startsWith("Fails " + path + " ir pārāk liels (")) << r.fileError.toStdString();
            EXPECT_TRUE(r.fileError.endsWith("var nolasīt failu līdz 20.0 MB.")) << r.fileError.toStdString();
            EXPECT_EQ(FileTooLargeMessage(path, MaxImportFileBytes), r.fileError);
        } else {
            EXPECT_EQ(lines.value(0), "1;Aija");
            EXPECT_TRUE(FileTooLargeMessage(path, MaxImportFileBytes).isEmpty());
        }
    }
}

TEST(ImportLines, OneDateReaderForEveryImport)
{
    const struct {
        const char* text;
        QDate expected; // invalid: refused
    } cases[] = {
        {"01.09.2020", QDate(2020, 9, 1)},
        {" 1.9.2020 ", QDate(2020, 9, 1)},
        {"31.08.2020 00:00:00", QDate(2020, 8, 31)},
        {"15.6.2023 9:05", QDate(2023, 6, 15)},
        {"", QDate()},
        {"31.02.2019", QDate()},
        {"2020-09-01", QDate()},
        {"01/09/2020", QDate()},
        {"01.09.20", QDate()},
        {"05.09.-2020", QDate()}, // a signed year
        {"05.09.+2020", QDate()},
        {"5.9.2020 25:00", QDate()},
        {"15.6.2023 9:05:07.123", QDate(2023, 6, 15)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kv::core::ReadDate(QString::fromUtf8(c.text)), c.expected) << c.text;
        EXPECT_EQ(ReadImportDate(QString::fromUtf8(c.text)).has_value(), c.expected.isValid()) << c.text;
    }
}

// The one reader keeps the time it reads after a date for those who compare to it.
TEST(ImportLines, ADateWithItsTime)
{
    const struct {
        const char* text;
        QDate date;
        QTime time; // invalid: none given
    } cases[] = {
        {"01.09.2020", QDate(2020, 9, 1), QTime()},
        {"15.6.2023 9:05", QDate(2023, 6, 15), QTime(9, 5)},
        {"15062023 9:05", QDate(2023, 6, 15), QTime(9, 5)}, // without points, as typed
        {" 15.6.2023 9:05:07 ", QDate(2023, 6, 15), QTime(9, 5, 7)},
        {"15.6.2023 9:05:07.123", QDate(2023, 6, 15), QTime(9, 5, 7, 123)},
        {"31.08.2020 00:00", QDate(2020, 8, 31), QTime(0, 0)},
        {"5.9.2020 25:00", QDate(), QTime()},
        {"31.02.2019 10:00", QDate(), QTime()},
        {"01.09.2020 9", QDate(), QTime()},
    };
    for (const auto& c : cases) {
        const kv::core::DateAndTime r = kv::core::ReadDateAndTime(QString::fromUtf8(c.text));
        EXPECT_EQ(r.date, c.date) << c.text;
        EXPECT_EQ(r.time, c.time) << c.text;
    }
}

TEST(ImportLines, BlankAndUnstorableLines)
{
    EXPECT_TRUE(IsBlankImportLine(""));
    EXPECT_TRUE(IsBlankImportLine(" ;;; ; "));
    EXPECT_TRUE(IsBlankImportLine(QString(12, QChar(0))));
    EXPECT_FALSE(IsBlankImportLine(";;x"));

    EXPECT_TRUE(UnstorableField({"Jānis", "Ļoti Šķībs", "ŽĒŅŪ", "100 €"}).isEmpty());
    const struct {
        QStringList fields;
        const char* starts;
    } refused[] = {
        {{"010101-1000Ё", "Jānis"}, "1. laukā ir zīme \"Ё\""},
        {{"1", "Jānis", "Ω novads"}, "3. laukā ir zīme \"Ω\""},
        {{"1", QStringLiteral("A") + QChar(0) + "B"}, "2. laukā ir vadības zīme"},
        // what would show as nothing in quotes is named by its code
        {{QChar(0xFEFF) + QStringLiteral("1"), "Anna"},
         "1. laukā ir neredzama zīme U+FEFF (baitu secības zīme), ko datu bāzē nevar saglabāt"},
        {{"1", QStringLiteral("Jā\u200Bnis")}, "2. laukā ir neredzama zīme U+200B, ko"},
        {{"1", QStringLiteral("Ja\u0304nis")}, "2. laukā ir neredzama zīme U+0304, ko"},
        {{"1", QStringLiteral("Anna\u2003Ozola")}, "2. laukā ir neredzama zīme U+2003, ko"},
        // a character beyond the first 65536 whole, not half of it
        {{"1", "Anna", QStringLiteral("Rīga \U0001F600")}, "3. laukā ir zīme \"\U0001F600\", ko"},
    };
    for (const auto& c : refused) {
        const QString why = UnstorableField(c.fields);
        EXPECT_TRUE(why.startsWith(QString::fromUtf8(c.starts))) << why.toStdString();
    }
}

TEST(ImportLines, SummaryAndDetailsKeepEveryReasonWhole)
{
    ImportReport r;
    r.imported = 3;
    r.skipped = 2;
    r.incomplete = 1;
    r.emptyLines = 1;
    const QString longReason = QStringLiteral("iemesls ") + QString(300, u'x');
    r.refuse(4, QStringLiteral("010101-10001;Jānis;Bērziņš;Rīga;Rīga;Brīvības 1"), longReason);
    r.notes << ImportNote{5, QStringLiteral("bez rīkojuma")};
    ImportWording w;
    w.imported = QStringLiteral("Importēti studenti");
    w.skipped = QStringLiteral("Izlaisti atkārtoti studenti");
    w.incomplete = QStringLiteral("Importēti bez imatrikulācijas rīkojuma");
    const QString summary = QStringLiteral("Importēti studenti: 3\nIzlaisti atkārtoti studenti: 2\n"
                                           "Importēti bez imatrikulācijas rīkojuma: 1\nNeimportētas rindas: 1\n"
                                           "Tukšas rindas (izlaistas): 1");
    const QString details = QStringLiteral("Neimportētās rindas:\n4. rinda: \"010101-10001;Jānis;Bērziņš;Rīg\": ")
                            + longReason + QStringLiteral("\n\nPiezīmes:\n5. rinda: bez rīkojuma");
    EXPECT_EQ(ImportSummary(r, w), summary);
    EXPECT_EQ(ImportDetails(r), details);
    // the text at the end: summary, an empty line, details
    EXPECT_EQ(ImportReportText(r, w), summary + QStringLiteral("\n\n") + details);

    ImportReport none;
    w.skippedAlways = true;
    none.cancelled = true;
    EXPECT_EQ(ImportSummary(none, w), QStringLiteral("Importēti studenti: 0\nIzlaisti atkārtoti studenti: 0\n"
                                                     "Imports pārtraukts; iepriekšējās rindas ir saglabātas."));
    // nothing to detail: the summary alone
    EXPECT_EQ(ImportReportText(none, w), QStringLiteral("Importēti studenti: 0\nIzlaisti atkārtoti studenti: 0\n"
                                                        "Imports pārtraukts; iepriekšējās rindas ir saglabātas."));
}
