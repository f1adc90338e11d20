/*
 * Writes workbooks through XlsxWriter and XlsWriter into temporary folders and checks what lands
 * on disk. The .xlsx files are read back with readXlsx, the .xls files through xlrd, and one .xls
 * also by a small walker here that follows the compound file's sector tables to its record stream.
 * Both writers are used in one order: add or pick cells, write them, then close, where the target
 * file appears or the failure is told by errorText. Rows, columns and sheets count from zero, and
 * refusals come back as false or -1.
 */
#include "platform/workbook/XlsxReader.h"
#include "platform/workbook/XlsxWriter.h"
#include "platform/workbook/XlsWriter.h"
#include "support/XlrdReader.h"
#include "platform/word/Package.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cstring>

#include <sys/stat.h>

using namespace kv::workbook;

TEST(Xlsx, WritesSheetsThatReadBack)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.xlsx"));
    XlsxWriter writer(file);
    const int first = writer.addSheet(QStringLiteral("STUDENTI"));
    const int second = writer.addSheet(QStringLiteral("Tabula ār garumzīmēm"));
    ASSERT_EQ(first, 0);
    ASSERT_EQ(second, 1);
    EXPECT_TRUE(writer.writeText(first, 0, 0, QStringLiteral("VĀRDS")));
    EXPECT_TRUE(writer.writeText(first, 1, 0, QStringLiteral("Žanis Šmits")));
    EXPECT_TRUE(writer.writeNumber(first, 1, 2, 12.5));
    EXPECT_TRUE(writer.writeNumber(second, 3, 27, -7));
    EXPECT_FALSE(QFile::exists(file)); // nothing on disk before close
    ASSERT_TRUE(writer.close()) << writer.errorText().toStdString();

    const QList<XlsxSheet> sheets = readXlsx(file);
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets[0].name, QStringLiteral("STUDENTI"));
    EXPECT_EQ(sheets[1].name, QStringLiteral("Tabula ār garumzīmēm"));
    EXPECT_EQ(sheets[0].cell(1, 0).type, XlsxCell::Type::Text);
    EXPECT_EQ(sheets[0].cell(1, 0).text, QStringLiteral("Žanis Šmits"));
    EXPECT_EQ(sheets[0].cell(1, 1).type, XlsxCell::Type::Empty);
    EXPECT_EQ(sheets[0].cell(1, 2).type, XlsxCell::Type::Number);
    EXPECT_DOUBLE_EQ(sheets[0].cell(1, 2).number, 12.5);
    // Both counts run to the furthest cell written, gaps included: row 1 gives 2 rows and column 2
    // gives 3 columns, though cell (1, 1) is empty.
    EXPECT_EQ(sheets[0].rowCount(), 2);
    EXPECT_EQ(sheets[0].columnCount(), 3);
    EXPECT_DOUBLE_EQ(sheets[1].cell(3, 27).number, -7); // column AB
    // The folder holds the workbook alone, so closing left no working file beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({QStringLiteral("a.xlsx")}));
}

