// A tab, a vertical tab or a line feed pasted into a student's name reaches
// every file, printout and filled Word document as a blank: read back by an
// independent reader (or from the printout's laid-out pages), no value
// splits its line, field or cell, and the words are otherwise as stored. A
// text meant to hold several lines (an order's wording) keeps its lines.
#include "affairs/OrderDocument.h"
#include "affairs/StudentDocumentItems.h"
#include "core/FileViewing.h"
#include "core/Placeholders.h"
#include "core/PrintoutOpeners.h"
#include "core/Session.h"
#include "documents/WordEngine.h"
#include "finance/AccountingExport.h"
#include "finance/TPrKlBilance.h"
#include "finance/TPrKlBilanceSum.h"
#include "listgen/ListExport.h"
#include "listgen/ListPrintout.h"
#include "listgen/ListRun.h"
#include "platform/codepage/Cp1257.h"
#include "platform/report/TextExport.h"
#include "platform/settings/Settings.h"
#include "platform/word/DocxFixture.h"
#include "statereports/ViisExport.h"
#include "support/Python3.h"
#include "support/QStringPrinting.h"
#include "support/ReportTexts.h"
#include "support/TestRows.h"
#include "support/TestSupport.h"
#include "support/XlrdReader.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

using kv::test::insertInto;
using kv::test::namedTexts;

