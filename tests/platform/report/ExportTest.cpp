/*
 * Saves one sample report as PDF, text, RTF and workbook and checks the files by reading them
 * back, largely with programs and parsers other than the exporters. The fixture fills the report
 * before each test; a test may add bands, then lays it out or exports it, which runs the layout
 * again. The workbook tests look both at the grid made from a laid out document and at the
 * finished file. The remaining tests cover refused writes, file rights and the decimal point of
 * the workstation.
 */
#include "ReportTestUtil.h"

#include "platform/codepage/Cp1257.h"
#include "platform/report/Export.h"
#include "platform/report/PreviewWindow.h"
#include "platform/report/RtfExport.h"
#include "platform/report/WorkbookExport.h"
#include "platform/settings/DecimalPoint.h"
#include "support/OtherUser.h"
#include "support/ProgramWait.h"
#include "support/QStringPrinting.h"
#include "support/Python3.h"
#include "support/RefusedWrites.h"
#include "support/TestSupport.h"
#include "support/Workstation.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPrinter>
#include <QProcess>
#include <QScopeGuard>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <zip.h>

#include <clocale>
#include <string>

using namespace kv::report;
using kv::report::test::rowSet;

namespace {

const QString kLatvian = QStringLiteral("Ābols čūska ēdiens ģimene īss ķirbis ļauns ņaudēt šķūnis ūdens žogs");

// Two pages: title, column captions, sixty rows of a name and an amount.
void buildSample(Report& r)
{
    // The amounts are multiples of a quarter, which a double holds exactly, so later tests can
    // compare them without a tolerance: row 2 is 2.5, row 60 is 75 and the sum of all sixty is
    // 2287.5.
    QList<QVariantList> rows;
    for (int i = 1; i <= 60; ++i)
        rows << QVariantList{QStringLiteral("Rinda %1").arg(i), i * 1.25};
    r.setTitle("Paraugs");
    r.setRows(rowSet({"NAME", "SUMMA"}, rows));
    r.pageHeader().setHeight(8).addPageNumber({130, 0, 60, 5}, "Lappuse %1 no %2").setAlignment(Qt::AlignRight);
    r.titleBand().setHeight(8).addText(kLatvian, {0, 0, 190, 6}).setBold();
    Band& ch = r.columnHeader().setHeight(6).setFrame(FrameBottom);
    ch.addText("Nosaukums", {0, 0, 60, 5});
    ch.addText("Summa", {100, 0, 40, 5}).setAlignment(Qt::AlignRight);
    Band& d = r.detail().setHeight(5);
    d.addField("NAME", {0, 0, 60, 5});
    // The field has the same left edge and width as its caption. The text and workbook tests
    // depend on this when they look for the amounts under "Summa".
    d.addField("SUMMA", {100, 0, 40, 5}).setFormat("#0.00").setAlignment(Qt::AlignRight);
}

// The final dash sends the text to standard output, where pdftotext ends each page with a form
// feed. If the program cannot run, the text is empty and the callers' checks fail.
QString pdfText(const QString& path)
{
    QProcess p;
    p.start("pdftotext", {"-enc", "UTF-8", path, "-"});
    kv::test::WaitFinished(p);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QStringList pdfFontLines(const QString& path)
{
    QProcess p;
    p.start("pdffonts", {path});
    kv::test::WaitFinished(p);
    QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    return lines.mid(2); // below the column captions and their rule
}

// An archive that does not open and an entry that does not exist both give an empty array, which
// the XML parser then refuses in the caller. The size from zip_stat is the unpacked one, so a
// single read can take the whole entry.
QByteArray zipEntry(const QString& path, const char* name)
{
    int error = 0;
    zip_t* archive = zip_open(path.toUtf8().constData(), ZIP_RDONLY, &error);
    if (!archive)
        return {};
    QByteArray data;
    zip_stat_t st;
    if (zip_stat(archive, name, 0, &st) == 0) {
        if (zip_file_t* f = zip_fopen(archive, name, 0)) {
            data.resize(static_cast<qsizetype>(st.size));
            zip_fread(f, data.data(), st.size);
            zip_fclose(f);
        }
    }
    zip_close(archive);
    return data;
}

class ReportExport : public kv::test::SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // The default locale decides how Qt writes numbers in places that name no locale; fixing
        // it keeps the results the same on every workstation.
        QLocale::setDefault(QLocale::c());
        buildSample(report);
    }
    Report report;
};

} // namespace

