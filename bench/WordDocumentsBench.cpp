// Timing of one run of Word documents over a generated college: the study
// card of every student, each filled from the template into a file of its
// own, as "Studiju karte" over the students ticked in the student list does.
// The template holds the parts an office program writes (styles, theme,
// settings, fonts, document properties) beside the card's table of markers;
// the bench reads every written document back and says when one does not
// hold its student.
// Run by hand: kolvara_worddocs_bench [--students N] [--runs N]

#include "CollegeGenerator.h"

#include "affairs/StudentDocumentItems.h"
#include "core/FileViewing.h"
#include "core/PrintoutOpeners.h"
#include "core/Session.h"
#include "documents/WordEngine.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/settings/Settings.h"
#include "platform/word/Document.h"
#include "platform/word/Package.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <cstdio>

namespace {

using kv::db::Query;

// Promises UTF-8 to whoever reads the part; part() keeps that promise by encoding the whole text
// so.
const char* const kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
// The w and r prefixes have to be declared on the root element of each part that uses them, so
// this text goes into the document, styles, settings, web settings and font table.
const char* const kW = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// Every XML part of the package passes through here, so each gets the declaration once and letters
// such as the ž in "Koledža" come out as UTF-8.
QByteArray part(const QString& xml)
{
    return (QString::fromLatin1(kDecl) + xml).toUtf8();
}

// The text is escaped and rPr is not, so rPr must be well-formed XML. A marker such as <VARDS> is
// stored as &lt;VARDS&gt; and reads back as <VARDS>. The paragraph is a single run, so no marker
// is split between runs.
QString para(const QString& text, const QString& rPr = QStringLiteral("<w:rFonts w:ascii=\"Times New Roman\" "
                                                                      "w:hAnsi=\"Times New Roman\"/><w:sz w:val=\"22\"/>"))
{
    // Both values go in with one arg call, which fills the places in one pass: a "%1" inside the
    // text would stay as it is. The space attribute keeps blanks at the ends of the text.
    return QStringLiteral("<w:p><w:pPr><w:spacing w:after=\"0\"/></w:pPr><w:r><w:rPr>%1</w:rPr>"
                          "<w:t xml:space=\"preserve\">%2</w:t></w:r></w:p>")
        .arg(rPr, text.toHtmlEscaped());
}

// The study card as a college keeps it: a heading, a table of the card's
// fields and a signature line, with the parts an office program adds to
// every document it saves (their sizes those of a template saved by one).
void writeTemplate(const QString& path)
{
    // Each name serves twice in its table row: PERS_KODS gives the label "pers kods" and the
    // marker <PERS_KODS>. The 26 names make 26 rows.
    const QStringList fields = {"VARDS", "UZVARDS", "STUDAPL_NR", "PERS_KODS", "ADRESE", "ZIP_NR", "TELEFONS",
                                "PILSETA", "NOVADS", "IEPR_GADS", "IEPR_SKOLA", "IEPR_IZGLIT", "LIGUMA_NR",
                                "LIGUMA_DAT_NO", "PROGR_GNOS", "PROGR_KODS", "KURSS", "GRUPA_PAV", "IMATRIK_NR",
                                "IMATRIK_DAT", "STUDIJU_VEIDS", "STUDIJU_FORMA", "STUDIJU_FINANSEJUMS",
                                "STUD_ILGUMS", "EKSMATRIK_NR", "EKSMATRIK_DAT"};
    QString rows;
    // The cell widths 4000 and 5000 repeat the table's grid columns below and add up to its width
    // of 9000; change them together.
    for (const QString& f : fields)
        rows += QStringLiteral("<w:tr><w:tc><w:tcPr><w:tcW w:w=\"4000\" w:type=\"dxa\"/></w:tcPr>%1</w:tc>"
                               "<w:tc><w:tcPr><w:tcW w:w=\"5000\" w:type=\"dxa\"/></w:tcPr>%2</w:tc></w:tr>")
                    .arg(para(f.toLower().replace(u'_', u' ')), para(u'<' + f + u'>'));
    // The second paragraph is what main reads back: it expects the text to end with "personas kods
    // " and the student's code. Moving that line, rewording it or adding text after the marker
    // makes every document count as wrong. The section properties close the body, where the format
    // wants them.
    const QString body = para(QStringLiteral("STUDIJU KARTE"), QStringLiteral("<w:b/><w:sz w:val=\"32\"/>"))
        + para(QStringLiteral("<UZVARDS> <VARDS>, personas kods <PERS_KODS>"))
        + QStringLiteral("<w:tbl><w:tblPr><w:tblStyle w:val=\"TableGrid\"/><w:tblW w:w=\"9000\" w:type=\"dxa\"/>"
                         "</w:tblPr><w:tblGrid><w:gridCol w:w=\"4000\"/><w:gridCol w:w=\"5000\"/></w:tblGrid>")
        + rows + QStringLiteral("</w:tbl>") + para(QStringLiteral("Rīkojumi: <FORMULEJUMS>"))
        + para(QStringLiteral("Direktors ____________________"))
        + QStringLiteral("<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1134\" w:right=\"850\" "
                         "w:bottom=\"1134\" w:left=\"1701\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/>"
                         "</w:sectPr>");
    // an office program's styles: the defaults, the latent styles it lists
    // and the styles of the document
    QString styles = QStringLiteral("<w:styles %1><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Calibri\" "
                                    "w:hAnsi=\"Calibri\"/><w:sz w:val=\"22\"/><w:lang w:val=\"lv-LV\"/></w:rPr>"
                                    "</w:rPrDefault></w:docDefaults><w:latentStyles w:defQFormat=\"0\" w:count=\"376\">")
                         .arg(QString::fromLatin1(kW));
    // Runs as many times as the w:count of the element opened above says; the two numbers belong
    // together.
    for (int i = 0; i < 376; ++i)
        styles += QStringLiteral("<w:lsdException w:name=\"Latent style %1\" w:semiHidden=\"1\" w:uiPriority=\"%2\" "
                                 "w:unhideWhenUsed=\"1\"/>")
                      .arg(i)
                      .arg(i % 99);
    styles += QStringLiteral("</w:latentStyles>");
    // The number goes into the identifier, the name and the priority, so all 40 styles differ.
    // Style 39 gets spacing 39 * 20 = 780 and size 18 + 39 % 12 = 21, which Word counts in half
    // points: 10.5 pt.
    for (int i = 0; i < 40; ++i)
        styles += QStringLiteral("<w:style w:type=\"paragraph\" w:styleId=\"Style%1\"><w:name w:val=\"Style %1\"/>"
                                 "<w:basedOn w:val=\"Normal\"/><w:uiPriority w:val=\"%1\"/><w:pPr><w:spacing "
                                 "w:before=\"%2\" w:after=\"%2\"/></w:pPr><w:rPr><w:sz w:val=\"%3\"/></w:rPr></w:style>")
                      .arg(i)
                      .arg(i * 20)
                      .arg(18 + i % 12);
    styles += QStringLiteral("</w:styles>");
    // the theme: colours and fonts of every script
    QString theme = QStringLiteral("<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                                   "name=\"Office Theme\"><a:themeElements><a:clrScheme name=\"Office\">");
    // Colours are written as six hexadecimal digits and step by 0x1111: the first is 4472c4, the
    // second 4483d5, the twelfth 452e7f. The leading digit is never zero, so no padding is needed.
    for (int i = 0; i < 12; ++i)
        theme += QStringLiteral("<a:accent%1><a:srgbClr val=\"%2\"/></a:accent%1>").arg(i).arg(0x4472C4 + i * 0x1111, 6, 16);
    theme += QStringLiteral("</a:clrScheme><a:fontScheme name=\"Office\">");
    // The same 48 script entries go under both kinds, 96 in all. The kind names the opening tag
    // here and the closing tag after the inner loop, so the two always match.
    for (const char* kind : {"majorFont", "minorFont"}) {
        theme += QStringLiteral("<a:%1><a:latin typeface=\"Calibri\"/>").arg(QLatin1String(kind));
        for (int i = 0; i < 48; ++i)
            theme += QStringLiteral("<a:font script=\"Script%1\" typeface=\"Typeface %1\"/>").arg(i);
        theme += QStringLiteral("</a:%1>").arg(QLatin1String(kind));
    }
    theme += QStringLiteral("</a:fontScheme></a:themeElements></a:theme>");
    QString fonts = QStringLiteral("<w:fonts %1>").arg(QString::fromLatin1(kW));
    // The fonts differ in name only; the other attributes are the same for all six, as the part is
    // here for its size and structure.
    for (const char* name : {"Calibri", "Times New Roman", "Arial", "Calibri Light", "Symbol", "Courier New"})
        fonts += QStringLiteral("<w:font w:name=\"%1\"><w:panose1 w:val=\"020F0502020204030204\"/><w:charset "
                                "w:val=\"BA\"/><w:family w:val=\"swiss\"/><w:pitch w:val=\"variable\"/><w:sig "
                                "w:usb0=\"E4002EFF\" w:usb1=\"C000247B\" w:usb2=\"00000009\" w:usb3=\"00000000\" "
                                "w:csb0=\"000001FF\" w:csb1=\"00000000\"/></w:font>")
                     .arg(QLatin1String(name));
    fonts += QStringLiteral("</w:fonts>");
    QString settings = QStringLiteral("<w:settings %1><w:zoom w:percent=\"100\"/><w:defaultTabStop w:val=\"720\"/>"
                                      "<w:characterSpacingControl w:val=\"doNotCompress\"/><w:rsids>")
                           .arg(QString::fromLatin1(kW));
    // Sixty different identifiers, each eight hexadecimal digits with leading zeros: 00a1b2c3
    // first, then 00a1d1b2, which is 7919 more.
    for (int i = 0; i < 60; ++i)
        settings += QStringLiteral("<w:rsid w:val=\"%1\"/>").arg(0x00A1B2C3 + i * 7919, 8, 16, QLatin1Char('0'));
    settings += QStringLiteral("</w:rsids><w:compat><w:compatSetting w:name=\"compatibilityMode\" "
                               "w:uri=\"http://schemas.microsoft.com/office/word\" w:val=\"15\"/></w:compat></w:settings>");

    // The parts are gathered in memory under their names and reach the disk with the one write at
    // the end.
    kv::word::Package pkg;
    // Ends in a dot on purpose: "document.main+xml", "styles+xml" and the others are put straight
    // behind it in the list of content types.
    const QString wml = QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.");
    // The reader learns a part's type from this list. The .rels files are covered by their
    // extension; every other part needs an Override of its own, or it counts as plain
    // application/xml. Part names start with a slash here, but not in the names given to pkg.set.
    pkg.set(QStringLiteral("[Content_Types].xml"),
            part(QStringLiteral("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                                "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                                "<Override PartName=\"/word/document.xml\" ContentType=\"%1document.main+xml\"/>"
                                "<Override PartName=\"/word/styles.xml\" ContentType=\"%1styles+xml\"/>"
                                "<Override PartName=\"/word/settings.xml\" ContentType=\"%1settings+xml\"/>"
                                "<Override PartName=\"/word/webSettings.xml\" ContentType=\"%1webSettings+xml\"/>"
                                "<Override PartName=\"/word/fontTable.xml\" ContentType=\"%1fontTable+xml\"/>"
                                "<Override PartName=\"/word/theme/theme1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\"/>"
                                "<Override PartName=\"/docProps/core.xml\" ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
                                "<Override PartName=\"/docProps/app.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
                                "</Types>")
                     .arg(wml)));
    // Identifier, type and target are filled in one call. The identifiers must differ within one
    // .rels part; rId1 may appear in both, since each part's relationships are counted on their
    // own.
    const QString rel = QStringLiteral("<Relationship Id=\"%1\" Type=\"%2\" Target=\"%3\"/>");
    const QString officeRel = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");
    // The entry to the package: a reader finds the main document through the officeDocument
    // relationship and not by its file name. Targets here count from the root of the package.
    pkg.set(QStringLiteral("_rels/.rels"),
            part(QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">")
                 + rel.arg(QStringLiteral("rId3"), officeRel + QStringLiteral("extended-properties"), QStringLiteral("docProps/app.xml"))
                 + rel.arg(QStringLiteral("rId2"), QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties"),
                           QStringLiteral("docProps/core.xml"))
                 + rel.arg(QStringLiteral("rId1"), officeRel + QStringLiteral("officeDocument"), QStringLiteral("word/document.xml"))
                 + QStringLiteral("</Relationships>")));
    pkg.set(QStringLiteral("docProps/app.xml"),
            part(QStringLiteral("<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
                                "<Template>Normal.dotm</Template><TotalTime>12</TotalTime><Pages>1</Pages><Words>120</Words>"
                                "<Application>Microsoft Office Word</Application><DocSecurity>0</DocSecurity><Lines>9</Lines>"
                                "<Paragraphs>2</Paragraphs><Company>Koledža</Company><AppVersion>16.0000</AppVersion></Properties>")));
    pkg.set(QStringLiteral("docProps/core.xml"),
            part(QStringLiteral("<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
                                "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
                                "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:title>Studiju karte</dc:title>"
                                "<dc:creator>Lietvede</dc:creator><cp:revision>3</cp:revision>"
                                "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2024-08-20T09:00:00Z</dcterms:created>"
                                "</cp:coreProperties>")));
    // These targets count from the word folder, where the owning document lies: "styles.xml" means
    // word/styles.xml and "theme/theme1.xml" means word/theme/theme1.xml. A part set below but not
    // named here would not be tied to the document.
    pkg.set(QStringLiteral("word/_rels/document.xml.rels"),
            part(QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">")
                 + rel.arg(QStringLiteral("rId1"), officeRel + QStringLiteral("styles"), QStringLiteral("styles.xml"))
                 + rel.arg(QStringLiteral("rId2"), officeRel + QStringLiteral("settings"), QStringLiteral("settings.xml"))
                 + rel.arg(QStringLiteral("rId3"), officeRel + QStringLiteral("webSettings"), QStringLiteral("webSettings.xml"))
                 + rel.arg(QStringLiteral("rId4"), officeRel + QStringLiteral("fontTable"), QStringLiteral("fontTable.xml"))
                 + rel.arg(QStringLiteral("rId5"), officeRel + QStringLiteral("theme"), QStringLiteral("theme/theme1.xml"))
                 + QStringLiteral("</Relationships>")));
    // The body is joined on after arg has filled in the namespaces, so a percent sign in the
    // card's text cannot be taken for a place to fill.
    pkg.set(QStringLiteral("word/document.xml"),
            part(QStringLiteral("<w:document %1><w:body>").arg(QString::fromLatin1(kW)) + body
                 + QStringLiteral("</w:body></w:document>")));
    pkg.set(QStringLiteral("word/styles.xml"), part(styles));
    pkg.set(QStringLiteral("word/settings.xml"), part(settings));
    pkg.set(QStringLiteral("word/webSettings.xml"),
            part(QStringLiteral("<w:webSettings %1><w:optimizeForBrowser/><w:allowPNG/></w:webSettings>")
                     .arg(QString::fromLatin1(kW))));
    pkg.set(QStringLiteral("word/fontTable.xml"), part(fonts));
    pkg.set(QStringLiteral("word/theme/theme1.xml"), part(theme));
    // The file comes to be only here, so the folder of path must exist already; main makes it
    // before the call.
    pkg.write(path);
}

