/*
 * Runs the calls that turn a template and a query into a Word document, and PrintDOC, from the
 * caller's side. The fixture replaces the file viewer with a recorder and puts three districts
 * into the database. A typical test writes a template, calls MakeDOC or a relative of it, and then
 * checks three things: the text of the file read back, the messages in prompts and the paths that
 * reached the viewer. The failure tests check that the returned path is empty and that the user
 * got one clear message.
 */
#include "documents/WordEngine.h"
#include "core/FileViewing.h"

#include "EngineTestData.h"
#include "core/Session.h"
#include "platform/word/Document.h"
#include "platform/word/DocxFixture.h"
#include "support/ProgramWait.h"
#include "support/QStringPrinting.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace kv::documents;
using namespace kv::test::docx;
using kv::word::Document;

namespace {

// Stands between the document code and the desktop: nothing is really opened, and a test decides
// through desktopOpens what the viewer answers.
class WordEntryPoints : public kv::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The lambda keeps a pointer to this fixture, so it must be removed before the fixture
        // dies. It reads desktopOpens at the time of the call, which lets a test change the answer
        // between two documents.
        kv::core::SetFileViewer([this](const QString& file) {
            opened << file;
            return desktopOpens;
        });
        // The names start with K, L and V, so the start value bound to NO picks how many come
        // back: "L" gives two, "K" or "A" gives three.
        for (const char* name : {"Kurzeme", "Latgale", "Vidzeme"})
            exec(QStringLiteral("INSERT INTO N_RAJONS (GNOS) VALUES (:G)"), {{QStringLiteral("G"), QString::fromUtf8(name)}});
    }
    void TearDown() override
    {
        // Clears the viewer first, while the object its lambda points to still exists.
        kv::core::SetFileViewer({});
        DbTest::TearDown();
    }

    QString templ(const QString& name, const QString& body)
    {
        Fixture f;
        f.body = body;
        f.write(tempPath(name));
        return tempPath(name);
    }

    // Gives the paragraphs that stand outside tables; cell texts have to be read through tables().
    // A line break inside a paragraph shows up as \n.
    static QStringList texts(const QString& file)
    {
        QStringList out;
        const Document doc = Document::open(file); // the paragraphs point into it
        for (const kv::word::Paragraph& p : doc.paragraphs())
            out << p.text();
        return out;
    }

    QStringList opened;
    bool desktopOpens = true;
};

// What the user is told of a document written to `file`, the file named by
// its full path on a line of its own.
QString savedText(const QString& file)
{
    // The absolute path is used because the message names the file in full, whatever form the
    // caller holds.
    return QStringLiteral("Dokuments saglabāts failā :\n") + QFileInfo(file).absoluteFilePath();
}

// ORDER BY makes the record order, and so the expected texts, predictable.
const QString kDistricts = QStringLiteral("SELECT GNOS FROM N_RAJONS WHERE GNOS >= :NO ORDER BY GNOS");

} // namespace

TEST_F(WordEntryPoints, MakeDocWritesANewFileInTheReportFolderAndOpensIt)
{
    const QString t = templ(QStringLiteral("Rajoni.docx"), p(QStringLiteral("Rajoni: [<GNOS>; ]")));
    // Keeps the template's bytes from before the fill, to prove at the end that the template was
    // only read.
    QFile original(t);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray templateBytes = original.readAll();
    original.close();

    const QString file = MakeDOC(t, QStringLiteral("Rajoni_L.docx"), kDistricts, {{QStringLiteral("NO"), QStringLiteral("L")}});
    EXPECT_EQ(file, QDir(kv::core::MainFormDati().ReportOutDir).filePath(QStringLiteral("Rajoni_L.docx")));
    EXPECT_EQ(opened, QStringList({file}));
    // The bracketed block is repeated for Latgale and Vidzeme inside one paragraph, with a line
    // break between the records, so the list has a single entry.
    EXPECT_EQ(texts(file), QStringList({QStringLiteral("Rajoni: Latgale; \nVidzeme; ")}));
    EXPECT_EQ(prompts.lastMessage(), savedText(file));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), templateBytes);

    // a user's value travels as a parameter, never as SQL text
    const QString injected = MakeDOC(t, QString(), kDistricts, {{QStringLiteral("NO"), QStringLiteral("' OR 1=1 --")}});
    ASSERT_FALSE(injected.isEmpty());
    // With an empty target name the file is named after the template: Rajoni.docx leads to a name
    // starting with Rajoni_.
    EXPECT_TRUE(QFileInfo(injected).fileName().startsWith(QStringLiteral("Rajoni_")));
    EXPECT_EQ(texts(injected).value(0).count(QLatin1Char(';')), 3); // every district sorts after "'"
}