TEST(Xlsx, ReportsWhatCannotBeWritten)
{
    QTemporaryDir dir;
    XlsxWriter writer(dir.filePath(QStringLiteral("a.xlsx")));
    // Excel allows no slash in a sheet's name.
    EXPECT_EQ(writer.addSheet(QStringLiteral("a/b")), -1);
    EXPECT_FALSE(writer.errorText().isEmpty());
    // 35 characters, where Excel allows a sheet's name 31.
    EXPECT_EQ(writer.addSheet(QStringLiteral("Lapa, kuras nosaukums ir pārāk garš")), -1);
    const int sheet = writer.addSheet(QStringLiteral("Lapa"));
    EXPECT_EQ(writer.addSheet(QStringLiteral("LAPA")), -1); // names differ only in case
    // A cell of an .xlsx holds at most 32,767 characters.
    EXPECT_FALSE(writer.writeText(sheet, 0, 0, QString(40000, QLatin1Char('x'))));
    // The text names the cell counting from one, so row 0, column 0 is told as 1:1.
    EXPECT_TRUE(writer.errorText().contains(QStringLiteral("1:1")));
    EXPECT_FALSE(writer.writeText(5, 0, 0, QStringLiteral("x")));

    // the target cannot be replaced: a folder stands under its name
    QDir(dir.path()).mkdir(QStringLiteral("b.xlsx"));
    XlsxWriter blocked(dir.filePath(QStringLiteral("b.xlsx")));
    blocked.writeText(blocked.addSheet(QStringLiteral("S")), 0, 0, QStringLiteral("x"));
    EXPECT_FALSE(blocked.close());
    EXPECT_TRUE(blocked.errorText().contains(QStringLiteral("b.xlsx")));
    // The failed close has left the folder standing and has not cleared it away to make room.
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("b.xlsx"))).isDir());

    XlsxWriter nowhere(dir.filePath(QStringLiteral("nav/mapes/c.xlsx")));
    nowhere.writeText(nowhere.addSheet(QStringLiteral("S")), 0, 0, QStringLiteral("x"));
    EXPECT_FALSE(nowhere.close());
    EXPECT_FALSE(nowhere.errorText().isEmpty());
}

TEST(Xlsx, ReaderRefusesWhatIsNoWorkbook)
{
    QTemporaryDir dir;
    // A missing file throws and does not come back as an empty list of sheets; the error type is
    // the one from the Word package code.
    EXPECT_THROW(readXlsx(dir.filePath(QStringLiteral("nav.xlsx"))), kv::word::WordError);
}

TEST(Xls, OneSheetOfTextNumbersAndDatesReadsBackIndependently)
{
    QTemporaryDir dir;
    // An older file stands here first, so the test sees both that it stays untouched until close
    // and that close then replaces it.
    const QString file = dir.filePath(QStringLiteral("KzqExp.xls"));
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older file");
    }
    XlsWriter writer(file);
    EXPECT_TRUE(writer.writeText(0, 0, QStringLiteral("DATUMS")));
    EXPECT_TRUE(writer.writeText(0, 1, QStringLiteral("SUMMA")));
    EXPECT_TRUE(writer.writeText(0, 3, QStringLiteral("KLIENTS")));
    EXPECT_TRUE(writer.writeDate(1, 0, QDate(2026, 9, 1)));
    EXPECT_TRUE(writer.writeNumber(1, 1, 100.25));
    EXPECT_TRUE(writer.writeNumber(1, 2, -7));
    EXPECT_TRUE(writer.writeText(1, 3, QStringLiteral("Žanis Šmits")));
    EXPECT_TRUE(writer.writeText(2, 3, QStringLiteral("Žanis Šmits"))); // shared once
    // A null text still makes a cell: it reads back as '' below, while a cell never written leaves
    // nothing between its bars.
    EXPECT_TRUE(writer.writeText(2, 0, QString()));
    // The .xls format ends at row 65535 and column 255, so this row and the next line's column are
    // each the first one outside.
    EXPECT_FALSE(writer.writeNumber(65536, 0, 1));
    EXPECT_FALSE(writer.writeText(0, 256, QStringLiteral("x")));
    EXPECT_FALSE(writer.errorText().isEmpty());
    // many long texts: the shared strings run over several records, split mid-text
    for (int r = 0; r < 300; ++r)
        ASSERT_TRUE(writer.writeText(3 + r, 4, QStringLiteral("Garš teksts ar garumzīmēm ĀČĒĢĪĶĻŅŠŪŽ %1 ").arg(r).repeated(4)));
    // The letter ā is outside Latin-1 and takes two bytes, so this text is 40,000 bytes. With at
    // most 8,224 bytes to a record, it spreads over at least five.
    ASSERT_TRUE(writer.writeText(303, 5, QString(20000, QChar(u'ā'))));
    QFile before(file);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    EXPECT_EQ(before.readAll(), "an older file"); // nothing on disk before close
    before.close();
    ASSERT_TRUE(writer.close()) << writer.errorText().toStdString();

    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.read(8) == QByteArray::fromHex("D0CF11E0A1B11AE1"));
    // A compound file is made of 512-byte sectors, its header being the first 512 bytes, so the
    // last sector must be filled up too.
    EXPECT_EQ(written.size() % 512, 0);

    const auto lines = kv::test::ReadXlsWithXlrd(file);
    if (!lines)
        return; // said loudly by the reader
    // One line for the sheet's name and one for each of the rows 0 to 303; row r therefore stands
    // at index r + 1.
    ASSERT_EQ(lines->size(), 305) << lines->join('\n').left(2000).toStdString();
    EXPECT_EQ((*lines)[0], "sheet:Sheet");
    // Each line has five bars, because the long text in column 5 makes the sheet six columns wide.
    EXPECT_EQ((*lines)[1], "'DATUMS'|'SUMMA'||'KLIENTS'||");
    EXPECT_EQ((*lines)[2], "date:2026-09-01|100.25|-7.0|'Žanis Šmits'||");
    EXPECT_EQ((*lines)[3], "''|||'Žanis Šmits'||");
    for (int r = 0; r < 300; ++r)
        ASSERT_EQ((*lines)[4 + r],
                  "||||'" + QStringLiteral("Garš teksts ar garumzīmēm ĀČĒĢĪĶĻŅŠŪŽ %1 ").arg(r).repeated(4) + "'|")
            << r;
    EXPECT_EQ((*lines)[304], "|||||'" + QString(20000, QChar(u'ā')) + "'");
}