// Prompts that pick the bench's template and print what the run tells.
class TemplatePrompts : public kv::bench::QuietPrompts {
public:
    explicit TemplatePrompts(QString file) : m_file(std::move(file)) {}
    // Gives the same path whatever title, folder or filter is asked for, so a run that wants a
    // template chosen goes on without a person.
    QString openFile(const QString&, const QString&, const QString&, QWidget*) override { return m_file; }
    // A message is printed instead of shown, so nothing waits for a click; 300 characters keep a
    // long report from flooding the output.
    void message(const QString& text, Icon, const QString&, QWidget*, const QString&) override
    {
        std::printf("told: %s\n", qUtf8Printable(text.left(300)));
    }

private:
    QString m_file;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser cli;
    cli.addHelpOption();
    cli.addOption({"students", "Students of the generated college, each given a document.", "n", "1600"});
    cli.addOption({"runs", "Runs over the whole college; the best is told.", "n", "3"});
    cli.process(app);
    // At least one, because the time per document is divided by this number at the end.
    const int students = std::max(1, cli.value("students").toInt());

    kv::bench::BenchFolder dir;
    const QString templates = dir.filePath(QStringLiteral("templates"));
    const QString out = dir.filePath(QStringLiteral("out"));
    // Made before writeTemplate puts its file there; the out folder is made anew in each run.
    QDir().mkpath(templates);
    const QString templ = QDir(templates).filePath(QStringLiteral("StudijuKarte.docx"));
    // Lives in main outside the try block, because setPrompts is given its address and the object
    // has to outlast every run that may ask it something.
    TemplatePrompts prompts(templ);
    kv::setPrompts(&prompts);
    // Kept outside the try block, since it decides the exit code after the database is closed.
    int failed = 0;
    try {
        writeTemplate(templ);
        // The template folder, the output folder and the file viewer are all set before the first
        // run, which takes no paths of its own: the request carries only the students' keys.
        kv::settings::kolvara()->setValue(QLatin1String(kv::documents::TemplateFolderKey), templates);
        kv::core::MainFormDati().ReportOutDir = out;
        // Answers that the file was shown without opening anything; otherwise a run over 1600
        // students could call up a viewer for its documents.
        kv::core::SetFileViewer([](const QString&) { return true; });

        kv::bench::OpenNewCollegeDatabase(dir.filePath(QStringLiteral("college.fdb")));
        kv::bench::CollegeSize size;
        size.students = students;
        kv::bench::GenerateCollege(size);
        // The generated rows are committed before the students are read and the documents filled.
        kv::bench::CommitBatch();
        // One request serves all the runs, so each of them fills the same documents in the order
        // of the keys.
        kv::core::PrintoutRequest request;
        // the placeholder row (key 1) is no student
        for (const QVariantList& r :
             Query::select(kv::core::sessionTransaction(), QStringLiteral("SELECT ISN FROM N_STUDENTS WHERE ISN > 1 ORDER BY ISN")).rows)
            request.studentKeys << r[0].toInt();

        double best = 0;
        for (int run = 0; run < std::max(1, cli.value("runs").toInt()); ++run) {
            // Each run starts with an empty folder, so none has old files to replace and the check
            // afterwards sees the last run's documents alone. Clearing it is not measured.
            QDir(out).removeRecursively();
            QDir().mkpath(out);
            const double took = kv::bench::Seconds([&] { kv::affairs::StudyCardDocuments(request); });
            // The first run sets the value, as a start of 0 would win every comparison; later runs
            // only lower it. Times of 5.0, 4.2 and 4.6 s leave 4.2.
            best = run == 0 ? took : std::min(best, took);
            std::printf("run %d: %lld documents in %.3f s\n", run + 1, qint64(request.studentKeys.size()), took);
        }
        // every document holds its own student
        const QStringList written = QDir(out).entryList({QStringLiteral("*.docx")}, QDir::Files);
        // Begins with the documents that are missing: 1600 asked for and 1598 written gives 2. The
        // loop below adds those with the wrong content.
        failed = int(request.studentKeys.size() - written.size());
        qint64 bytes = 0;
        for (const QString& name : written) {
            const QString file = QDir(out).filePath(name);
            bytes += QFileInfo(file).size();
            // The student's key is the last but one piece of the file name between underscores: a
            // name ending in "_57_1.docx" gives 57. A piece that is no number gives 0, which is
            // not the key of a requested student. The check therefore depends on how the documents
            // are named.
            const QString code = Query::scalar(kv::core::sessionTransaction(),
                QStringLiteral("SELECT PERS_KODS FROM N_STUDENTS WHERE ISN = :ISN"),
                {{QStringLiteral("ISN"), name.section(u'_', -2, -2).toInt()}}).toString();
            // Index 1 is the card's second paragraph, the line with the name and the personal
            // code. Asking through value gives an empty paragraph when the document has fewer, and
            // that fails the check instead of reading past the end.
            const QString second = kv::word::Document::open(file).paragraphs().value(1).text();
            // Adds one for a wrong document. The empty code is tested by itself, because a line
            // whose marker was filled with nothing would end with "personas kods " and seem to
            // match.
            failed += code.isEmpty() || !second.endsWith(QStringLiteral("personas kods ") + code);
        }
        // With no document written the average is given as 0 and not divided by zero.
        std::printf("template: %lld bytes; documents: %lld, %lld bytes on average\n", QFileInfo(templ).size(),
                    qint64(written.size()), written.isEmpty() ? 0 : bytes / written.size());
        // The best run in seconds becomes milliseconds a document: 8 s over 1600 students is 8 *
        // 1000 / 1600 = 5.00 ms.
        std::printf("one run over %d students (best of %d)   %8.3f s   %7.2f ms a document\n", students,
                    std::max(1, cli.value("runs").toInt()), best, best * 1000 / students);
        kv::core::MainFormDati().STUDENTS_DB.close();
    } catch (const kv::db::DbError& e) {
        std::fprintf(stderr, "database error: %s\n", qUtf8Printable(e.serverText()));
        return 1;
    } catch (const kv::word::WordError& e) {
        // Reached when the template cannot be written or a document cannot be read back and the
        // word classes throw; the database errors have their own branch above.
        std::fprintf(stderr, "document error: %s\n", qUtf8Printable(e.text()));
        return 1;
    }
    // Taken back before main returns, as the prompts object ends there and its address must not
    // stay in use.
    kv::setPrompts(nullptr);
    kv::bench::PrintPeakMemory();
    // The timings are printed in any case; the exit code 1 tells a calling script that they belong
    // to a run with missing or wrong documents.
    if (failed > 0) {
        std::printf("DOCUMENTS MISSING OR WRONG: %d\n", failed);
        return 1;
    }
    return 0;
}