namespace {

// The names as stored hold a tab and a line feed (first name) and a vertical tab (surname). kFirst
// and kLast are what the outputs must show: the same words with one blank in place of each control
// character, so "Anna\tMarija\nLīze" becomes "Anna Marija Līze". The pairs have to be changed
// together, since the test compares whole strings.
const QString kFirstName = QStringLiteral("Anna\tMarija\nLīze");
const QString kSurname = QStringLiteral("Kļava\vOzola");
const QString kFirst = QStringLiteral("Anna Marija Līze");
const QString kLast = QStringLiteral("Kļava Ozola");
// The period handed to the accounting export. The invoice made in SetUp is dated 3 September 2026
// and must stay inside it, or the workbook has no row for the student.
const QDate kFrom(2026, 9, 1);
const QDate kTo(2026, 9, 30);
// an order's wording and grounds: texts of several lines
const QString kWording = QStringLiteral("Ieskaitīt\tstudentus:\r\nno 1. septembra");
const QString kGrounds = QStringLiteral("Iesniegums\nProtokols Nr.\v3");
// The expected wording keeps its two lines: the tab turns into a blank, while the CR LF comes back
// as the single "\n" that python-docx gives for a line break. In the grounds the line feed stays a
// break and only the vertical tab becomes a blank, giving "Nr. 3".
const QString kWordingLines = QStringLiteral("Ieskaitīt studentus:\nno 1. septembra");
const QString kGroundsLines = QStringLiteral("Iesniegums\nProtokols Nr. 3");

QString fileText(const QString& path, bool utf8)
{
    QFile f(path);
    // A file that can't be opened yields a text with its path instead of an empty string, so the
    // failed comparison shows which file was not written.
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("nav faila ") + path;
    const QByteArray bytes = f.readAll();
    // The byte order mark is taken out so that the first line starts with its own first character.
    // Files that are not UTF-8 are decoded as code page 1257, the Baltic Windows one.
    return utf8 ? QString::fromUtf8(bytes).remove(QChar(0xFEFF)) : kv::cp1257::decode(bytes);
}

// The texts of a Word document as python-docx reads them: the body's
// paragraphs, then each table row's cells joined by "|"; a tab shows as
// "\t", a line break as "\n".
QStringList docxTexts(const QString& path)
{
    // The script prints the texts as one JSON array, in which a line break inside a paragraph is
    // written as an escape. Printed plainly, such a break could not be told from the end of a
    // paragraph, and that difference is what the test is after.
    const QStringList out = kv::test::RunPython3(
        QStringLiteral("import sys, json, docx\n"
                       "d = docx.Document(sys.argv[1])\n"
                       "texts = [p.text for p in d.paragraphs]\n"
                       "for t in d.tables:\n"
                       "    for row in t.rows:\n"
                       "        texts.append('|'.join(c.text for c in row.cells))\n"
                       "print(json.dumps(texts, ensure_ascii=False))\n"),
        {path});
    const QJsonDocument json = QJsonDocument::fromJson(out.join(u'\n').toUtf8());
    // Output that is no JSON array is handed back as it came, so it appears in the failed
    // comparison in place of the document's texts.
    if (!json.isArray())
        return out;
    QStringList texts;
    for (const QJsonValue& v : json.array())
        texts << v.toString();
    return texts;
}

// A template of paragraphs (and a table of one row, when given, with the
// column grid an office program writes and python-docx needs).
QString writeTemplate(const QString& path, const QStringList& paragraphs, const QStringList& row = {})
{
    kv::test::docx::Fixture f;
    for (const QString& text : paragraphs)
        f.body += kv::test::docx::p(text);
    // The grid is put in right behind the table's properties, with one column for each cell of the
    // row: two cells give two gridCol elements. The replacement relies on the fixture's table
    // having a closing tblPr tag.
    if (!row.isEmpty())
        f.body += kv::test::docx::textTable({row}).replace(
            QStringLiteral("</w:tblPr>"),
            QStringLiteral("</w:tblPr><w:tblGrid>") + QStringLiteral("<w:gridCol w:w=\"3000\"/>").repeated(row.size())
                + QStringLiteral("</w:tblGrid>"));
    f.write(path);
    return path;
}

// The lines of a file's text as a plain reader splits them (CR LF), the
// empty piece after the last one dropped.
QStringList crlfLines(const QString& text)
{
    // Only CR LF ends a line here. A lone line feed left in a value therefore stays inside its
    // piece and makes the comparison fail. For example, "a\r\nb\r\n" splits into "a", "b" and an
    // empty piece, and the last is dropped; a further blank line at the end would still show. An
    // empty text gives an empty list.
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Stores one student under the names with control characters, and ties an invoice and an order to
// that student, so that the finance, list, state report and Word outputs all draw on the same row.
// With a single student, an output that should have one line or entry has exactly one, and a value
// that split its line shows up as an extra or shortened entry.
class ControlCharacters : public kv::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        committed([](kv::db::Transaction& tr) { kv::core::EnsurePlaceholderRows(tr); });
        exec(QStringLiteral("INSERT INTO N_ISI (ISN, ORGNOS, REG_NR_IZGLIT) VALUES (10, 'Koledža', '3343800001')"));
        const int programme = insertInto(QStringLiteral("N_STUDPROGR"),
                                         {{QStringLiteral("GNOS"), QStringLiteral("Datorika")},
                                          {QStringLiteral("LICENCES_NR"), QStringLiteral("L-41")}});
        const int semester = insertInto(QStringLiteral("N_SEMESTRI"),
                                        {{QStringLiteral("GNOS"), QStringLiteral("Rudens")},
                                         {QStringLiteral("SEMESTRIS"), 1},
                                         {QStringLiteral("DATUMS_NO"), QDate(2026, 9, 1)},
                                         {QStringLiteral("DATUMS_LIDZ"), QDate(2027, 1, 31)},
                                         {QStringLiteral("MACIBU_GADS"), QStringLiteral("2026/2027")},
                                         {QStringLiteral("ISSTUDPROGR"), programme}});
        // The group DS-1 and the study year 2026/2027 are the ones the test asks BuildViisFiles
        // for. Changing them here means changing them there as well.
        student = insertInto(QStringLiteral("N_STUDENTS"),
                             {{QStringLiteral("VARDS"), kFirstName},
                              {QStringLiteral("UZVARDS"), kSurname},
                              {QStringLiteral("PERS_KODS"), QStringLiteral("010101-11111")},
                              {QStringLiteral("STUDAPL_NR"), QStringLiteral("S-1")},
                              {QStringLiteral("GRUPA"), QStringLiteral("DS-1")},
                              {QStringLiteral("MAC_GADS"), QStringLiteral("2026/2027")},
                              {QStringLiteral("ISSTUDPROGR"), programme},
                              {QStringLiteral("ISSEMESTRIS"), semester}});
        // The date lies both in kFrom to kTo and in the calendar year 2026 that the statement and
        // the summary balance are laid out for, so this one invoice serves all three.
        const int invoice = insertInto(QStringLiteral("O_PAVOUT_HD"),
                                       {{QStringLiteral("ISSTUDENTS"), student},
                                        {QStringLiteral("DATUMS"), QDate(2026, 9, 3)},
                                        {QStringLiteral("NUMURS"), QStringLiteral("R-1")},
                                        {QStringLiteral("STUD_GRAMATV"), 0}});
        exec(QStringLiteral("INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, CENA, DAUDZUMS, NODOKLIS, ATLAIDE) "
                            "VALUES (:H, 100, 1, 0, 0)"),
             {{QStringLiteral("H"), invoice}});
        const int kind = insertInto(QStringLiteral("N_PAVELES"), {{QStringLiteral("GNOS"), QStringLiteral("Imatrikulācija")}});
        // The order holds the texts of several lines. They are read back twice, from the order
        // document and, for the wording, from the study card.
        order = insertInto(QStringLiteral("O_PAVELE_HD"),
                           {{QStringLiteral("DATUMS"), QDate(2026, 9, 1)},
                            {QStringLiteral("NUMURS"), QStringLiteral("I-1")},
                            {QStringLiteral("ISPAVELE"), kind},
                            {QStringLiteral("FORMULEJUMS"), kWording},
                            {QStringLiteral("PAMATOJUMS"), kGrounds},
                            {QStringLiteral("DATUMS_PARAKSTS"), QDate(2026, 9, 1)},
                            {QStringLiteral("DZESTS"), 0}});
        // This row puts the student on the order; the order document's name list and the wording
        // on the student's study card depend on it.
        insertInto(QStringLiteral("O_PAVELE_DT"), {{QStringLiteral("ISPAVELE_HD"), order},
                                                   {QStringLiteral("ISSTUDENTS"), student},
                                                   {QStringLiteral("DZESTS"), 0}});

        // filled documents land in the test's folder and are not opened
        QDir().mkpath(tempPath(QStringLiteral("templates")));
        // This must be the same folder that templatePath() builds its paths from, because the test
        // writes its templates there and the program looks for them through the setting.
        kv::settings::kolvara()->setValue(QLatin1String(kv::documents::TemplateFolderKey),
                                          tempPath(QStringLiteral("templates")));
        // The viewer only notes the path and reports success, so no office program starts and
        // openedTexts() can find the filled document afterwards.
        kv::core::SetFileViewer([this](const QString& file) {
            opened << file;
            return true;
        });
    }
    void TearDown() override
    {
        // The viewer captured this fixture by pointer. It is taken away before the fixture goes,
        // or a document opened by a later test would write into a destroyed object.
        kv::core::SetFileViewer({});
        DbTest::TearDown();
    }
    QString templatePath(const QString& name) const
    {
        return QDir(tempPath(QStringLiteral("templates"))).filePath(name);
    }
    // The texts of the document a student document item opened last.
    QStringList openedTexts() const
    {
        // When no document was opened, the last message shown to the user stands in for the texts,
        // so the failed comparison tells what the program said.
        return opened.isEmpty() ? QStringList{prompts.lastMessage()} : docxTexts(opened.last());
    }