TEST_F(ReportExport, PdfAndPrinterKeepLatvianLettersWithEmbeddedFonts)
{
    const QString saved = tempPath("atskaite.pdf");
    ASSERT_EQ(exportReport(report, saved), RunStatus::Ok);

    const QString printed = tempPath("printeris.pdf");
    // The printer writes to a PDF file, so the printing path can be checked with the same tools as
    // the saved file.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(printed);
    ASSERT_EQ(printReport(report, printer), RunStatus::Ok);

    for (const QString& path : {saved, printed}) {
        SCOPED_TRACE(path.toStdString());
        const QString text = pdfText(path);
        EXPECT_TRUE(text.contains(kLatvian)) << text.left(300).toStdString();
        EXPECT_TRUE(text.contains("Lappuse 1 no 2"));
        EXPECT_TRUE(text.contains("Lappuse 2 no 2"));
        EXPECT_TRUE(text.contains("Rinda 60"));
        EXPECT_TRUE(text.contains("75.00"));
        EXPECT_EQ(text.count('\f'), 2); // one per page
        const QStringList fonts = pdfFontLines(path);
        ASSERT_FALSE(fonts.isEmpty());
        for (const QString& line : fonts) {
            const QStringList cols = line.split(' ', Qt::SkipEmptyParts);
            ASSERT_GE(cols.size(), 6);
            EXPECT_TRUE(line.contains("Liberation")) << line.toStdString();
            // The column is counted from the end because a font type such as "CID TrueType"
            // contains a space. The last five words are embedded, subset, unicode and the two
            // numbers of the object, so the fifth from the end tells whether the font is embedded.
            EXPECT_EQ(cols[cols.size() - 5], "yes") << "not embedded: " << line.toStdString();
        }
    }
}

TEST_F(ReportExport, TextFileReadsBackInCodePage1257)
{
    const QString path = tempPath("atskaite.txt");
    ASSERT_EQ(exportReport(report, path), RunStatus::Ok);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains(kv::cp1257::encode(kLatvian)));
    const QString text = kv::cp1257::decode(bytes);
    // Equal counts mean that no LF stands without its CR.
    EXPECT_EQ(text.count("\n"), text.count("\r\n"));
    const QStringList pages = text.split('\f');
    // Here the form feed stands between the pages, not after each one, so two pages give exactly
    // two pieces.
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[1].contains("Lappuse 2 no 2"));

    // Right-aligned amounts end in one column, under their caption.
    int end = -1;
    int rows = 0;
    for (const QString& line : text.split("\r\n")) {
        if (!line.startsWith("Rinda ") && !line.startsWith("Nosaukums"))
            continue;
        ++rows;
        if (end < 0)
            end = line.size();
        // The first matching line, the caption, sets the width for the rest. The line length can
        // stand for the right edge of the amount because no text follows it.
        EXPECT_EQ(line.size(), end) << line.toStdString();
    }
    EXPECT_EQ(rows, 62); // the caption on each page and sixty rows
    // Row 10 has 10 * 1.25 = 12.5, which the field's format writes as 12.50.
    EXPECT_TRUE(text.contains(QRegularExpression("Rinda 10 +12\\.50\r\n")));
}

TEST_F(ReportExport, RtfPlacesEveryPageWithEscapedLetters)
{
    const LayoutResult laid = report.layout();
    ASSERT_TRUE(laid.ok());
    const QByteArray rtf = documentToRtf(laid.document);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    // RTF gives letters outside ASCII as their decimal code and a question mark for readers that
    // do not know the code: Ā is 256, č is 269 and ū is 363.
    EXPECT_TRUE(rtf.contains("\\u256?bols \\u269?\\u363?ska"));
    EXPECT_TRUE(rtf.contains("Liberation Sans"));
    // The section break stands between pages, so two pages have one.
    EXPECT_EQ(rtf.count("\\sect\n"), 1);
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        // A backslash may escape a brace that belongs to the text, so the character after it is
        // skipped and not counted. In a control word this skips only a letter.
        if (rtf[i] == '\\') {
            ++i;
            continue;
        }
        depth += rtf[i] == '{' ? 1 : rtf[i] == '}' ? -1 : 0;
        ASSERT_GE(depth, 0);
    }
    EXPECT_EQ(depth, 0);

    const QString path = tempPath("atskaite.rtf");
    ASSERT_EQ(exportReport(report, path), RunStatus::Ok);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The export lays the report out anew, so equal bytes also show that two layouts of the same
    // data give the same result.
    EXPECT_EQ(file.readAll(), rtf);
}