TEST(Xls, ABigSheetNeedsMoreThanTheHeadersTableOfSectors)
{
    // over 7 MB: the compound file's own list of table sectors must grow
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("liels.xls"));
    XlsWriter writer(file);
    for (int r = 0; r < 40000; ++r)
        for (int c = 0; c < 15; ++c)
            ASSERT_TRUE(writer.writeNumber(r, c, r * 100 + c));
    ASSERT_TRUE(writer.close()) << writer.errorText().toStdString();
    // The header has room for 109 table sectors of 128 entries, which cover 109 * 128 * 512 =
    // 7,143,424 bytes. Seven MiB is 7,340,032, so a file past this size must list further table
    // sectors outside the header.
    EXPECT_GT(QFileInfo(file).size(), 7 * 1024 * 1024);
    const auto lines = kv::test::ReadXlsWithXlrd(file);
    if (!lines)
        return;
    ASSERT_EQ(lines->size(), 40001) << lines->first().toStdString();
    EXPECT_EQ(lines->last(), "3999900.0|3999901.0|3999902.0|3999903.0|3999904.0|3999905.0|3999906.0|3999907.0|"
                             "3999908.0|3999909.0|3999910.0|3999911.0|3999912.0|3999913.0|3999914.0");
    // a folder that is not there: reported, nothing written
    XlsWriter nowhere(dir.filePath(QStringLiteral("nav/tādas/mapes/x.xls")));
    // The missing folder comes to light at close, which names the target in its error.
    nowhere.writeText(0, 0, QStringLiteral("a"));
    EXPECT_FALSE(nowhere.close());
    EXPECT_TRUE(nowhere.errorText().contains(QStringLiteral("x.xls")));
}

