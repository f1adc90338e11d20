/*
 * Drives TExcelExport through real files: a test names sheets and columns, sets values, writes
 * rows and closes the export, then reads the workbook back with readXlsx to compare cells. Reading
 * comes after Close, when the file is finished. Failures are expected as a false return with the
 * reason in ErrorText. The fixture points the session's report folder at a temporary one, so
 * exports given a bare file name land there, while those given a full path go where it says.
 */
#include "documents/TExcelExport.h"

#include "core/Session.h"
#include "platform/workbook/XlsxReader.h"
#include "support/OtherUser.h"
#include "support/QStringPrinting.h"
#include "support/RefusedWrites.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace kv::documents;
using kv::workbook::readXlsx;
using kv::workbook::XlsxCell;
using kv::workbook::XlsxSheet;

namespace {

// ReportOutDir belongs to the session, not to the fixture. It is set before each test and cleared
// after it, so that no later test inherits a path into this test's temporary folder.
class ExcelExport : public kv::test::SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // The slash at the end lets a test append a file name directly, as the check on
        // aizņemts.xlsx does.
        outDir = tempPath(QStringLiteral("out")) + u'/';
        // The folder has to exist before an export is closed; the nav/b.xlsx case shows that Close
        // fails when it does not.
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

// Row 0 of a sheet read back holds the column names, so data starts at row 1 and rowCount is one
// more than the rows written.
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
    // The .XLS ending is replaced by .xlsx, and the bare name is placed in the report folder.
    EXPECT_EQ(xls.FileName(), QDir(outDir).filePath(QStringLiteral("StudentuSaraksts.xlsx")));
    xls.SetSheet(QStringLiteral("STUDENTI"));
    xls.AddColumn(QStringLiteral("Uzvārds"), TExcelExport::ftString);
    xls.AddColumn(QStringLiteral("APLIECĪBAS NR."), TExcelExport::ftString);
    xls.AddColumn(QStringLiteral("Vid. atzīme"), TExcelExport::ftFloat);
    xls.AddColumn(QStringLiteral("Kursi"), TExcelExport::ftInteger);
    xls.SetSheet(QStringLiteral("TABULA"));
    xls.AddColumn(QStringLiteral("Izpilde %"), TExcelExport::ftFloat);

    // Values go in as text even for number columns. The rows cover a decimal comma (7,5), a
    // decimal point (12.25), blanks around a number ( 9 ), a negative number and empty text.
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
        // Columns are found whatever the case of the name: this one was added as APLIECĪBAS NR.
        // and the next as Vid. atzīme.
        EXPECT_TRUE(xls.SetValue(QStringLiteral("apliecības nr."), QString::fromUtf8(r.number)));
        EXPECT_TRUE(xls.SetValue(QStringLiteral("VID. ATZĪME"), QString::fromUtf8(r.average)));
        EXPECT_TRUE(xls.SetValue(QStringLiteral("Kursi"), QString::fromUtf8(r.courses)));
        EXPECT_TRUE(xls.WriteRow()) << xls.ErrorText().toStdString();
        // An unknown column is refused, and the refusal does not disturb the rows written
        // afterwards.
        EXPECT_TRUE(xls.SetValue(QStringLiteral("NAV TĀDAS"), QStringLiteral("x")) == false);
        // Sheets are filled in turn. Going back to a sheet by name continues it with its own
        // columns, so the two may be written alternately.
        xls.SetSheet(QStringLiteral("TABULA"));
        xls.SetValue(QStringLiteral("Izpilde %"), QString::fromUtf8(r.percent));
        EXPECT_TRUE(xls.WriteRowToSheet(QStringLiteral("TABULA")));
    }
    // RowCount covers both sheets and leaves the headings out: 3 rows on each of 2 sheets make 6.
    EXPECT_EQ(xls.RowCount(), 6);
    ASSERT_TRUE(xls.Close()) << xls.ErrorText().toStdString();

    const QList<XlsxSheet> sheets = readXlsx(xls.FileName());
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets[0].name, QStringLiteral("STUDENTI"));
    // Headings appear in their cleaned form. The dot and the blank in Vid. atzīme each become an
    // underscore, which gives VID__ATZĪME with two.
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
    // The first row is already written when B is added. It must read back with an empty cell under
    // B, while the second row has both values.
    xls.AddColumn(QStringLiteral("B"), TExcelExport::ftFloat);
    xls.SetValue(QStringLiteral("A"), QStringLiteral("otrā"));
    xls.SetValue(QStringLiteral("B"), QStringLiteral("2"));
    ASSERT_TRUE(xls.WriteRow());
    ASSERT_TRUE(xls.Close());
    // Without a SetSheet call the columns go to a sheet named Sheet.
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
        // The number column cannot read divi, so the whole row is refused. The error text holds
        // the offending value and also slikta from the other column, which lets the user find the
        // row.
        EXPECT_FALSE(xls.WriteRow());
        EXPECT_TRUE(xls.ErrorText().contains(QStringLiteral("divi")));
        EXPECT_TRUE(xls.ErrorText().contains(QStringLiteral("slikta")));
        xls.SetValue(QStringLiteral("Nosaukums"), QStringLiteral("laba"));
        xls.SetValue(QStringLiteral("Summa"), QStringLiteral("2,5"));
        EXPECT_TRUE(xls.WriteRow());
        // The refused row is not counted and leaves nothing behind that would spoil the next one.
        EXPECT_EQ(xls.RowCount(), 1);
        // a sheet without columns
        xls.SetSheet(QStringLiteral("Tukša"));
        EXPECT_FALSE(xls.WriteRow());
        EXPECT_TRUE(xls.ErrorText().contains(QStringLiteral("Tukša")));
        // a sheet name the workbook does not allow
        xls.SetSheet(QStringLiteral("a[1]"));
        xls.AddColumn(QStringLiteral("X"), TExcelExport::ftString);
        EXPECT_FALSE(xls.WriteRow());
        // Close still succeeds after the refused rows. The two sheets that never got a row are
        // missing from the workbook, which keeps one sheet with its heading and one data row.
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
        // The obstacle is known as soon as the export is constructed, so WriteRow already fails
        // and no rows are gathered in vain.
        EXPECT_TRUE(xls.CannotWrite());
        xls.AddColumn(QStringLiteral("A"), TExcelExport::ftString);
        EXPECT_FALSE(xls.WriteRow());
        EXPECT_EQ(xls.ErrorText(), kv::test::refusedText(outDir + QStringLiteral("aizņemts.xlsx"), EISDIR, kv::test::Target::Earlier));
        EXPECT_FALSE(xls.Close());
        EXPECT_EQ(xls.RowCount(), 0);
    }
    {
        // the folder does not exist: reported when the file is written
        TExcelExport xls(tempPath(QStringLiteral("nav/b.xlsx")));
        xls.AddColumn(QStringLiteral("A"), TExcelExport::ftString);
        // Unlike the folder standing under the file's name, a missing parent folder does not stop
        // WriteRow. The row is accepted, and the failure shows in Close, also when Close is called
        // again.
        EXPECT_TRUE(xls.WriteRow());
        EXPECT_FALSE(xls.Close());
        EXPECT_FALSE(xls.ErrorText().isEmpty());
        EXPECT_FALSE(xls.Close());
    }
}