    // The student's name columns as the list generator reads them.
    kv::db::RowSet nameRows()
    {
        // The rows come back in the order of the SELECT, first name then surname. The CSV
        // headings, the printout's columns and the expected values all count on that order.
        kv::db::RowSet rows;
        kv::db::Transaction tr(sessionDb(), kv::db::Transaction::Access::ReadOnly);
        EXPECT_TRUE(kv::listgen::FetchList(tr, QStringLiteral("SELECT VARDS, UZVARDS FROM N_STUDENTS WHERE ISN = :S"),
                                           {{QStringLiteral("S"), student}}, rows));
        return rows;
    }
    // Lays out the student's statement afresh on each call, for the whole of 2026. Both the
    // printout check and the text file check use it, so they start from the same document.
    kv::report::Document statement()
    {
        kv::finance::TPrKlBilance form;
        form.StudentIsn = student;
        form.DatNo = QDate(2026, 1, 1);
        form.DatLidz = QDate(2026, 12, 31);
        form.PenaltyAsOfToday = false;
        const kv::report::LayoutResult r = form.layout();
        EXPECT_TRUE(r.ok());
        return r.document;
    }

    int student = 0;
    int order = 0;
    // The list is not emptied between the outputs checked in the one test, so just its last entry
    // can belong to the output made last.
    QStringList opened;
};