namespace {

// A number read past the end of what was read is the end of a chain
// (0xFFFF…), so a damaged or cut file ends the walk instead of reading on.
template<typename T>
T littleEndianAt(const QByteArray& b, qsizetype at)
{
    // The size is cast to a signed type so that a buffer shorter than T gives a negative limit:
    // for an empty one and four bytes, 0 > -4 refuses the read. Unsigned, the subtraction would
    // wrap round.
    if (at < 0 || at > b.size() - qsizetype(sizeof(T)))
        return T(~T(0));
    T value;
    // Copied because an offset in a file need not be aligned for T.
    std::memcpy(&value, b.constData() + at, sizeof(T));
    return qFromLittleEndian(value);
}
quint16 u16(const QByteArray& b, qsizetype at) { return littleEndianAt<quint16>(b, at); }
quint32 u32(const QByteArray& b, qsizetype at) { return littleEndianAt<quint32>(b, at); }

// The "Workbook" stream of a compound file, found through its directory and
// read along its chain in the allocation table (512-byte sectors).
QByteArray workbookStream(const QByteArray& file)
{
    if (file.size() < 512 || !file.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")))
        return {};
    // Sector 0 begins right after the 512-byte header, so sector 3 is at 2048. Past the file's end
    // mid gives fewer bytes or none.
    auto sector = [&](quint32 n) { return file.mid(512 + qsizetype(n) * 512, 512); };
    QList<quint32> fatSectors;
    // The header keeps the count of table sectors at 0x2C and the first 109 of their numbers from
    // 0x4C on.
    for (int i = 0; i < 109 && i < int(u32(file, 0x2C)); ++i)
        fatSectors << u32(file, 0x4C + i * 4);
    // Further table sectors are listed in sectors chained from 0x44, 0x48 telling how many.
    // Counting these down ends the walk even if the links form a ring; numbers from 0xFFFFFFFA up
    // are marks, not sectors.
    for (quint32 d = u32(file, 0x44), left = u32(file, 0x48); left > 0 && d < 0xFFFFFFFA; --left) {
        const QByteArray s = sector(d);
        for (int i = 0; i < 127 && fatSectors.size() < int(u32(file, 0x2C)); ++i)
            fatSectors << u32(s, i * 4);
        // Each such sector holds 127 numbers, and its last four bytes lead to the next one.
        d = u32(s, 127 * 4);
    }
    QByteArray fat;
    // Joined in order, so the entry for sector s is at byte s * 4 of the whole table and names the
    // sector after it.
    for (quint32 f : fatSectors)
        fat += sector(f);
    const auto chain = [&](quint32 start, quint32 size) {
        QByteArray out;
        // Stopping at the wanted size also ends a chain that runs in a ring, and left then cuts
        // off the filling of the last sector.
        for (quint32 s = start; s < 0xFFFFFFFA && quint32(out.size()) < size; s = u32(fat, qsizetype(s) * 4))
            out += sector(s);
        return out.left(size);
    };
    // Reads at most the first four directory sectors, that is 16 entries of 128 bytes.
    const QByteArray dir = chain(u32(file, 0x30), 512 * 4);
    for (qsizetype e = 0; e + 128 <= dir.size(); e += 128) {
        // The length at offset 64 is in bytes and counts the closing zero: "Workbook" has 18, and
        // 18 / 2 - 1 = 8 letters.
        const QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(dir.constData() + e),
                                                u16(dir, e + 64) / 2 - 1);
        // The first sector is at offset 116 and the size at 120. Streams under 4,096 bytes are
        // kept elsewhere in a compound file, so this way of reading needs a larger one, as seventy
        // thousand texts give.
        if (name == QStringLiteral("Workbook"))
            return chain(u32(dir, e + 116), u32(dir, e + 120));
    }
    return {};
}

// One record of the stream; data leaves out the four bytes of type and length before it.
struct Record {
    quint16 type;
    QByteArray data;
};

} // namespace