// Whether the workbook may take the place of an earlier one is asked of the
// system as the write asks it, and a refusal told by the system's reason:
// an earlier file only readable is replaced, as the system lets it be; one
// whose folder keeps it out is told as a file that may be open or
// protected; a disk mounted read-only in the system's words. The earlier
// file stays where refused. Written by a clerk when the test runs as root.
TEST_F(ExcelExport, AnEarlierWorkbookIsReplacedOrRefusedAsTheSystemSays)
{
    const bool root = ::getuid() == 0;
    constexpr uid_t kClerk = 61917; // no account's id
    // Root is not held back by permission bits, so a refusal could not be provoked as root. The
    // export then runs under another user id; otherwise the current user serves.
    const uid_t who = root ? kClerk : ::getuid();
    // The other user must be able to pass through the test's temporary folder to reach the targets
    // inside it.
    ASSERT_EQ(::chmod(QFile::encodeName(tempPath(QString())).constData(), 0755), 0);
    // A temporary folder owned by the writing user, so that a refusal comes from the target and
    // not from TMPDIR.
    const QString tmp = tempPath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(tmp));
    ASSERT_TRUE(kv::test::chownAll(tmp, who, who));
    // Mounting needs root, so the disk stays empty otherwise and the loop leaves its case out with
    // a note.
    std::optional<kv::test::SmallDisk> disk;
    if (root)
        disk.emplace(tempPath(QStringLiteral("ro")), 256 * 1024, 0700, who, who);
    enum class Setup { ReadOnlyFile, ClosedFolder, ReadOnlyDisk };
    using kv::test::Target;
    const struct {
        const char* what;
        Setup setup;
        QString folder;
        int error; // 0: written
    } cases[] = {
        {"an earlier file only readable", Setup::ReadOnlyFile, tempPath(QStringLiteral("lasams")), 0},
        {"a folder that keeps it out", Setup::ClosedFolder, tempPath(QStringLiteral("slegta")), EACCES},
        {"a disk mounted read-only", Setup::ReadOnlyDisk, tempPath(QStringLiteral("ro")), EROFS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.setup == Setup::ReadOnlyDisk && !(disk && disk->isMounted())) {
            std::printf("[  NOTE    ] %s left out: a small disk needs root\n", c.what);
            continue;
        }
        const QString target = QDir(c.folder).filePath(QStringLiteral("saraksts.xlsx"));
        ASSERT_TRUE(QDir().mkpath(c.folder));
        {
            // The earlier file is made while the folder still accepts it; permissions and mounts
            // are tightened afterwards. The inner scope closes the file before that.
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("vecs");
        }
        // Putting a new file in place of an old one needs write permission on the folder. As root,
        // the folder stays root's with 0755, so the other user may enter but not write; otherwise
        // 0555 takes the write bit from its owner. The mode is set back to 0755 at the end of the
        // round.
        if (c.setup == Setup::ClosedFolder) {
            // the folder is root's (the test's own, closed, when not run as root)
            ASSERT_EQ(::chmod(QFile::encodeName(c.folder).constData(), root ? 0755 : 0555), 0);
        } else {
            ASSERT_TRUE(kv::test::chownAll(c.folder, who, who));
            ASSERT_TRUE(kv::test::chownAll(target, who, who));
        }
        if (c.setup == Setup::ReadOnlyFile) {
            // The file itself is read-only but its folder is writable, which is enough to replace
            // it, so this case expects success.
            ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0444), 0);
        }
        if (c.setup == Setup::ReadOnlyDisk) {
            ASSERT_TRUE(disk->remount(true));
        }
        // Runs the export as the chosen user and brings back its text. Empty text means written;
        // no value at all means that nothing came back, which ends the test below.
        const std::optional<QString> said = kv::test::saidAs(who, [&] {
            ::setenv("TMPDIR", QFile::encodeName(tmp).constData(), 1);
            TExcelExport xls(target);
            xls.AddColumn(QStringLiteral("A"), TExcelExport::ftString);
            xls.SetValue(QStringLiteral("A"), QStringLiteral("jauns"));
            // Close is skipped when WriteRow fails, so ErrorText belongs to the step that failed
            // first.
            const bool written = xls.WriteRow() && xls.Close();
            return written ? QString() : xls.ErrorText();
        });
        // The disk is made writable again before the checks, so that a failed one does not leave
        // it read-only.
        if (c.setup == Setup::ReadOnlyDisk) {
            ASSERT_TRUE(disk->remount(false));
        }
        ASSERT_TRUE(said);
        if (c.error == 0) {
            EXPECT_EQ(said->toStdString(), "");
            if (said->isEmpty()) {
                // value(0) gives an empty sheet when the list is empty, so an unreadable workbook
                // fails the comparison instead of indexing out of range.
                EXPECT_EQ(readXlsx(target).value(0).cell(1, 0).text, QStringLiteral("jauns"));
            }
        } else {
            EXPECT_EQ(said->toStdString(), kv::test::refusedText(target, c.error, Target::Earlier).toStdString());
            // A refused write must leave the earlier file byte for byte as it was.
            EXPECT_EQ(kv::test::fileBytes(target), QByteArray("vecs"));
        }
        // Whether written or refused, the folder holds just the one file, so no half-made file is
        // left beside it.
        EXPECT_EQ(kv::test::SmallDisk::namesIn(c.folder), QStringList{QStringLiteral("saraksts.xlsx")});
        ::chmod(QFile::encodeName(c.folder).constData(), 0755);
    }
}

