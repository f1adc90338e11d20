#include "platform/workbook/XlsxReader.h"
#include "platform/workbook/XlsxWriter.h"
#include "platform/word/Package.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
    EXPECT_EQ(sheets[0].rowCount(), 2);
    EXPECT_EQ(sheets[0].columnCount(), 3);
    EXPECT_DOUBLE_EQ(sheets[1].cell(3, 27).number, -7); // column AB
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({QStringLiteral("a.xlsx")}));
}

TEST(Xlsx, ReportsWhatCannotBeWritten)
{
    QTemporaryDir dir;
    XlsxWriter writer(dir.filePath(QStringLiteral("a.xlsx")));
    EXPECT_EQ(writer.addSheet(QStringLiteral("a/b")), -1);
    EXPECT_FALSE(writer.errorText().isEmpty());
    EXPECT_EQ(writer.addSheet(QStringLiteral("Lapa, kuras nosaukums ir pārāk garš")), -1);
    const int sheet = writer.addSheet(QStringLiteral("Lapa"));
    EXPECT_EQ(writer.addSheet(QStringLiteral("LAPA")), -1); // names differ only in case
    EXPECT_FALSE(writer.writeText(sheet, 0, 0, QString(40000, QLatin1Char('x'))));
    EXPECT_TRUE(writer.errorText().contains(QStringLiteral("1:1")));
    EXPECT_FALSE(writer.writeText(5, 0, 0, QStringLiteral("x")));

    // the target cannot be replaced: a folder stands under its name
    QDir(dir.path()).mkdir(QStringLiteral("b.xlsx"));
    XlsxWriter blocked(dir.filePath(QStringLiteral("b.xlsx")));
    blocked.writeText(blocked.addSheet(QStringLiteral("S")), 0, 0, QStringLiteral("x"));
    EXPECT_FALSE(blocked.close());
    EXPECT_TRUE(blocked.errorText().contains(QStringLiteral("b.xlsx")));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("b.xlsx"))).isDir());

    XlsxWriter nowhere(dir.filePath(QStringLiteral("nav/mapes/c.xlsx")));
    nowhere.writeText(nowhere.addSheet(QStringLiteral("S")), 0, 0, QStringLiteral("x"));
    EXPECT_FALSE(nowhere.close());
    EXPECT_FALSE(nowhere.errorText().isEmpty());
}

TEST(Xlsx, ReaderRefusesWhatIsNoWorkbook)
{
    QTemporaryDir dir;
    EXPECT_THROW(readXlsx(dir.filePath(QStringLiteral("nav.xlsx"))), kv::word::WordError);
}
