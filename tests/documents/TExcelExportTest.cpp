#include "documents/TExcelExport.h"

#include "core/Session.h"
#include "platform/workbook/XlsxReader.h"
#include "support/QStringPrinting.h"
#include "support/RefusedWrites.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <cerrno>

using namespace kv::documents;
using kv::workbook::readXlsx;
using kv::workbook::XlsxCell;
using kv::workbook::XlsxSheet;

namespace {

class ExcelExport : public kv::test::SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        outDir = tempPath(QStringLiteral("out")) + u'/';
        QDir().mkpath(outDir);
        kv::core::MainFormDati().ReportOutDir = outDir;
    }
    void TearDown() override
    {
        kv::core::MainFormDati().ReportOutDir.clear();
        SettingsTest::TearDown();
    }

    QString outDir;
};

QStringList headings(const XlsxSheet& sheet)
{
    QStringList out;
    for (int c = 0; c < sheet.columnCount(); ++c)
        out << sheet.cell(0, c).text;
    return out;
}

} // namespace

TEST_F(ExcelExport, WritesTypedColumnsOnSeveralSheets)
{
    TExcelExport xls(QStringLiteral("StudentuSaraksts.XLS"));
    EXPECT_EQ(xls.FileName(), QDir(outDir).filePath(QStringLiteral("StudentuSaraksts.xlsx")));
    xls.SetSheet(QStringLiteral("STUDENTI"));
    xls.AddColumn(QStringLiteral("Uzvārds"), TExcelExport::ftString);
    xls.AddColumn(QStringLiteral("APLIECĪBAS NR."), TExcelExport::ftString);
    xls.AddColumn(QStringLiteral("Vid. atzīme"), TExcelExport::ftFloat);
    xls.AddColumn(QStringLiteral("Kursi"), TExcelExport::ftInteger);
    xls.SetSheet(QStringLiteral("TABULA"));
    xls.AddColumn(QStringLiteral("Izpilde %"), TExcelExport::ftFloat);

    struct {
        const char* name;
        const char* number;
        const char* average;
        const char* courses;
        const char* percent;
    } rows[] = {{"Šmits", "A-1", "7,5", "3", "12.25"}, {"Cers", "", "", "", ""}, {"Zariņš", "", " 9 ", "2", "-1"}};
    for (const auto& r : rows) {
        xls.SetSheet(QStringLiteral("STUDENTI"));
        EXPECT_TRUE(xls.SetValue(QStringLiteral("Uzvārds"), QString::fromUtf8(r.name)));
        EXPECT_TRUE(xls.SetValue(QStringLiteral("apliecības nr."), QString::fromUtf8(r.number)));
        EXPECT_TRUE(xls.SetValue(QStringLiteral("VID. ATZĪME"), QString::fromUtf8(r.average)));
        EXPECT_TRUE(xls.SetValue(QStringLiteral("Kursi"), QString::fromUtf8(r.courses)));
        EXPECT_TRUE(xls.WriteRow()) << xls.ErrorText().toStdString();
        EXPECT_TRUE(xls.SetValue(QStringLiteral("NAV TĀDAS"), QStringLiteral("x")) == false);
        xls.SetSheet(QStringLiteral("TABULA"));
        xls.SetValue(QStringLiteral("Izpilde %"), QString::fromUtf8(r.percent));
        EXPECT_TRUE(xls.WriteRowToSheet(QStringLiteral("TABULA")));
    }
    EXPECT_EQ(xls.RowCount(), 6);
    ASSERT_TRUE(xls.Close()) << xls.ErrorText().toStdString();

    const QList<XlsxSheet> sheets = readXlsx(xls.FileName());
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets[0].name, QStringLiteral("STUDENTI"));
    EXPECT_EQ(headings(sheets[0]),
              QStringList({QStringLiteral("UZVĀRDS"), QStringLiteral("APLIECĪBAS_NR_"), QStringLiteral("VID__ATZĪME"),
                           QStringLiteral("KURSI")}));
    EXPECT_EQ(sheets[1].name, QStringLiteral("TABULA"));
    EXPECT_EQ(headings(sheets[1]), QStringList({QStringLiteral("IZPILDE_PROC")}));

    const XlsxSheet& s = sheets[0];
    EXPECT_EQ(s.rowCount(), 4);
    EXPECT_EQ(s.cell(1, 0).text, QStringLiteral("Šmits"));
    EXPECT_EQ(s.cell(1, 1).text, QStringLiteral("A-1"));
    EXPECT_EQ(s.cell(1, 2).type, XlsxCell::Type::Number);
    EXPECT_DOUBLE_EQ(s.cell(1, 2).number, 7.5);
    EXPECT_DOUBLE_EQ(s.cell(1, 3).number, 3);
    // empty numbers stay empty cells, not 0
    EXPECT_EQ(s.cell(2, 2).type, XlsxCell::Type::Empty);
    EXPECT_EQ(s.cell(2, 3).type, XlsxCell::Type::Empty);
    EXPECT_EQ(s.cell(2, 1).type, XlsxCell::Type::Empty);
    EXPECT_DOUBLE_EQ(s.cell(3, 2).number, 9);
    EXPECT_DOUBLE_EQ(sheets[1].cell(1, 0).number, 12.25);
    EXPECT_EQ(sheets[1].cell(2, 0).type, XlsxCell::Type::Empty);
    EXPECT_DOUBLE_EQ(sheets[1].cell(3, 0).number, -1);
}