// Seventy thousand different texts: the shared strings and their index
// are written within the format's record limits, so a reader that walks
// the records one by one reaches the end of both parts of the workbook.
TEST(Xls, SeventyThousandDifferentTextsKeepEveryRecordWithinItsLimit)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("KzqExp.xls"));
    XlsWriter writer(file);
    constexpr int kTexts = 70000;
    // Two texts to a row take 35,000 rows; one to a row would pass the format's 65,536.
    for (int i = 0; i < kTexts; ++i)
        ASSERT_TRUE(writer.writeText(i / 2, i % 2, QStringLiteral("Students Nr. %1 — Ābele").arg(i)));
    ASSERT_TRUE(writer.close()) << writer.errorText().toStdString();

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray stream = workbookStream(f.readAll());
    ASSERT_FALSE(stream.isEmpty());
    QList<Record> records;
    qsizetype at = 0;
    int eofs = 0;
    // The stream has two parts, the workbook's own records and then the sheet's, each closed by an
    // end record (0x000A).
    while (eofs < 2) {
        // Checked before the header is read, since a read past the end would yield 0xFFFF as type
        // and length.
        ASSERT_LE(at + 4, stream.size()) << "the records run past the stream after " << records.size();
        const quint16 type = u16(stream, at);
        const quint16 length = u16(stream, at + 2);
        // 8,224 bytes is the most a record of this format may carry; longer content goes on in
        // continuation records.
        ASSERT_LE(length, 8224) << "record " << records.size() << " of type " << type;
        ASSERT_LE(at + 4 + length, stream.size());
        records << Record{type, stream.mid(at + 4, length)};
        at += 4 + length;
        if (type == 0x000A)
            ++eofs;
    }
    // the stream, as its directory entry declares it, ends with the sheet's end
    EXPECT_EQ(at, stream.size());
    EXPECT_EQ(records.first().type, 0x0809);
    int sst = -1, extsst = -1, labels = 0;
    for (int i = 0; i < records.size(); ++i) {
        if (records[i].type == 0x00FC)
            sst = i;
        if (records[i].type == 0x00FF)
            extsst = i;
        // A text cell holds row, column and format in two bytes each, then at offset 6 the index
        // of its shared text, which must be below the number of texts.
        if (records[i].type == 0x00FD) {
            ++labels;
            EXPECT_LT(u32(records[i].data, 6), quint32(kTexts));
        }
    }
    ASSERT_GE(sst, 0);
    EXPECT_EQ(u32(records[sst].data, 0), quint32(kTexts)); // used
    EXPECT_EQ(u32(records[sst].data, 4), quint32(kTexts)); // different
    EXPECT_EQ(labels, kTexts);
    // the index: at least 8 strings a bucket, at most 128 buckets, each pointing
    // at a string's start in the SST or one of its continuations
    ASSERT_GT(extsst, sst);
    const quint16 perBucket = u16(records[extsst].data, 0);
    const int buckets = int((records[extsst].data.size() - 2) / 8);
    EXPECT_GE(perBucket, 8);
    EXPECT_LE(buckets, 128);
    // Rounded up, as the last bucket may be part full: with 547 texts a bucket, (70000 + 546) /
    // 547 gives 128 buckets.
    EXPECT_EQ(buckets, (kTexts + perBucket - 1) / perBucket);

    const auto lines = kv::test::ReadXlsWithXlrd(file);
    if (!lines)
        return;
    ASSERT_EQ(lines->size(), kTexts / 2 + 1) << lines->first().toStdString();
    EXPECT_EQ((*lines)[1], "'Students Nr. 0 — Ābele'|'Students Nr. 1 — Ābele'");
    EXPECT_EQ(lines->last(), "'Students Nr. 69998 — Ābele'|'Students Nr. 69999 — Ābele'");
}

// A workbook that may hold personal codes is owner-only whatever the mask,
// and nothing of it stands in the target folder before it is complete (the
// library writes it in the private folder).
TEST(Xlsx, OwnerOnlyWorkbookHasItsModeFromTheStart)
{
    // With no mask to take bits away, the 0600 below can come only from the writer. The mask
    // belongs to the whole process, so it is put back at the end.
    const mode_t mask = ::umask(0); // the default mode would then be 0666
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("personas.xlsx"));
    const auto modeOf = [](const QString& path) {
        // A file that cannot be examined gives -1, which no mode equals.
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    {
        XlsxWriter writer(file);
        // Hidden files are listed too, so a working file under a dotted name would also be
        // noticed.
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        const int sheet = writer.addSheet(QStringLiteral("Sheet"));
        ASSERT_TRUE(writer.writeText(sheet, 0, 0, QStringLiteral("010101-12345")));
        ASSERT_TRUE(writer.close()) << writer.errorText().toStdString();
    }
    EXPECT_EQ(modeOf(file), 0600);
    EXPECT_EQ(readXlsx(file).value(0).cell(0, 0).text, QStringLiteral("010101-12345"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("personas.xlsx")});
    // an abandoned workbook leaves nothing behind
    {
        // Destroyed without close, which must not put a file in the folder.
        XlsxWriter abandoned(dir.filePath(QStringLiteral("b.xlsx")));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("personas.xlsx")});
    ::umask(mask);
}