// The user always hears where the document is: once the desktop took it
// (it may still find no program for it), and when the desktop refused it.
TEST_F(WordEntryPoints, TheUserIsToldWhereTheDocumentIsWhetherOrNotItOpens)
{
    const QString t = templ(QStringLiteral("Rajoni.docx"), p(QStringLiteral("<GNOS>")));
    const struct {
        bool opens;
        kv::Prompts::Icon icon;
        QString before;
    } cases[] = {
        {true, kv::Prompts::Icon::Information, QString()},
        {false, kv::Prompts::Icon::Warning, QStringLiteral("Dokumentu neizdevās atvērt !!!\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opens ? "opened" : "not opened");
        desktopOpens = c.opens;
        // Messages pile up over the loop; without clearing, the size check below would count those
        // of the case before.
        prompts.messages.clear();
        const QString file = MakeDOC(t, QString(), kDistricts, {{QStringLiteral("NO"), QStringLiteral("A")}});
        ASSERT_FALSE(file.isEmpty());
        EXPECT_TRUE(QFileInfo(file).isFile());
        EXPECT_EQ(QFileInfo(file).dir(), QDir(kv::core::MainFormDati().ReportOutDir));
        ASSERT_EQ(prompts.messages.size(), 1);
        // A refusal by the desktop only puts a sentence in front of the usual text and changes the
        // icon; the file is still written and its path returned.
        EXPECT_EQ(prompts.messages[0].text, c.before + savedText(file));
        EXPECT_EQ(prompts.messages[0].icon, c.icon);
    }
}

TEST_F(WordEntryPoints, AQueryThatFailsWritesNothing)
{
    const QString t = templ(QStringLiteral("a.docx"), p(QStringLiteral("<GNOS>")));
    // The column does not exist in N_RAJONS, so the query itself fails. The result is an empty
    // path, one message, no file in the report folder and no call to the viewer.
    EXPECT_TRUE(MakeDOC(t, QStringLiteral("a_out.docx"), QStringLiteral("SELECT NAV_TADAS FROM N_RAJONS")).isEmpty());
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].text.startsWith(QStringLiteral("Nevar izpildīt vaicājumu!!! ")));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(QFile::exists(QDir(kv::core::MainFormDati().ReportOutDir).filePath(QStringLiteral("a_out.docx"))));
}

TEST_F(WordEntryPoints, FillMessagesAreShownTogether)
{
    const QString t = templ(QStringLiteral("a.docx"), textTable({{QStringLiteral("[<NAV> <GNOS>]")}}));
    const QString file = MakeDOC(t, QString(), kDistricts, {{QStringLiteral("NO"), QStringLiteral("A")}});
    EXPECT_FALSE(file.isEmpty());
    // Three records lack the field NAV, yet it is told once, in a box of its own before the one
    // naming the file. The document is still written and opened.
    ASSERT_EQ(prompts.messages.size(), 2);
    EXPECT_EQ(prompts.messages[0].text, QStringLiteral("Kļūda!!!!\n Mēģinot iegūt datus no lauka : NAV\nLauks \"NAV\" nav atrasts"));
    EXPECT_EQ(prompts.messages[1].text, savedText(file));
    EXPECT_EQ(opened, QStringList({file}));
}

TEST_F(WordEntryPoints, IBMakeDocRunsTheCallersQuery)
{
    const QString t = templ(QStringLiteral("b.docx"), p(QStringLiteral("SUM<N> rajoni, pirmais <GNOS>")));
    kv::db::Query query(kv::core::sessionTransaction());
    query.prepare(QStringLiteral("SELECT GNOS, 1 AS N FROM N_RAJONS WHERE GNOS >= :NO ORDER BY GNOS"));
    // The test prepares and binds but does not execute; running the query is left to IBMakeDOC.
    // "K" lets the three districts through, and the sum of the constant 1 over them gives the 3
    // expected below.
    query.bind(QStringLiteral("NO"), QStringLiteral("K"));
    // A target name without an extension gets .docx added.
    const QString file = IBMakeDOC(t, QStringLiteral("b_out"), query);
    EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("b_out.docx"));
    EXPECT_EQ(texts(file), QStringList({QStringLiteral("3 rajoni, pirmais Kurzeme")}));
}