TEST_F(ReportExport, WorkbookKeepsColumnsAndNumbers)
{
    const QString path = tempPath("atskaite.xlsx");
    ASSERT_EQ(exportReport(report, path), RunStatus::Ok);
    pugi::xml_document strings, sheet;
    const QByteArray sst = zipEntry(path, "xl/sharedStrings.xml");
    const QByteArray ws = zipEntry(path, "xl/worksheets/sheet1.xml");
    ASSERT_TRUE(strings.load_buffer(sst.constData(), sst.size()));
    ASSERT_TRUE(sheet.load_buffer(ws.constData(), ws.size()));
    // Text cells marked "s" hold only an index into this list, so it must be read before the
    // sheet.
    QStringList shared;
    for (pugi::xml_node si : strings.child("sst").children("si"))
        shared << QString::fromUtf8(si.child("t").text().get());
    // a table: no title, no page numbers
    EXPECT_FALSE(shared.contains(kLatvian));
    for (const QString& text : shared)
        EXPECT_FALSE(text.startsWith("Lappuse")) << text.toStdString();

    QString summaColumn, numberColumn;
    for (pugi::xml_node row : sheet.child("worksheet").child("sheetData").children("row")) {
        // The name is forgotten at each new row. It is known by the time the amount is reached
        // because the name's cell stands further left in the row.
        QString name;
        for (pugi::xml_node c : row.children("c")) {
            const QString ref = QString::fromUtf8(c.attribute("r").value());
            // A reference such as B3 is cut before its first digit, leaving the column B.
            const QString column = ref.left(ref.indexOf(QRegularExpression("[0-9]")));
            const QString v = QString::fromUtf8(c.child("v").text().get());
            if (QString::fromUtf8(c.attribute("t").value()) == "s") {
                name = shared.value(v.toInt());
                if (name == "Summa")
                    summaColumn = column;
            } else if (name == "Rinda 2") {
                EXPECT_DOUBLE_EQ(v.toDouble(), 2.5);
                numberColumn = column;
            }
        }
    }
    // Without this check two columns that were never found would compare as equal.
    EXPECT_FALSE(numberColumn.isEmpty());
    EXPECT_EQ(numberColumn, summaColumn);
}

TEST_F(ReportExport, WorkbookFromThePreviewIsOneHeaderRowAndTheDetailRows)
{
    // a caption column with no detail under it and a summary line are no table columns
    report.columnHeader().addText("Piezīmes", {150, 0, 30, 5});
    // The band is not marked with setSums, and for that reason its line stays out of the grid.
    report.summary().setHeight(6).addText("Kopā", {0, 0, 40, 5});
    const QList<QVariantList> grid = documentToGrid(report.layout().document);
    // One header row and sixty detail rows: the caption that the second page repeats is not taken
    // again.
    ASSERT_EQ(grid.size(), 61); // over two pages
    EXPECT_EQ(grid[0], (QVariantList{QVariant("Nosaukums"), QVariant("Summa")}));
    EXPECT_EQ(grid[1], (QVariantList{QVariant("Rinda 1"), QVariant(1.25)}));
    EXPECT_EQ(grid[60], (QVariantList{QVariant("Rinda 60"), QVariant(75.0)}));
    for (const QVariantList& row : grid)
        EXPECT_EQ(row.size(), 2);
}

TEST_F(ReportExport, AnInstalledWorkbookWriterGetsTheRows)
{
    // The recorder is handed over to the export, so it writes through pointers into lists that
    // belong to the test and can still be read afterwards.
    struct Recorder : WorkbookWriter {
        QList<QVariantList>* rows;
        QString* path;
        bool open(const QString& p) override { *path = p; return true; }
        bool writeRow(const QVariantList& cells) override { rows->append(cells); return true; }
        bool close() override { return true; }
        QString errorText() const override { return {}; }
    };
    QList<QVariantList> rows;
    QString opened;
    setWorkbookWriterFactory([&] {
        auto w = std::make_unique<Recorder>();
        w->rows = &rows;
        w->path = &opened;
        return w;
    });
    const RunStatus status = exportReport(report, tempPath("StudentuSaraksts.xlsx"));
    // The factory refers to local variables and is shared by later exports, so it must be taken
    // out before an ASSERT can leave the test.
    setWorkbookWriterFactory(nullptr);
    ASSERT_EQ(status, RunStatus::Ok);
    EXPECT_EQ(opened, tempPath("StudentuSaraksts.xlsx"));
    const QList<QVariantList> expected = documentToGrid(report.layout().document);
    EXPECT_EQ(rows, expected);
    bool found = false;
    for (const QVariantList& row : rows)
        if (row.contains(QVariant("Rinda 3")) && row.contains(QVariant(3.75)))
            found = true;
    EXPECT_TRUE(found);
}