TEST_F(ExcelExport, HoldsAtMostTwoThousandColumns)
{
    TExcelExport xls(QStringLiteral("plats.xlsx"));
    // Names run from K0 to K1999, which fills the limit exactly; K2000 would be column 2001 and is
    // refused.
    for (int i = 0; i < TExcelExport::kMaxColumns; ++i)
        ASSERT_TRUE(xls.AddColumn(QStringLiteral("K%1").arg(i), TExcelExport::ftInteger));
    EXPECT_FALSE(xls.AddColumn(QStringLiteral("K2000"), TExcelExport::ftInteger));
    // The refused column was not kept, so a value for it is refused as well, while the last
    // accepted column still takes one.
    EXPECT_FALSE(xls.SetValue(QStringLiteral("K2000"), QStringLiteral("1")));
    EXPECT_TRUE(xls.SetValue(QStringLiteral("K1999"), QStringLiteral("1999")));
    EXPECT_TRUE(xls.WriteRow());
    ASSERT_TRUE(xls.Close());
    const XlsxSheet sheet = readXlsx(xls.FileName()).value(0);
    EXPECT_EQ(sheet.columnCount(), 2000);
    // Column indexes count from 0, so 1999 is the last of the 2000 columns.
    EXPECT_DOUBLE_EQ(sheet.cell(1, 1999).number, 1999);
}

TEST_F(ExcelExport, WritesNoFileWithoutRows)
{
    {
        // The inner scope destroys the export before the folder is checked, so a file written by
        // the destructor would be noticed too. Closing without rows counts as success.
        TExcelExport xls(QStringLiteral("tukšs.xlsx"));
        xls.AddColumn(QStringLiteral("A"), TExcelExport::ftString);
        EXPECT_TRUE(xls.Close());
    }
    EXPECT_FALSE(QFile::exists(QDir(outDir).filePath(QStringLiteral("tukšs.xlsx"))));
}

TEST(ExcelColumnNames, AreCleanedAndUpperCased)
{
    // Each replaced character gives its own underscore, so the bracket and quote after d make two:
    // D__E. The percent sign becomes PROC instead, and Latvian letters are upper-cased with their
    // marks kept.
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