TEST_F(WordEntryPoints, MakeDocListJoinsTheTemplates)
{
    const QString a = templ(QStringLiteral("a.docx"), p(QStringLiteral("A: <GNOS> <X>")) + textTable({{QStringLiteral("[<GNOS>]")}})
                                                          + textTable({{QStringLiteral("[<X>]")}}));
    const QString b = templ(QStringLiteral("b.docx"), p(QStringLiteral("B: <X> <Y>")) + textTable({{QStringLiteral("[<X>]")}}));
    // Query 0 gives Latgale and Vidzeme, query 1 Kurzeme and Vidzeme, query 2 the single word
    // viens. RDB$DATABASE is Firebird's system table with one row, handy for selecting a constant.
    const QList<DocumentQuery> queries = {
        {kDistricts, {{QStringLiteral("NO"), QStringLiteral("L")}}},
        {QStringLiteral("SELECT GNOS AS X FROM N_RAJONS WHERE GNOS <> :N ORDER BY GNOS"), {{QStringLiteral("N"), QStringLiteral("Latgale")}}},
        {QStringLiteral("SELECT 'viens' AS Y FROM RDB$DATABASE"), {}},
    };
    const QString file = MakeDOC_List({a, b}, queries, QStringLiteral("abi.docx"));
    ASSERT_FALSE(file.isEmpty());
    // template 0 reads queries 0 and 1, template 1 queries 1 and 2
    EXPECT_EQ(texts(file), QStringList({QStringLiteral("A: Latgale Kurzeme"), QStringLiteral("B: Kurzeme viens"), QString()}));
    QStringList cells;
    // Walks the tables in document order and takes the first cell of each row, so the list shows
    // both which query fed a table and in which order.
    const Document filled = Document::open(file); // the tables point into it
    for (const kv::word::Table& t : filled.tables())
        for (int r = 0; r < t.rowCount(); ++r)
            cells << t.row(r).cell(0).text();
    // In pairs: the first table of template a lists query 0, its second table query 1, and the
    // table of template b starts again with its own main query, which is query 1.
    EXPECT_EQ(cells, QStringList({QStringLiteral("Latgale"), QStringLiteral("Vidzeme"), QStringLiteral("Kurzeme"),
                                  QStringLiteral("Vidzeme"), QStringLiteral("Kurzeme"), QStringLiteral("Vidzeme")}));
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].text, savedText(file));

    // a template without its query is refused
    EXPECT_TRUE(MakeDOC_List({a, b}, {queries[0]}).isEmpty());
    // Two templates with one query: the call returns an empty path and shows the message instead
    // of filling the first template alone.
    EXPECT_EQ(prompts.lastMessage(), QStringLiteral("Katrai dokumenta veidnei vajag savu vaicājumu !!!"));
}

// A document of several templates from rows the caller read (the study
// card of two templates): the fields named as holding several lines keep
// their line breaks in every template, the others stay on one line.
TEST_F(WordEntryPoints, MakeDocFromRowsListKeepsTheLinesOfItsMultiLineFields)
{
    const QString a = templ(QStringLiteral("k1.docx"), p(QStringLiteral("1: <M> | <V>")));
    const QString b = templ(QStringLiteral("k2.docx"), p(QStringLiteral("2: <M> | <V>")));
    const QStringList columns{QStringLiteral("M"), QStringLiteral("V")};
    // M and V both hold a line break, so the two fields differ in nothing but being named in the
    // list passed to the call.
    const kv::db::RowSet first = kv::test::rowSet(columns, {{QStringLiteral("Ieskaitīt:\nno 1. septembra"),
                                                             QStringLiteral("Anna\nMarija")}});
    const kv::db::RowSet second = kv::test::rowSet(columns, {{QStringLiteral("Otrā\nrinda"), QStringLiteral("Ieva\nLīze")}});
    const QString file = MakeDOCFromRowsList({a, b}, {first, second}, QStringLiteral("karte.docx"), WhereTold::ByCaller,
                                             {QStringLiteral("M")});
    ASSERT_FALSE(file.isEmpty()) << prompts.lastMessage().toStdString();
    // M keeps its break in both templates, while in V the break turns into a blank: "Anna\nMarija"
    // gives "Anna Marija". The empty last entry is the paragraph that ends the joined document.
    EXPECT_EQ(texts(file), QStringList({QStringLiteral("1: Ieskaitīt:\nno 1. septembra | Anna Marija"),
                                        QStringLiteral("2: Otrā\nrinda | Ieva Līze"), QString()}));
}