TEST_F(ReportExport, AFileThatCannotBeWrittenIsReported)
{
    QString error;
    // The parent folders do not exist, and the export must report that instead of creating them.
    EXPECT_EQ(exportReport(report, tempPath("nav/tādas/mapes.pdf"), &error), RunStatus::Failed);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(exportReport(report, tempPath("nav/tādas/mapes.txt"), &error), RunStatus::Failed);
}

// A report saved where its disk or its folder does not take it (or where
// the system keeps the earlier file from being replaced) is told in the box
// itself by the system's reason, naming the file; the earlier file stays as
// it was and nothing is left beside it.
TEST_F(ReportExport, ASaveTheSystemRefusesIsToldInTheBoxByItsReason)
{
    PreviewWindow window(report, report.layout().document);
    for (const char* name : {"atskaite.pdf", "atskaite.rtf", "atskaite.txt", "atskaite.xlsx"}) {
        SCOPED_TRACE(name);
        // Messages pile up in prompts, so they are cleared for each stage; otherwise the check for
        // exactly one message would also count those of earlier refusals.
        kv::test::eachRefusedWrite(
            tempPath(name), QString::fromLatin1(name), [&](kv::test::RefusedWriteStage&) { prompts.messages.clear(); },
            [&](kv::test::RefusedWriteStage& stage) { EXPECT_FALSE(window.saveTo(stage.target())); },
            [&](const kv::test::RefusedWrite&, kv::test::RefusedWriteStage& stage) {
                kv::test::expectToldOnce(prompts, stage.said());
                EXPECT_EQ(prompts.messages[0].detail, QString());
            });
    }
}

// A workbook is written first in the private temporary folder: when that
// folder's disk is full while the report's folder has room, the box says
// which report was not saved, and names that folder with the system's words.
TEST_F(ReportExport, AWorkbookWhosePrivateFolderIsFullIsToldUnderTheReportsFile)
{
    const QString full = tempPath("pilns-tmp");
    // Declared before the guard that restores TMPDIR, so the environment is put back before the
    // disk goes away.
    kv::test::SmallDisk disk(full, 256 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << "a small disk needs root";
    const QByteArray tmpBefore = qgetenv("TMPDIR");
    const auto tmpBack = qScopeGuard([&] { qputenv("TMPDIR", tmpBefore); });
    qputenv("TMPDIR", QFile::encodeName(full));
    const QString own = QDir(full).filePath(QStringLiteral("kolvara-") + kv::test::loginName(::getuid()));
    // The folder must exist before the disk is filled, since a full disk might have no room for
    // it. The refusal then comes from writing the workbook, not from making the folder.
    ASSERT_TRUE(QDir().mkpath(own));
    ASSERT_TRUE(disk.fill(0));
    const QString target = tempPath("atskaite.xlsx");
    PreviewWindow window(report, report.layout().document);
    EXPECT_FALSE(window.saveTo(target));
    kv::test::expectToldOnce(prompts, QStringLiteral("Atskaiti neizdevās saglabāt failā %1 !!!\n").arg(target)
                                          + kv::test::folderRefusedText(own, ENOSPC));
    disk.release();
    EXPECT_FALSE(QFile::exists(target));
    // A failed save leaves neither a report at the target nor a half-written workbook in the
    // private folder.
    EXPECT_EQ(kv::test::SmallDisk::namesIn(own), QStringList());
}

// Any export of a printout may hold personal codes: whatever the user's mask,
// the saved file is readable by its owner alone and replaces an old file
// others could read; nothing is left beside it.
TEST_F(ReportExport, SavedFilesAreOwnerOnlyWhateverTheMask)
{
    QDir().mkpath(tempPath("saglabatas"));
    const QDir folder(tempPath("saglabatas"));
    const auto fileText = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? kv::cp1257::decode(f.readAll()) : QString();
    };
    const struct {
        const char* name;
        std::function<QString(const QString&)> readBack; // by a reader of its own
    } cases[] = {
        {"atskaite.pdf", pdfText},
        {"atskaite.txt", fileText},
        {"atskaite.rtf", fileText},
        {"atskaite.xlsx",
         [](const QString& path) {
             return kv::test::RunPython3("import sys, openpyxl\n"
                                         "for row in openpyxl.load_workbook(sys.argv[1]).active.iter_rows(values_only=True):\n"
                                         "    print('|'.join('' if v is None else str(v) for v in row))\n",
                                         {path})
                 .join(u'\n');
         }},
    };
    // With no mask a plainly created file gets mode 0666, so the 0600 expected later can only come
    // from the export itself.
    kv::test::NoFileMask noMask;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(c.name);
        {
            // The inner block closes the old file before the export replaces it.
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("vecs");
        }
        ASSERT_EQ(kv::test::FileMode(path), 0666);
        ASSERT_EQ(exportReport(report, path), RunStatus::Ok);
        EXPECT_EQ(kv::test::FileMode(path), 0600);
        const QString text = c.readBack(path);
        EXPECT_TRUE(text.contains("Rinda 60")) << text.left(200).toStdString();
    }
    // Hidden files are listed too, so a temporary file left beside the reports would be noticed
    // even if its name began with a dot.
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden),
              (QStringList{"atskaite.pdf", "atskaite.rtf", "atskaite.txt", "atskaite.xlsx"}));
}