TEST_F(ControlCharacters, EveryFileAndPrintoutShowsThemAsBlanks)
{
    // One entry for each output: a name for the failure trace, a function that makes the output
    // and reads it back as a list of texts, and the list expected. The functions run in the loop
    // at the end, not while the table is built. Where making the output reports an error, its text
    // is returned as the only element, so the comparison prints it. A new output needs just
    // another entry here.
    const struct Road {
        const char* name;
        std::function<QStringList()> readBack;
        QStringList expected;
    } roads[] = {
        {"VIIS students' file",
         [&] {
             const auto r = committed([](kv::db::Transaction& tr) {
                 return kv::statereports::BuildViisFiles(tr, {QStringLiteral("2026/2027"), {QStringLiteral("DS-1")}, {}});
             });
             const QString folder = tempPath(QStringLiteral("viis"));
             QDir().mkpath(folder);
             const QString error = kv::statereports::WriteViisFiles(folder, QStringLiteral("2026/2027"), r.files);
             if (!error.isEmpty())
                 return QStringList{error};
             QStringList out;
             for (const QString& line :
                  crlfLines(fileText(kv::statereports::ViisFileName(folder, u'P', QStringLiteral("2026/2027")), true))) {
                 // The number of fields is part of the compared text: 28 shows that no value added
                 // or swallowed a semicolon. Fields 2 and 3, counted from zero, are the first name
                 // and the surname. A line feed left in a name would also change the number of
                 // lines or their content.
                 const QStringList fields = line.split(u';');
                 out << QStringLiteral("%1 fields: %2|%3").arg(fields.size()).arg(fields.value(2), fields.value(3));
             }
             return out;
         },
         {"28 fields: " + kFirst + u'|' + kLast}},
        {"accounting workbook (.xls)",
         [&] {
             const QString path = tempPath(QStringLiteral("KzqExp.xls"));
             kv::finance::KzqSettings accounts;
             // Each account gets a text of its own (A0, A1 and so on), so none is left blank for
             // the export.
             for (int i = 0; i < accounts.values.size(); ++i)
                 accounts[i] = QStringLiteral("A%1").arg(i);
             const auto r = committed([&](kv::db::Transaction& tr) {
                 return kv::finance::ExportToKontiro(tr, kFrom, kTo, true, false, accounts, path);
             });
             if (!r.error.isEmpty())
                 return QStringList{r.error};
             QStringList clients;
             const QStringList rows = kv::test::ReadXlsWithXlrd(path).value_or(QStringList{"python3-xlrd nav"});
             // The first two rows are passed over, and the sixth cell of each later row is taken
             // as the client. The expected name stands between apostrophes, which belong to the
             // exported value.
             for (const QString& row : rows.mid(2))
                 clients << row.split(u'|').value(5);
             return clients;
         },
         {u'\'' + kFirst + u' ' + kLast + u'\''}},
        {"list CSV",
         [&] {
             const QString path = tempPath(QStringLiteral("saraksts.csv"));
             QString error;
             if (!kv::listgen::WriteListCsv(path, {QStringLiteral("Vārds"), QStringLiteral("Uzvārds")}, nameRows(), error))
                 return QStringList{error};
             // Read as code page 1257. The file ends each line with a semicolon after the last
             // value, headings included, hence the trailing ";" in both expected lines.
             return crlfLines(fileText(path, false));
         },
         {QStringLiteral("Vārds;Uzvārds;"), kFirst + u';' + kLast + u';'}},
        {"list workbook (.xlsx)",
         [&] {
             const QString path = tempPath(QStringLiteral("saraksts.xlsx"));
             QString error;
             if (!kv::listgen::WriteListWorkbook(path, nameRows(), error))
                 return QStringList{error};
             // The "str:" before each expected value is the cell's type as the reader reports it.
             // No captions are passed to this export, so the heading row has the column names.
             return kv::test::WorkbookRows(path);
         },
         {QStringLiteral("str:VARDS|str:UZVARDS"), "str:" + kFirst + "|str:" + kLast}},
        {"list printout",
         [&] {
             kv::listgen::PrintInput in;
             // The two chosen columns match the two that nameRows() selects, in the same order;
             // the printout shows them in QRDBText1 and QRDBText2.
             for (const char* column : {"N_STUDENTS.VARDS", "N_STUDENTS.UZVARDS"}) {
                 kv::listgen::MyRec text;
                 text.FIELD_NAME = QString::fromLatin1(column);
                 text.FIELD_TYPE = QStringLiteral("C");
                 in.choices.columns.push_back(text);
             }
             kv::listgen::ListPrintout p(in, nameRows());
             const kv::report::LayoutResult r = p.report().layout();
             return namedTexts(r.document, QStringLiteral("QRDBText1")) + namedTexts(r.document, QStringLiteral("QRDBText2"));
         },
         {kFirst, kLast}},
        {"statement printout",
         [&] { return namedTexts(statement(), QStringLiteral("STUDENTS")); },
         {kFirst + u' ' + kLast}},
        {"statement as a text file",
         [&] {
             const QString path = tempPath(QStringLiteral("bilance.txt"));
             QString error;
             if (!kv::report::writeTextFile(statement(), path, kv::report::TextEncoding::Utf8, &error))
                 return QStringList{error};
             QStringList names;
             // The label "Students(-i) :" is 14 characters long, so mid(14) leaves just the name.
             // Had the name broken the line, its remainder would stand on a line without the label
             // and be missing from the result.
             for (const QString& line : crlfLines(fileText(path, true)))
                 if (line.startsWith(QStringLiteral("Students(-i) :")))
                     names << line.mid(14).trimmed();
             return names;
         },
         {kFirst + u' ' + kLast}},
        {"contract (Word)",
         [&] {
             // The template has to be in the folder before the contract is asked for. It holds the
             // names in a paragraph and in two table cells, so both ways of filling are checked;
             // the row reads back with "|" between its cells.
             writeTemplate(templatePath(QStringLiteral("StudijuLigums.docx")), {QStringLiteral("Līgums: <VARDS> <UZVARDS>")},
                           {QStringLiteral("<VARDS>"), QStringLiteral("<UZVARDS>")});
             kv::core::PrintoutRequest r;
             r.currentKey = student;
             kv::affairs::ContractDocument(r, false);
             return openedTexts();
         },
         {"Līgums: " + kFirst + u' ' + kLast, kFirst + u'|' + kLast}},
        {"order document (Word)",
         [&] {
             // The square brackets mark the part filled from the order's students and do not
             // appear in the result. With one student the paragraph becomes "Anna Marija Līze
             // Kļava Ozola; ", its closing blank kept. In the table the bracket opens in the first
             // cell and closes in the second, so the marked part spans the whole row.
             const QString file = kv::affairs::MakeOrderDocument(
                 writeTemplate(tempPath(QStringLiteral("Pavele.docx")),
                               {QStringLiteral("<FORMULEJUMS>"), QStringLiteral("[<VARDS> <UZVARDS>; ]"),
                                QStringLiteral("<PAMATOJUMS>")},
                               {QStringLiteral("[<VARDS>"), QStringLiteral("<UZVARDS>]")}),
                 order);
             return file.isEmpty() ? QStringList{prompts.lastMessage()} : docxTexts(file);
         },
         {kWordingLines, kFirst + u' ' + kLast + QStringLiteral("; "), kGroundsLines, kFirst + u'|' + kLast}},
        {"study card (Word)",
         [&] {
             // The template's path is put among the prepared file answers before the study card is
             // made, unlike the contract, whose template is found by its folder and name.
             prompts.files.push_back(writeTemplate(templatePath(QStringLiteral("StudijuKarte.docx")),
                                                   {QStringLiteral("<VARDS> <UZVARDS>"), QStringLiteral("<FORMULEJUMS>")}));
             kv::core::PrintoutRequest r;
             r.studentKeys = {student};
             kv::affairs::StudyCardDocuments(r);
             return openedTexts();
         },
         {kFirst + u' ' + kLast, kWordingLines}},
        {"Word document of the engine's own query",
         [&] {
             // The placeholders carry the names of the columns the query returns. The same row
             // fills the plain paragraph and the bracketed table row.
             const QString file = kv::documents::MakeDOC(
                 writeTemplate(tempPath(QStringLiteral("Vards.docx")), {QStringLiteral("<VARDS> <UZVARDS>")},
                               {QStringLiteral("[<VARDS>"), QStringLiteral("<UZVARDS>]")}),
                 QStringLiteral("Vards_aizpildits.docx"),
                 QStringLiteral("SELECT VARDS, UZVARDS FROM N_STUDENTS WHERE ISN = :S"), {{QStringLiteral("S"), student}});
             return file.isEmpty() ? QStringList{prompts.lastMessage()} : docxTexts(file);
         },
         {kFirst + u' ' + kLast, kFirst + u'|' + kLast}},
        {"summary balance printout",
         [&] {
             kv::finance::TPrKlBilanceSum form;
             form.DatNo = QDate(2026, 1, 1);
             form.DatLidz = QDate(2026, 12, 31);
             // The printout sets name and personal code in one text, so the expected value ends
             // with the code stored in SetUp.
             return namedTexts(form.layout().document, QStringLiteral("VARDSUZVARDS"));
         },
         {kFirst + u' ' + kLast + QStringLiteral(" 010101-11111")}},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports all the outputs that
    // differ, each under its name from the trace.
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        EXPECT_EQ(road.readBack(), road.expected);
    }
}

} // namespace