// A template missing or no document at all is named in Latvian, in one box;
// the zip library's own words wait behind its details.
TEST_F(WordEntryPoints, ATemplateThatCannotBeOpenedIsNamed)
{
    // The name ends in .docx but the content is plain text, so it is the content that gets the
    // file refused.
    QFile broken(tempPath(QStringLiteral("Bojats.docx")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("teksts, ne dokuments\n");
    broken.close();
    const struct {
        const char* name;
        QString reason;
        QString detail;
    } cases[] = {
        {"nav.docx", "nav atrasts !!!", {}},
        {"Bojats.docx", "nav Office Open XML dokuments !!!", "Not a zip archive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.messages.clear();
        const QString path = tempPath(QString::fromUtf8(c.name));
        EXPECT_TRUE(MakeDOC(path, QString(), kDistricts, {{QStringLiteral("NO"), QString()}}).isEmpty());
        ASSERT_EQ(prompts.messages.size(), 1);
        // Compares the part shown to the user; the library's wording has to be in detail, which
        // stays empty for a file that does not exist.
        EXPECT_EQ(prompts.messages[0].shown.toStdString(), QString("Veidni nevar atvērt. Fails \"" + path + "\" " + c.reason).toStdString());
        EXPECT_EQ(prompts.messages[0].detail, c.detail);
        EXPECT_TRUE(opened.isEmpty());
    }
}

TEST_F(WordEntryPoints, PrintingThroughTheOfficeSuite)
{
    const QString t = templ(QStringLiteral("drukai.docx"), p(QStringLiteral("teksts")));
    const QByteArray path = qgetenv("PATH");
    const QString bin = tempPath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    // PATH now holds one empty folder, so no office program installed on the machine can be found.
    // The old value was saved above, as the variable belongs to the whole process.
    qputenv("PATH", bin.toLocal8Bit());

    // no office suite: the user is told, the file stays
    EXPECT_FALSE(PrintDOC(t));
    EXPECT_TRUE(prompts.lastMessage().startsWith(QStringLiteral("Drukāšana nav pieejama")));
    EXPECT_TRUE(prompts.lastMessage().contains(t));
    EXPECT_TRUE(QFile::exists(t));

    // a stand-in office program records the arguments it was given
    const QString log = tempPath(QStringLiteral("args.txt"));
    QFile script(QDir(bin).filePath(QStringLiteral("libreoffice")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // shell built-ins only: the PATH holds nothing else
    script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '%1'\n: > '%1.done'\n").arg(log).toLocal8Bit());
    script.close();
    // Without the execute right the script could not be started as a program.
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The blank, the semicolon and $(x) would be split or run by a shell; the name must reach the
    // program as one unchanged argument.
    const QString odd = tempPath(QStringLiteral("a b; $(x).docx"));
    ASSERT_TRUE(QFile::copy(t, odd));
    EXPECT_TRUE(PrintDOC(odd));
    // Waits for the marker instead of reading at once, since the log is written by another
    // process.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(log + QStringLiteral(".done")); },
                                 kv::test::kProgramWaitMs));
    QFile args(log);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLocal8Bit(args.readAll()), QStringLiteral("--headless\n-p\n") + odd + QLatin1Char('\n'));

    // A missing file is refused although an office program can now be found.
    EXPECT_FALSE(PrintDOC(tempPath(QStringLiteral("nav.docx"))));
    // Puts the real PATH back for the tests that run after this one in the same process.
    qputenv("PATH", path);
}