TEST_F(ExcelExport, AColumnAddedLaterKeepsTheRowsBefore)
{
    TExcelExport xls(tempPath(QStringLiteral("vēlāk.xlsx")));
    xls.AddColumn(QStringLiteral("A"), TExcelExport::ftString);
    xls.SetValue(QStringLiteral("A"), QStringLiteral("pirmā"));
    ASSERT_TRUE(xls.WriteRow());
    xls.AddColumn(QStringLiteral("B"), TExcelExport::ftFloat);
    xls.SetValue(QStringLiteral("A"), QStringLiteral("otrā"));
    xls.SetValue(QStringLiteral("B"), QStringLiteral("2"));
    ASSERT_TRUE(xls.WriteRow());
    ASSERT_TRUE(xls.Close());
    EXPECT_EQ(xls.SheetName(), QStringLiteral("Sheet"));

    const QList<XlsxSheet> sheets = readXlsx(tempPath(QStringLiteral("vēlāk.xlsx")));
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0].name, QStringLiteral("Sheet"));
    EXPECT_EQ(headings(sheets[0]), QStringList({QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(sheets[0].cell(1, 0).text, QStringLiteral("pirmā"));
    EXPECT_EQ(sheets[0].cell(1, 1).type, XlsxCell::Type::Empty);
    EXPECT_EQ(sheets[0].cell(2, 0).text, QStringLiteral("otrā"));
    EXPECT_DOUBLE_EQ(sheets[0].cell(2, 1).number, 2);
}

TEST_F(ExcelExport, ReportsEveryFailureToItsCaller)
{
    {
        // a number column refuses text; the next row is written as usual
        TExcelExport xls(QStringLiteral("a.xlsx"));
        xls.AddColumn(QStringLiteral("Nosaukums"), TExcelExport::ftString);
        xls.AddColumn(QStringLiteral("Summa"), TExcelExport::ftFloat);
        xls.SetValue(QStringLiteral("Nosaukums"), QStringLiteral("slikta"));
        xls.SetValue(QStringLiteral("Summa"), QStringLiteral("divi"));
        EXPECT_FALSE(xls.WriteRow());
        EXPECT_TRUE(xls.ErrorText().contains(QStringLiteral("divi")));
        EXPECT_TRUE(xls.ErrorText().contains(QStringLiteral("slikta")));
        xls.SetValue(QStringLiteral("Nosaukums"), QStringLiteral("laba"));
        xls.SetValue(QStringLiteral("Summa"), QStringLiteral("2,5"));
        EXPECT_TRUE(xls.WriteRow());
        EXPECT_EQ(xls.RowCount(), 1);
        // a sheet without columns
        xls.SetSheet(QStringLiteral("Tukša"));
        EXPECT_FALSE(xls.WriteRow());
        EXPECT_TRUE(xls.ErrorText().contains(QStringLiteral("Tukša")));
        // a sheet name the workbook does not allow
        xls.SetSheet(QStringLiteral("a[1]"));
        xls.AddColumn(QStringLiteral("X"), TExcelExport::ftString);
        EXPECT_FALSE(xls.WriteRow());
        EXPECT_TRUE(xls.Close());
        const QList<XlsxSheet> sheets = readXlsx(QDir(outDir).filePath(QStringLiteral("a.xlsx")));
        ASSERT_EQ(sheets.size(), 1);
        EXPECT_EQ(sheets[0].rowCount(), 2);
        EXPECT_EQ(sheets[0].cell(1, 0).text, QStringLiteral("laba"));
    }
    {
        // the old file cannot be replaced: a folder stands under its name,
        // told by the system's reason
        QDir(outDir).mkdir(QStringLiteral("aizņemts.xlsx"));
        TExcelExport xls(QStringLiteral("aizņemts.xlsx"));
        EXPECT_TRUE(xls.CannotWrite());
        xls.AddColumn(QStringLiteral("A"), TExcelExport::ftString);
        EXPECT_FALSE(xls.WriteRow());
        EXPECT_EQ(xls.ErrorText(), kv::test::refusedText(outDir + QStringLiteral("aizņemts.xlsx"), EISDIR));
        EXPECT_FALSE(xls.Close());
        EXPECT_EQ(xls.RowCount(), 0);
    }
    {
        // the folder does not exist: reported when the file is written
        TExcelExport xls(tempPath(QStringLiteral("nav/b.xlsx")));
        xls.AddColumn(QStringLiteral("A"), TExcelExport::ftString);
        EXPECT_TRUE(xls.WriteRow());
        EXPECT_FALSE(xls.Close());
        EXPECT_FALSE(xls.ErrorText().isEmpty());
        EXPECT_FALSE(xls.Close());
    }
}

TEST_F(ExcelExport, HoldsAtMostTwoThousandColumns)
{
    TExcelExport xls(QStringLiteral("plats.xlsx"));
    for (int i = 0; i < TExcelExport::kMaxColumns; ++i)
        ASSERT_TRUE(xls.AddColumn(QStringLiteral("K%1").arg(i), TExcelExport::ftInteger));
    EXPECT_FALSE(xls.AddColumn(QStringLiteral("K2000"), TExcelExport::ftInteger));
    EXPECT_FALSE(xls.SetValue(QStringLiteral("K2000"), QStringLiteral("1")));
    EXPECT_TRUE(xls.SetValue(QStringLiteral("K1999"), QStringLiteral("1999")));
    EXPECT_TRUE(xls.WriteRow());
    ASSERT_TRUE(xls.Close());
    const XlsxSheet sheet = readXlsx(xls.FileName()).value(0);
    EXPECT_EQ(sheet.columnCount(), 2000);
    EXPECT_DOUBLE_EQ(sheet.cell(1, 1999).number, 1999);
}

TEST_F(ExcelExport, WritesNoFileWithoutRows)
{
    {
        TExcelExport xls(QStringLiteral("tukšs.xlsx"));
        xls.AddColumn(QStringLiteral("A"), TExcelExport::ftString);
        EXPECT_TRUE(xls.Close());
    }
    EXPECT_FALSE(QFile::exists(QDir(outDir).filePath(QStringLiteral("tukšs.xlsx"))));
}

TEST(ExcelColumnNames, AreCleanedAndUpperCased)
{
    struct {
        const char* name;
        const char* column;
    } cases[] = {{"APLIECĪBAS NR.", "APLIECĪBAS_NR_"},
                 {"Izpilde %", "IZPILDE_PROC"},
                 {"a,b-c(d)\"e'f!g/h", "A_B_C_D__E_F_G_H"},
                 {"žņū", "ŽŅŪ"}};
    for (const auto& c : cases)
        EXPECT_EQ(TExcelExport::NormalizeColumnName(QString::fromUtf8(c.name)), QString::fromUtf8(c.column));
}