// A printout's bands of sums go into its workbook as rows of the table, each
// sum a number under its column, after the detail rows.
TEST_F(ReportExport, WorkbookKeepsTheRowsOfSumsUnderTheirColumns)
{
    report.addSum("kopa", "SUMMA");
    // setSums is what lets this band into the workbook; the footer below lacks it and stays out.
    Band& s = report.summary().setHeight(6).setSums();
    s.addText("Kopā", {0, 0, 40, 5});
    s.addExpr(aggregate("kopa"), {100, 0, 40, 5}).setFormat("#0.00").setAlignment(Qt::AlignRight);
    // a band that is no band of sums stays out
    report.pageFooter().setHeight(6).addText("Lapas beigas", {0, 0, 40, 5});
    const QList<QVariantList> grid = documentToGrid(report.layout().document);
    ASSERT_EQ(grid.size(), 62);
    EXPECT_EQ(grid[60], (QVariantList{QVariant("Rinda 60"), QVariant(75.0)}));
    // 1 + 2 + … + 60 is 1830, and 1830 * 1.25 is 2287.5.
    EXPECT_EQ(grid[61], (QVariantList{QVariant("Kopā"), QVariant(2287.5)}));

    // read back by an independent reader: the sum is a number, not a text
    const QString path = tempPath("ar_summam.xlsx");
    ASSERT_EQ(exportReport(report, path), RunStatus::Ok);
    const QStringList rows = kv::test::WorkbookRows(path);
    ASSERT_EQ(rows.size(), 62) << rows.join('\n').toStdString();
    EXPECT_EQ(rows.last(), "str:Kopā|float:2287.5");
}

// The toolkit sets the C library to the workstation's locale when the
// program starts; on a Latvian workstation the workbook library would then
// write "2,5" into the file where its format wants "2.5", and no reader
// could open it. The program's start puts the C library's numbers back.
TEST_F(ReportExport, WorkbookNumbersReadBackOnALatvianWorkstation)
{
    // Copied into a string because a later setlocale call may overwrite the text that the returned
    // pointer shows.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // This puts the C library into the state the toolkit leaves on a Latvian workstation; the next
    // call has to undo it for numbers.
    ASSERT_NE(std::setlocale(LC_NUMERIC, "lv_LV.UTF-8"), nullptr) << "scripts/install-deps makes this locale";
    kv::settings::useCNumericLocale();
    const kv::test::WorkstationPoint workstation(u',');
    const QString path = tempPath("latviski.xlsx");
    const RunStatus status = exportReport(report, path);
    // Restored before the checks, since an ASSERT that fails would leave the changed locale to the
    // tests that follow.
    std::setlocale(LC_NUMERIC, before.c_str());
    ASSERT_EQ(status, RunStatus::Ok);
    const QStringList rows = kv::test::WorkbookRows(path);
    ASSERT_EQ(rows.size(), 61) << rows.join('\n').toStdString();
    EXPECT_EQ(rows[2], "str:Rinda 2|float:2.5");
    // 75 has no fraction, so the reader returns it as a whole number, while 2.5 comes back as a
    // float. Both show that the cells hold numbers and not text.
    EXPECT_EQ(rows[60], "str:Rinda 60|int:75");
}
