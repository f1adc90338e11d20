#include "platform/word/Document.h"
#include "platform/word/DocxFixture.h"
#include "support/FileSizeLimit.h"
#include "support/OtherUser.h"
#include "support/ProgramWait.h"
#include "support/Python3.h"
#include "support/QStringPrinting.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <optional>
#include <tuple>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kv::word;
using namespace kv::test::docx;

namespace {

class WordDocument : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Writes the fixture, opens it, lets the test change it, saves under
    // another name and opens that again.
    template <typename Change>
    Document roundTrip(const Fixture& fixture, Change change)
    {
        fixture.write(path(QStringLiteral("in.docx")));
        Document doc = Document::open(path(QStringLiteral("in.docx")));
        change(doc);
        doc.save(path(QStringLiteral("out.docx")));
        return Document::open(path(QStringLiteral("out.docx")));
    }

    QStringList texts(const Document& doc) const
    {
        QStringList out;
        for (const Paragraph& p : doc.paragraphs())
            out << p.text();
        return out;
    }

    QTemporaryDir m_dir;
};

// The runs of the first body paragraph of a written file: (text, rPr XML).
QList<QPair<QString, QString>> runsOf(const QString& file, int paragraph = 0)
{
    pugi::xml_document doc;
    EXPECT_TRUE(loadPart(file, QStringLiteral("word/document.xml"), doc));
    pugi::xml_node p = doc.document_element().child("w:body").child("w:p");
    for (int i = 0; i < paragraph; ++i)
        p = p.next_sibling("w:p");
    QList<QPair<QString, QString>> out;
    for (pugi::xml_node r : p.children("w:r")) {
        QString text;
        for (pugi::xml_node t : r.children("w:t"))
            text += QString::fromUtf8(t.text().get());
        std::ostringstream rPr;
        r.child("w:rPr").print(rPr, "", pugi::format_raw);
        out.append({text, QString::fromStdString(rPr.str())});
    }
    return out;
}

// The parts of a written file as an independent reader finds them (python's
// zipfile, which checks every part's checksum first), one line a part in the
// file's order: its name, whether its compressed bytes are those the same
// part has in `templ`, its compression (8 deflate, 0 stored) and whether
// that made it smaller.
QStringList compressedParts(const QString& templ, const QString& file)
{
    return kv::test::RunPython3(
        QStringLiteral(
            "import sys, struct, zipfile\n"
            "def parts(path):\n"
            "    out = {}\n"
            "    with zipfile.ZipFile(path) as z, open(path, 'rb') as f:\n"
            "        if z.testzip() is not None: raise SystemExit('a checksum fails in ' + path)\n"
            "        for i in z.infolist():\n"
            "            f.seek(i.header_offset)\n"
            "            name, extra = struct.unpack('<HH', f.read(30)[26:30])\n"
            "            f.seek(i.header_offset + 30 + name + extra)\n"
            "            out[i.filename] = (i.compress_type, i.file_size, f.read(i.compress_size))\n"
            "    return out\n"
            "before, after = parts(sys.argv[1]), parts(sys.argv[2])\n"
            "for name, (kind, size, data) in after.items():\n"
            "    same = 'as in the template' if before.get(name) == (kind, size, data) else 'compressed anew'\n"
            "    print(name, same, kind, 'smaller' if len(data) < size else 'not smaller')\n"),
        {templ, file});
}

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

} // namespace

TEST_F(WordDocument, ReadsParagraphsTablesHeadersAndFooters)
{
    Fixture f;
    f.body = p(QStringLiteral("Pirmā")) + para(run(QStringLiteral("Ot")) + run(QStringLiteral("rā\tdaļa"), QStringLiteral("<w:b/>")))
        + textTable({{QStringLiteral("a1"), QStringLiteral("b1")}, {QStringLiteral("a2"), QStringLiteral("b2")}})
        + p(QStringLiteral("Pēdējā"));
    f.headers = {p(QStringLiteral("Galva 1")), p(QStringLiteral("Galva 2"))};
    f.footers = {p(QStringLiteral("Kāja"))};
    f.write(path(QStringLiteral("a.docx")));
    const Document doc = Document::open(path(QStringLiteral("a.docx")));

    EXPECT_EQ(texts(doc), QStringList({QStringLiteral("Pirmā"), QStringLiteral("Otrā\tdaļa"), QStringLiteral("Pēdējā")}));
    ASSERT_EQ(doc.tables().size(), 1);
    Table t = doc.tables()[0];
    ASSERT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.row(1).cellCount(), 2);
    EXPECT_EQ(t.row(1).cell(1).text(), QStringLiteral("b2"));
    EXPECT_THROW(t.row(1).cell(2), WordError);
    EXPECT_THROW(t.row(2), WordError);

    const QList<Section> sections = doc.sections();
    ASSERT_EQ(sections.size(), 1);
    ASSERT_EQ(sections[0].headers.size(), 2);
    EXPECT_EQ(sections[0].headers[1].text(), QStringLiteral("Galva 2"));
    ASSERT_EQ(sections[0].footers.size(), 1);
    EXPECT_EQ(sections[0].footers[0].text(), QStringLiteral("Kāja"));

    // the paragraph before the table is not followed by a paragraph
    EXPECT_TRUE(doc.paragraphs()[0].next() == doc.paragraphs()[1]);
    EXPECT_FALSE(doc.paragraphs()[1].next().isValid());
}

TEST_F(WordDocument, ReplaceAcrossRunsKeepsTheFirstRunsFormatting)
{
    Fixture f;
    f.body = para(run(QStringLiteral("Vārds: <VA"), QStringLiteral("<w:b/>")) + run(QStringLiteral("RD"), QStringLiteral("<w:i/>"))
                  + run(QStringLiteral("S> beigas"), QStringLiteral("<w:u w:val=\"single\"/>")));
    Document out = roundTrip(f, [](Document& doc) {
        Range range = doc.paragraphs()[0].range();
        const int at = int(range.text().indexOf(QStringLiteral("<VARDS>")));
        range.replace(at, 7, QStringLiteral("Anna  Bērziņa"));
    });
    EXPECT_EQ(texts(out), QStringList({QStringLiteral("Vārds: Anna  Bērziņa beigas")}));
    const auto runs = runsOf(path(QStringLiteral("out.docx")));
    ASSERT_EQ(runs.size(), 2); // the italic run was used up entirely
    EXPECT_EQ(runs[0].first, QStringLiteral("Vārds: Anna  Bērziņa"));
    EXPECT_TRUE(runs[0].second.contains(QStringLiteral("<w:b")));
    EXPECT_EQ(runs[1].first, QStringLiteral(" beigas"));
    EXPECT_TRUE(runs[1].second.contains(QStringLiteral("<w:u")));
    // the shortened run now begins with its blank: an office program must keep it too
    EXPECT_EQ(blanksLostInOffice(path(QStringLiteral("out.docx"))), QStringList());
}

// Templates often hold text nodes without xml:space; once a replace leaves
// such a node starting or ending with a blank, office programs would drop the
// blank and glue the words unless the node is marked to keep it.
TEST_F(WordDocument, TextNodesWithEdgeBlanksAreMarkedToKeepThem)
{
    Fixture f;
    f.body = para(QStringLiteral("<w:r><w:t>Vārds:</w:t></w:r><w:r><w:t xml:space=\"preserve\"> &lt;VA</w:t></w:r>"
                                 "<w:r><w:t>RDS&gt; Anna beigas</w:t></w:r><w:r><w:t>x &lt;B</w:t></w:r><w:r><w:t>&gt;</w:t></w:r>"));
    Document out = roundTrip(f, [](Document& doc) {
        Range range = doc.paragraphs()[0].range();
        range.replace(int(range.text().indexOf(QStringLiteral("<VARDS>"))), 7, QStringLiteral("Jānis"));
        Range again = doc.paragraphs()[0].range();
        again.replace(int(again.text().indexOf(QStringLiteral("<B>"))), 3, QStringLiteral(" "));
    });
    EXPECT_EQ(texts(out), QStringList({QStringLiteral("Vārds: Jānis Anna beigasx  ")}));
    pugi::xml_document xml;
    ASSERT_TRUE(loadPart(path(QStringLiteral("out.docx")), QStringLiteral("word/document.xml"), xml));
    int edged = 0;
    for (pugi::xpath_node hit : xml.select_nodes("//w:t")) {
        const QString text = QString::fromUtf8(hit.node().text().get());
        if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace())) {
            ++edged;
            EXPECT_STREQ(hit.node().attribute("xml:space").value(), "preserve") << text.toStdString();
        }
    }
    EXPECT_GE(edged, 2);
}

TEST_F(WordDocument, ReplaceAllIsLiteralAndCountsEveryOccurrence)
{
    Fixture f;
    f.body = para(run(QStringLiteral("x.*x ")) + run(QStringLiteral("X.*")) + run(QStringLiteral("x x.*x")))
        + textTable({{QStringLiteral("x.*x")}});
    Document out = roundTrip(f, [](Document& doc) {
        // case-sensitive, no wildcards; the table cell is not part of the paragraph's range
        EXPECT_EQ(doc.paragraphs()[0].range().replaceAll(QStringLiteral("x.*x"), QStringLiteral("[\t|\n]")), 2);
        EXPECT_EQ(doc.paragraphs()[0].range().replaceAll(QStringLiteral("nav"), QStringLiteral("ir")), 0);
        EXPECT_EQ(doc.paragraphs()[0].range().replaceAll({}, QStringLiteral("ir")), 0);
    });
    EXPECT_EQ(texts(out), QStringList({QStringLiteral("[\t|\n] X.*x [\t|\n]")}));
    EXPECT_EQ(out.tables()[0].row(0).cell(0).text(), QStringLiteral("x.*x"));
}

// A control character (a vertical tab between two names) becomes a blank,
// a non-character is dropped: neither can stand in XML 1.0.
TEST_F(WordDocument, KeepsBlanksAndReplacesCharactersXmlCannotHold)
{
    Fixture f;
    f.body = p(QStringLiteral("[A]"));
    Document out = roundTrip(f, [](Document& doc) {
        doc.paragraphs()[0].range().replace(0, 3, QStringLiteral("  a\x01\x1b b  Kļava\x0bOzola\uffff  "));
    });
    EXPECT_EQ(texts(out), QStringList({QStringLiteral("  a   b  Kļava Ozola  ")}));
    EXPECT_EQ(blanksLostInOffice(path(QStringLiteral("out.docx"))), QStringList());
}

TEST_F(WordDocument, ReplaceRefusesToCrossAParagraphMark)
{
    Fixture f;
    f.headers = {p(QStringLiteral("ab")) + p(QStringLiteral("cd"))};
    f.write(path(QStringLiteral("a.docx")));
    Document doc = Document::open(path(QStringLiteral("a.docx")));
    Range header = doc.sections()[0].headers[0];
    EXPECT_EQ(header.text(), QStringLiteral("ab\rcd"));
    EXPECT_THROW(header.replace(1, 3, QStringLiteral("x")), WordError);
    header.replace(3, 2, QStringLiteral("XY"));
    EXPECT_EQ(header.text(), QStringLiteral("ab\rXY"));
}

TEST_F(WordDocument, SetTextSplitsParagraphsAndKeepsProperties)
{
    Fixture f;
    f.body = para(run(QStringLiteral("[bloks]"), QStringLiteral("<w:b/>")) + run(QStringLiteral(" cits"), QStringLiteral("<w:i/>")),
                  QStringLiteral("<w:jc w:val=\"center\"/><w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>"))
        + p(QStringLiteral("beigas"));
    Document out = roundTrip(f, [](Document& doc) {
        doc.paragraphs()[0].setText(QStringLiteral("viens\rdivi\ttrīs\rčetri"));
    });
    EXPECT_EQ(texts(out), QStringList({QStringLiteral("viens"), QStringLiteral("divi\ttrīs"), QStringLiteral("četri"),
                                       QStringLiteral("beigas")}));
    pugi::xml_document xml;
    ASSERT_TRUE(loadPart(path(QStringLiteral("out.docx")), QStringLiteral("word/document.xml"), xml));
    int centred = 0;
    int sections = 0;
    int bold = 0;
    for (pugi::xml_node p : xml.document_element().child("w:body").children("w:p")) {
        centred += bool(p.child("w:pPr").child("w:jc"));
        sections += bool(p.child("w:pPr").child("w:sectPr"));
        bold += bool(p.child("w:r").child("w:rPr").child("w:b"));
    }
    EXPECT_EQ(centred, 3);
    EXPECT_EQ(bold, 3);
    EXPECT_EQ(sections, 1); // the section break stays on the last of the three
    EXPECT_TRUE(xml.document_element().child("w:body").first_child().next_sibling().next_sibling().child("w:pPr").child("w:sectPr"));
}

TEST_F(WordDocument, RemovesParagraphsButKeepsSectionBreaks)
{
    Fixture f;
    f.body = p(QStringLiteral("a"))
        + para(run(QStringLiteral("b")), QStringLiteral("<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>"))
        + p(QStringLiteral("c"));
    Document out = roundTrip(f, [](Document& doc) {
        const QList<Paragraph> ps = doc.paragraphs();
        Paragraph a = ps[0];
        Paragraph b = ps[1];
        a.remove();
        b.remove();
        EXPECT_FALSE(a.isValid());
    });
    EXPECT_EQ(texts(out), QStringList({QString(), QStringLiteral("c")}));
    EXPECT_EQ(out.sections().size(), 2);
}

TEST_F(WordDocument, CopiesAndRemovesTableRows)
{
    Fixture f;
    f.body = textTable({{QStringLiteral("galva")}, {QStringLiteral("[<A>]")}, {QStringLiteral("kopā")}});
    Document out = roundTrip(f, [](Document& doc) {
        Table t = doc.tables()[0];
        Row first = t.insertCopy(1, 1);
        first.cell(0).range().replace(0, 5, QStringLiteral("1"));
        Row second = t.insertCopy(2, 2);
        second.cell(0).range().replace(0, 5, QStringLiteral("2"));
        t.removeRow(3);
        Row last = t.insertCopy(0, t.rowCount());
        last.cell(0).range().replaceAll(QStringLiteral("galva"), QStringLiteral("beigas"));
        EXPECT_THROW(t.insertCopy(9, 0), WordError);
        EXPECT_THROW(t.removeRow(9), WordError);
    });
    Table t = out.tables()[0];
    QStringList cells;
    for (int r = 0; r < t.rowCount(); ++r)
        cells << t.row(r).cell(0).text();
    EXPECT_EQ(cells, QStringList({QStringLiteral("galva"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("kopā"),
                                  QStringLiteral("beigas")}));
    // copied rows do not repeat the paragraph ids Word keeps unique
    pugi::xml_document xml;
    ASSERT_TRUE(loadPart(path(QStringLiteral("out.docx")), QStringLiteral("word/document.xml"), xml));
    EXPECT_EQ(xml.select_nodes("//w:tr[@w14:paraId]").size(), 2u);
}

TEST_F(WordDocument, KnowsInlineObjects)
{
    Fixture f;
    f.body = para(run(QStringLiteral("<A>")) + QStringLiteral("<w:r><w:drawing><wp:inline/></w:drawing></w:r>"))
        + p(QStringLiteral("<B>"));
    f.write(path(QStringLiteral("a.docx")));
    const Document doc = Document::open(path(QStringLiteral("a.docx")));
    EXPECT_TRUE(doc.paragraphs()[0].hasInlineObject());
    EXPECT_FALSE(doc.paragraphs()[1].hasInlineObject());
}

TEST_F(WordDocument, AppendsAnotherDocumentWithItsPicturesListsAndStyles)
{
    Fixture first;
    first.body = para(run(QStringLiteral("Pirmais")), QStringLiteral("<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>"));
    first.styles = QStringLiteral("<w:style w:type=\"paragraph\" w:styleId=\"Virsraksts\"><w:name w:val=\"A\"/></w:style>");
    first.numbering = QStringLiteral("<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/></w:lvl></w:abstractNum>"
                                     "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>");
    first.media = {{QStringLiteral("image1.png"), QByteArray("pirmā bilde")}};
    first.write(path(QStringLiteral("first.docx")));

    Fixture second;
    second.body = para(run(QStringLiteral("Otrais")), QStringLiteral("<w:pStyle w:val=\"Citats\"/><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>"))
        + QStringLiteral("<w:p><w:hyperlink r:id=\"rIdLink\"><w:r><w:t>saite</w:t></w:r></w:hyperlink>"
                         "<w:r><w:drawing><wp:inline><a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed=\"rIdImg1\"/>"
                         "</pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>")
        + para(run(QStringLiteral("Beigas")), QStringLiteral("<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH1\"/></w:sectPr>"))
        + textTable({{QStringLiteral("t")}});
    second.headers = {p(QStringLiteral("otrā galva"))};
    second.styles = QStringLiteral("<w:style w:type=\"paragraph\" w:styleId=\"Virsraksts\"><w:name w:val=\"B\"/></w:style>"
                                   "<w:style w:type=\"paragraph\" w:styleId=\"Citats\"><w:name w:val=\"C\"/></w:style>");
    second.numbering = QStringLiteral("<w:abstractNum w:abstractNumId=\"0\"><w:nsid w:val=\"00000001\"/><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/></w:lvl></w:abstractNum>"
                                      "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>");
    second.media = {{QStringLiteral("image1.png"), QByteArray("otrā bilde")}};
    second.links = {{QStringLiteral("rIdLink"), QStringLiteral("https://example.org/")}};
    second.write(path(QStringLiteral("second.docx")));

    Document doc = Document::open(path(QStringLiteral("first.docx")));
    doc.append(Document::open(path(QStringLiteral("second.docx"))));
    doc.save(path(QStringLiteral("out.docx")));
    const Document out = Document::open(path(QStringLiteral("out.docx")));

    EXPECT_EQ(texts(out), QStringList({QStringLiteral("Pirmais"), QStringLiteral("Otrais"), QStringLiteral("saite"),
                                       QStringLiteral("Beigas"), QString()}));
    EXPECT_EQ(out.tables().size(), 1);
    EXPECT_EQ(out.sections().size(), 1); // the other document's section break stays behind
    ASSERT_EQ(out.sections()[0].headers.size(), 0);

    const Package pkg = Package::read(path(QStringLiteral("out.docx")));
    pugi::xml_document xml, rels, numbering, styles;
    ASSERT_TRUE(loadPart(path(QStringLiteral("out.docx")), QStringLiteral("word/document.xml"), xml));
    ASSERT_TRUE(loadPart(path(QStringLiteral("out.docx")), QStringLiteral("word/_rels/document.xml.rels"), rels));
    ASSERT_TRUE(loadPart(path(QStringLiteral("out.docx")), QStringLiteral("word/numbering.xml"), numbering));
    ASSERT_TRUE(loadPart(path(QStringLiteral("out.docx")), QStringLiteral("word/styles.xml"), styles));

    // the picture: a new part with the second document's bytes, related under a new id
    const std::string embed = xml.select_node("//a:blip").node().attribute("r:embed").value();
    pugi::xml_node imageRel = rels.document_element().find_child_by_attribute("Relationship", "Id", embed.c_str());
    ASSERT_TRUE(imageRel);
    const QString imagePart = QStringLiteral("word/") + QString::fromUtf8(imageRel.attribute("Target").value());
    EXPECT_NE(imagePart, QStringLiteral("word/media/image1.png"));
    EXPECT_EQ(pkg.data(imagePart), QByteArray("otrā bilde"));
    EXPECT_EQ(pkg.data(QStringLiteral("word/media/image1.png")), QByteArray("pirmā bilde"));

    // the hyperlink keeps its address
    const std::string link = xml.select_node("//w:hyperlink").node().attribute("r:id").value();
    pugi::xml_node linkRel = rels.document_element().find_child_by_attribute("Relationship", "Id", link.c_str());
    EXPECT_STREQ(linkRel.attribute("Target").value(), "https://example.org/");
    EXPECT_STREQ(linkRel.attribute("TargetMode").value(), "External");

    // the list of the second document becomes a list of its own
    const pugi::xpath_node_set numIds = xml.select_nodes("//w:numId");
    ASSERT_EQ(numIds.size(), 2u);
    const std::string newNum = numIds[1].node().attribute("w:val").value();
    EXPECT_NE(newNum, "1");
    pugi::xml_node num = numbering.document_element().find_child_by_attribute("w:num", "w:numId", newNum.c_str());
    ASSERT_TRUE(num);
    const std::string abstract = num.child("w:abstractNumId").attribute("w:val").value();
    pugi::xml_node lvl = numbering.document_element()
                             .find_child_by_attribute("w:abstractNum", "w:abstractNumId", abstract.c_str())
                             .child("w:lvl");
    EXPECT_STREQ(lvl.child("w:numFmt").attribute("w:val").value(), "bullet");

    // a missing style comes over, an existing one stays this document's
    EXPECT_TRUE(styles.document_element().find_child_by_attribute("w:style", "w:styleId", "Citats"));
    EXPECT_STREQ(styles.document_element()
                     .find_child_by_attribute("w:style", "w:styleId", "Virsraksts")
                     .child("w:name")
                     .attribute("w:val")
                     .value(),
                 "A");
}

// The package's names are one name in any letter case, content types'
// part names too: a picture the second template types only by an Override
// in other letters than its part keeps that type in the joined file, and a
// stale Override of the first template (its part gone) claims its name, so
// the picture is not given that name and that type. python-docx reads the
// picture with its type.
TEST_F(WordDocument, AnAppendedPictureKeepsTheTypeItsTemplateGivesItInAnyLetterCase)
{
    const auto withTypes = [](const Fixture& f, const QString& from, const QString& to) {
        Package pkg = f.package();
        const QString types = QString::fromUtf8(pkg.data(QStringLiteral("[Content_Types].xml")));
        EXPECT_TRUE(types.contains(from));
        pkg.set(QStringLiteral("[Content_Types].xml"), QString(types).replace(from, to).toUtf8());
        return pkg;
    };
    const QString pngDefault = QStringLiteral("<Default Extension=\"png\" ContentType=\"image/png\"/>");
    Fixture second;
    second.body = QStringLiteral("<w:p><w:r><w:drawing><wp:inline><a:graphic><a:graphicData><pic:pic><pic:blipFill>"
                                 "<a:blip r:embed=\"rIdImg1\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic>"
                                 "</wp:inline></w:drawing></w:r></w:p>");
    second.media = {{QStringLiteral("image1.png"), QByteArray("otrā bilde")}};
    // no Default for the pictures: only the Override, in capitals
    withTypes(second, pngDefault,
              QStringLiteral("<Override PartName=\"/WORD/MEDIA/IMAGE1.PNG\" ContentType=\"image/png\"/>"))
        .write(path(QStringLiteral("second.docx")));

    Fixture first;
    first.body = p(QStringLiteral("Pirmais"));
    const struct {
        const char* what;
        QString types; // in the first template's content types instead of its Default for pictures
    } cases[] = {
        {"the first template types no picture", QString()},
        {"the first template keeps a stale Override of the picture's name",
         pngDefault + QStringLiteral("<Override PartName=\"/word/media/Image1.png\" ContentType=\"image/jpeg\"/>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        withTypes(first, pngDefault, c.types).write(path(QStringLiteral("first.docx")));
        Document doc = Document::open(path(QStringLiteral("first.docx")));
        doc.append(Document::open(path(QStringLiteral("second.docx"))));
        doc.save(path(QStringLiteral("out.docx")));
        EXPECT_EQ(kv::test::RunPython3(
                      QStringLiteral("import sys, zipfile, docx\n"
                                     "import xml.etree.ElementTree as ET\n"
                                     "d = docx.Document(sys.argv[1])\n"
                                     "for r in d.part.rels.values():\n"
                                     "    if r.reltype.endswith('/image'):\n"
                                     "        print(r.target_part.content_type, r.target_part.blob.decode())\n"
                                     "types = ET.fromstring(zipfile.ZipFile(sys.argv[1]).read('[Content_Types].xml'))\n"
                                     "names = [o.get('PartName').lower() for o in types if o.tag.endswith('Override')]\n"
                                     "print('one type a part:', len(names) == len(set(names)))\n"),
                      {path(QStringLiteral("out.docx"))}),
                  (QStringList{QStringLiteral("image/png otrā bilde"), QStringLiteral("one type a part: True")}));
    }
}

TEST_F(WordDocument, RefusesFilesThatAreNoDocx)
{
    EXPECT_THROW(Document::open(path(QStringLiteral("nav.docx"))), WordError);
    QFile old(path(QStringLiteral("vecs.doc")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("\xD0\xCF\x11\xE0 not a zip");
    old.close();
    try {
        Document::open(path(QStringLiteral("vecs.doc")));
        FAIL();
    } catch (const WordError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("vecs.doc")));
    }
}

// A damaged file whose ZIP directory claims a part of nearly 4 GB must be
// refused with a message, not tried (and end the program out of memory).
TEST_F(WordDocument, RefusesAPartClaimingAHugeSize)
{
    Fixture f;
    f.body = p(QStringLiteral("a"));
    f.write(path(QStringLiteral("ok.docx")));
    QFile file(path(QStringLiteral("ok.docx")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    const QByteArray name("word/document.xml");
    int patched = 0;
    // local headers hold the uncompressed size at 22, central directory entries at 24
    for (const auto& [signature, sizeAt, nameAt] : {std::tuple{QByteArray("PK\x03\x04"), 22, 30},
                                                    std::tuple{QByteArray("PK\x01\x02"), 24, 46}}) {
        for (qsizetype at = bytes.indexOf(signature); at >= 0; at = bytes.indexOf(signature, at + 4)) {
            if (bytes.mid(at + nameAt, name.size()) != name)
                continue;
            bytes.replace(at + sizeAt, 4, QByteArray("\xF0\xFF\xFF\xFF", 4));
            ++patched;
        }
    }
    ASSERT_EQ(patched, 2);
    QFile bad(path(QStringLiteral("bad.docx")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(bytes);
    bad.close();
    try {
        Document::open(path(QStringLiteral("bad.docx")));
        FAIL() << "opened";
    } catch (const WordError& e) {
        // refused from the claimed size, before anything is allocated for it
        EXPECT_TRUE(e.text().contains(QStringLiteral("bad.docx")) && e.text().contains(QStringLiteral("par lielu")))
            << e.text().toStdString();
    }
}

// A part that stands twice in a package (what a script leaves that "updates"
// a template with Python's zipfile in append mode) is one part with two
// contents, and readers differ in which they take: the package is refused
// as damaged, naming the part, though unzip and python-docx take it. Part
// names are one name whatever their ASCII letters' case, as the package
// format compares them.
TEST_F(WordDocument, APackageHoldingAPartTwiceIsRefusedAsDamaged)
{
    Fixture f;
    f.body = p(QStringLiteral("Vārds: [V]"));
    Fixture second;
    second.body = p(QStringLiteral("Vārds: [V], kods: [K]"));
    const QString again = QString::fromUtf8(second.package().data(QStringLiteral("word/document.xml")));
    for (const QString& name : {QStringLiteral("word/document.xml"), QStringLiteral("Word/Document.XML")}) {
        SCOPED_TRACE(name.toStdString());
        const QString file = path(QStringLiteral("divreiz.docx"));
        f.write(file);
        ASSERT_EQ(kv::test::RunPython3(QStringLiteral("import sys, warnings, zipfile\n"
                                                      "warnings.simplefilter('ignore')\n"
                                                      "with zipfile.ZipFile(sys.argv[1], 'a', zipfile.ZIP_DEFLATED) as z:\n"
                                                      "    z.writestr(sys.argv[2], sys.argv[3])\n"
                                                      "print(sum(1 for i in zipfile.ZipFile(sys.argv[1]).infolist() "
                                                      "if i.filename.lower() == 'word/document.xml'))"),
                                       {file, name, again}),
                  QStringList{QStringLiteral("2")});
        // the independent readers take it
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-tqq"), file});
        ASSERT_TRUE(kv::test::WaitFinished(unzip));
        EXPECT_EQ(unzip.exitCode(), 0);
        EXPECT_EQ(kv::test::RunPython3(QStringLiteral("import sys, docx\nprint(docx.Document(sys.argv[1]).paragraphs[0].text)"),
                                       {file})
                      .value(0)
                      .left(7),
                  QStringLiteral("Vārds: "));
        try {
            Document::open(file);
            ADD_FAILURE() << "opened";
        } catch (const WordError& e) {
            EXPECT_EQ(e.text(), QStringLiteral("Fails \"%1\" ir bojāts (daļa %2 atkārtojas) !!!").arg(file, name));
        }
        QFile::remove(file);
    }
}

// A folder's entry is no part: a template packed with its folders' entries
// (as `zip -r` packs an unpacked one), one whose folder entry stands twice
// (a script appending a picture with its folder, Python's ZipFile.mkdir in
// append mode) or in another letter case is read, filled and saved as any
// other, and the saved document read by python-docx.
TEST_F(WordDocument, FolderEntriesAreNoPartsAndNeverRepeatedOnes)
{
    Fixture f;
    f.body = p(QStringLiteral("Vārds: [V]"));
    f.media = {{QStringLiteral("logo.png"), randomBytes(256)}};
    const QString unpacked = path(QStringLiteral("atpakota"));
    f.write(path(QStringLiteral("veidne.docx")));
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-qq"), path(QStringLiteral("veidne.docx")),
                                          QStringLiteral("-d"), unpacked});
    ASSERT_TRUE(kv::test::WaitFinished(unzip));
    ASSERT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardError().toStdString();
    const struct {
        const char* what;
        QStringList folders; // added in append mode after `zip -r`
    } cases[] = {
        {"packed by zip -r", {}},
        {"a folder's entry twice", {QStringLiteral("word/media"), QStringLiteral("word")}},
        {"a folder's entry in another letter case", {QStringLiteral("Word/Media")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path(QStringLiteral("mapes.docx"));
        QFile::remove(file);
        QProcess zip;
        zip.setWorkingDirectory(unpacked);
        zip.start(QStringLiteral("zip"), {QStringLiteral("-qrX"), file, QStringLiteral(".")});
        ASSERT_TRUE(kv::test::WaitFinished(zip));
        ASSERT_EQ(zip.exitCode(), 0) << zip.readAllStandardError().toStdString();
        const QStringList folders = kv::test::RunPython3(
            QStringLiteral("import sys, warnings, zipfile\n"
                           "warnings.simplefilter('ignore')\n"
                           "with zipfile.ZipFile(sys.argv[1], 'a') as z:\n"
                           "    for folder in sys.argv[2:]: z.mkdir(folder)\n"
                           "print(' '.join(sorted(i.filename for i in zipfile.ZipFile(sys.argv[1]).infolist() "
                           "if i.is_dir())))"),
            QStringList{file} + c.folders);
        ASSERT_EQ(folders.size(), 1);
        // the folders' entries are there, each of them as often as the case says
        for (const QString& folder : {QStringLiteral("word/"), QStringLiteral("word/media/")})
            EXPECT_EQ(folders[0].split(u' ').count(folder), 1 + c.folders.count(folder.chopped(1))) << folders[0].toStdString();
        const QString out = path(QStringLiteral("dokuments.docx"));
        try {
            Document doc = Document::open(file);
            doc.paragraphs()[0].range().replaceAll(QStringLiteral("[V]"), QStringLiteral("Līga Ābele"));
            doc.save(out);
        } catch (const WordError& e) {
            ADD_FAILURE() << e.text().toStdString();
            continue;
        }
        EXPECT_EQ(kv::test::RunPython3(QStringLiteral("import sys, docx\n"
                                                      "d = docx.Document(sys.argv[1])\n"
                                                      "print(d.paragraphs[0].text)"),
                                       {out}),
                  QStringList{QStringLiteral("Vārds: Līga Ābele")});
    }
}

// A part the program cannot read whole is told for what it is: an encrypted
// one (the flag a zip tool sets for a password) as encrypted, one packed
// with a method the zip library does not read (LZMA as Python writes it, or
// a method it does not know) as packed so; the zip library's own words wait
// for the details.
TEST_F(WordDocument, APartEncryptedOrPackedInAnUnreadWayIsSaidSo)
{
    Fixture f;
    f.body = p(QStringLiteral("Vārds: [V]"));
    const QString sound = path(QStringLiteral("vesels.docx"));
    f.write(sound);
    const QString file = path(QStringLiteral("veidne.docx"));
    const QByteArray name("word/document.xml");
    // the two headers of word/document.xml in the sound file: 16 bits at
    // `localAt` of its local header and `centralAt` of its directory entry
    // set to `value` (or or-ed in)
    const auto patched = [&](int localAt, int centralAt, quint16 value, bool orIn) {
        QFile in(sound);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray bytes = in.readAll();
        int found = 0;
        for (const auto& [signature, at, nameAt] : {std::tuple{QByteArray("PK\x03\x04"), localAt, 30},
                                                    std::tuple{QByteArray("PK\x01\x02"), centralAt, 46}}) {
            for (qsizetype h = bytes.indexOf(signature); h >= 0; h = bytes.indexOf(signature, h + 4)) {
                if (bytes.mid(h + nameAt, name.size()) != name)
                    continue;
                const quint16 was = quint16(quint8(bytes[h + at]) | quint8(bytes[h + at + 1]) << 8);
                const quint16 now = orIn ? quint16(was | value) : value;
                bytes[h + at] = char(now & 0xFF);
                bytes[h + at + 1] = char(now >> 8);
                ++found;
            }
        }
        EXPECT_EQ(found, 2);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    };
    const struct {
        const char* what;
        std::function<void()> make;
        QString said;
        QString detail;
    } cases[] = {
        {"encrypted", [&] { patched(6, 8, 0x0001, true); },
         QStringLiteral("Fails \"%1\" ir šifrēts (daļa word/document.xml) !!!"), QStringLiteral("No password provided")},
        {"LZMA",
         [&] {
             QFile::remove(file);
             EXPECT_EQ(kv::test::RunPython3(QStringLiteral("import sys, zipfile\n"
                                                           "src = zipfile.ZipFile(sys.argv[1])\n"
                                                           "with zipfile.ZipFile(sys.argv[2], 'w', zipfile.ZIP_DEFLATED) as dst:\n"
                                                           "    for n in src.namelist():\n"
                                                           "        dst.writestr(n, src.read(n), zipfile.ZIP_LZMA "
                                                           "if n == 'word/document.xml' else None)\n"
                                                           "print(dst.getinfo('word/document.xml').compress_type)"),
                                            {sound, file}),
                       QStringList{QStringLiteral("14")});
         },
         QStringLiteral("Fails \"%1\" ir saspiests veidā, ko programma nevar nolasīt (daļa word/document.xml) !!!"),
         QStringLiteral("Compression method not supported")},
        {"a method no reader knows", [&] { patched(8, 10, 77, false); },
         QStringLiteral("Fails \"%1\" ir saspiests veidā, ko programma nevar nolasīt (daļa word/document.xml) !!!"),
         QStringLiteral("Compression method not supported")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        try {
            Document::open(file);
            ADD_FAILURE() << "opened";
        } catch (const WordError& e) {
            EXPECT_EQ(e.text(), c.said.arg(file));
            EXPECT_EQ(e.detail(), c.detail);
        }
    }
}

TEST_F(WordDocument, SavingDoesNotLeaveAHalfWrittenFile)
{
    Fixture f;
    f.body = p(QStringLiteral("a"));
    f.write(path(QStringLiteral("a.docx")));
    Document doc = Document::open(path(QStringLiteral("a.docx")));
    EXPECT_THROW(doc.save(path(QStringLiteral("nav/mapes/b.docx"))), WordError);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("nav/mapes/b.docx"))));
    doc.save(path(QStringLiteral("a.docx"))); // replacing an existing file
    EXPECT_EQ(Document::open(path(QStringLiteral("a.docx"))).paragraphs()[0].text(), QStringLiteral("a"));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 1);
}

// A filled document may hold personal codes: whatever the user's mask, the
// saved file is readable by its owner alone, also where it replaces a file
// others could read, and an office reader opens it.
TEST_F(WordDocument, ASavedDocumentIsOwnerOnlyWhateverTheMask)
{
    {
        kv::test::NoFileMask noMask;
        {
            QFile old(path(QStringLiteral("out.docx")));
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("vecs");
        }
        ASSERT_EQ(kv::test::FileMode(path(QStringLiteral("out.docx"))), 0666);
        Fixture f;
        f.body = p(QStringLiteral("Personas kods: [PK]"));
        roundTrip(f, [](Document& doc) {
            doc.paragraphs()[0].range().replaceAll(QStringLiteral("[PK]"), QStringLiteral("010101-12345"));
        });
    }
    EXPECT_EQ(kv::test::FileMode(path(QStringLiteral("out.docx"))), 0600);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("in.docx"), QStringLiteral("out.docx")}));
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QStringLiteral("import docx, sys\nprint(docx.Document(sys.argv[1]).paragraphs[0].text)"),
              path(QStringLiteral("out.docx"))});
    ASSERT_TRUE(kv::test::WaitFinished(py));
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(), QStringLiteral("Personas kods: 010101-12345"))
        << py.readAllStandardError().toStdString();
}

// A filled document takes the parts its filling left alone as the template
// holds them, compressed bytes and all, and compresses only what changed:
// this template holds its parts in deflate's stored blocks, which no
// compressing anew gives back, and its styles stored, not compressed at all,
// which stay so. Independent readers find every checksum right
// and what was filled in; a part that compressing does not make smaller (a
// picture) is stored as it is.
TEST_F(WordDocument, PartsTheFillingLeavesAreCopiedAsTheTemplateCompressedThem)
{
    Fixture f;
    f.body = p(QStringLiteral("Vārds: [V]"));
    f.headers = {p(QStringLiteral("Rīgas koledža"))};
    f.styles = QStringLiteral("<w:style w:type=\"paragraph\" w:styleId=\"Virsraksts\"><w:name w:val=\"heading 1\"/></w:style>");
    f.media = {{QStringLiteral("logo.png"), randomBytes(4096)}};
    f.write(path(QStringLiteral("plain.docx")));
    EXPECT_TRUE(compressedParts(path(QStringLiteral("plain.docx")), path(QStringLiteral("plain.docx")))
                    .contains(QStringLiteral("word/media/logo.png as in the template 0 not smaller")));
    ASSERT_EQ(kv::test::RunPython3(QStringLiteral("import sys, zipfile\n"
                                                  "with zipfile.ZipFile(sys.argv[1]) as src, zipfile.ZipFile(sys.argv[2], "
                                                  "'w', zipfile.ZIP_DEFLATED, compresslevel=0) as dst:\n"
                                                  "    for name in src.namelist():\n"
                                                  "        dst.writestr(name, src.read(name), zipfile.ZIP_STORED "
                                                  "if name == 'word/styles.xml' else None)\n"
                                                  "print('ok')"),
                                   {path(QStringLiteral("plain.docx")), path(QStringLiteral("in.docx"))}),
              QStringList{QStringLiteral("ok")});

    Document doc = Document::open(path(QStringLiteral("in.docx")));
    doc.paragraphs()[0].range().replaceAll(QStringLiteral("[V]"), QStringLiteral("Līga Ābele"));
    doc.save(path(QStringLiteral("out.docx")));

    EXPECT_EQ(compressedParts(path(QStringLiteral("in.docx")), path(QStringLiteral("out.docx"))),
              (QStringList{QStringLiteral("[Content_Types].xml as in the template 8 not smaller"),
                           QStringLiteral("word/header1.xml as in the template 8 not smaller"),
                           QStringLiteral("word/media/logo.png as in the template 8 not smaller"),
                           QStringLiteral("_rels/.rels as in the template 8 not smaller"),
                           QStringLiteral("word/_rels/document.xml.rels as in the template 8 not smaller"),
                           QStringLiteral("word/styles.xml as in the template 0 not smaller"),
                           QStringLiteral("word/document.xml compressed anew 8 smaller")}));
    EXPECT_EQ(kv::test::RunPython3(QStringLiteral("import sys, docx\n"
                                                  "d = docx.Document(sys.argv[1])\n"
                                                  "print(d.paragraphs[0].text)\n"
                                                  "print(d.sections[0].header.paragraphs[0].text)"),
                                   {path(QStringLiteral("out.docx"))}),
              (QStringList{QStringLiteral("Vārds: Līga Ābele"), QStringLiteral("Rīgas koledža")}));
}

// A document the disk cannot take (a file-size limit, a full disk) is
// refused with the system's words and leaves the earlier file of its name as
// it was, and nothing else, in the target folder or the private one; written
// by a clerk when the test runs as root. When it is the private temporary
// folder's disk that is full (the target's has room), that folder is named:
// it is the one to free.
TEST_F(WordDocument, ADocumentTheDiskCannotTakeLeavesTheEarlierFileAsItWas)
{
    Fixture f;
    f.body = p(QStringLiteral("Vārds: [V]"));
    f.media = {{QStringLiteral("foto.png"), randomBytes(64 * 1024)}};
    f.write(path(QStringLiteral("in.docx")));
    const bool root = ::getuid() == 0;
    constexpr uid_t kClerk = 61917; // no account's id: nothing of root's stays
    const uid_t who = root ? kClerk : ::getuid();
    // the clerk reads the template through the test's folder and has a temporary folder of its own
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path(QStringLiteral("in.docx"))).constData(), 0644), 0);
    const QString tmp = path(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(tmp));
    ASSERT_TRUE(kv::test::chownAll(tmp, who, who));
    const auto words = [](int code) { return QString::fromLocal8Bit(std::strerror(code)); };

    std::optional<kv::test::SmallDisk> disk;
    if (root)
        disk.emplace(path(QStringLiteral("pilns")), 64 * 1024, 0700, who, who);
    const QString full = path(QStringLiteral("pilns"));
    const QString out = path(QStringLiteral("izvade"));
    const auto target = [](const QString& folder) { return QDir(folder).filePath(QStringLiteral("Ligums.docx")); };
    const struct {
        const char* what;
        QString folder;
        bool limited;  // the file-size limit, else the full disk
        QString said;  // the refusal's text
        QString detail;
        QString tmp;   // the shared temporary folder the clerk's private one is made in
    } cases[] = {
        {"a file-size limit", out, true,
         QStringLiteral("Failu \"%1\" neizdevās ierakstīt (%2) !!!").arg(target(out), words(EFBIG)), {}, tmp},
        {"a full disk", full, false,
         QStringLiteral("Failu \"%1\" neizdevās ierakstīt (%2) !!!").arg(target(full), words(ENOSPC)), {}, tmp},
        {"a full private folder", out, false,
         QStringLiteral("Mapē \"%1/kolvara-%2\" neizdevās ierakstīt failu (%3) !!!")
             .arg(full, kv::test::loginName(who), words(ENOSPC)),
         {}, full},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.limited && !(disk && disk->isMounted())) {
            std::printf("[  NOTE    ] %s left out: a small disk needs root\n", c.what);
            continue;
        }
        ASSERT_TRUE(QDir().mkpath(c.folder));
        ASSERT_TRUE(kv::test::chownAll(c.folder, who, who));
        const QString file = target(c.folder);
        {
            QFile earlier(file);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("vecs");
        }
        ASSERT_TRUE(kv::test::chownAll(file, who, who));
        if (!c.limited) {
            ASSERT_TRUE(disk->fill(0));
        }

        int told[2];
        ASSERT_EQ(::pipe(told), 0);
        const int written = kv::test::forkAs(who, [&] {
            ::close(told[0]);
            ::setenv("TMPDIR", QFile::encodeName(c.tmp).constData(), 1);
            std::optional<kv::test::FileSizeLimit> limit;
            if (c.limited)
                limit.emplace(16 * 1024);
            QString said = QStringLiteral("written");
            try {
                Document doc = Document::open(path(QStringLiteral("in.docx")));
                doc.paragraphs()[0].range().replaceAll(QStringLiteral("[V]"), QStringLiteral("Līga Ābele"));
                doc.save(file);
            } catch (const WordError& e) {
                said = e.text() + u'|' + e.detail();
            }
            const QByteArray bytes = said.toUtf8();
            return ::write(told[1], bytes.constData(), size_t(bytes.size())) == bytes.size() ? 0 : 1;
        });
        ::close(told[1]);
        EXPECT_EQ(written, 0);
        QFile heard;
        ASSERT_TRUE(heard.open(told[0], QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
        const QString said = QString::fromUtf8(heard.readAll());

        EXPECT_EQ(said, c.said + u'|' + c.detail);
        QFile earlier(file);
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
        EXPECT_EQ(earlier.readAll(), QByteArray("vecs"));
        QStringList left = QDir(c.folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        left.removeAll(QStringLiteral(".kolvara-test-filler"));
        EXPECT_EQ(left, QStringList{QStringLiteral("Ligums.docx")});
        QStringList work;
        const QString own = QDir(c.tmp).filePath(QStringLiteral("kolvara-") + kv::test::loginName(who));
        for (QDirIterator it(own, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories); it.hasNext();)
            work << it.next();
        EXPECT_EQ(work, QStringList());
    }
}

// While packages are kept (a run of documents), a template is given again
// without unpacking it only while its file holds the same bytes: a document
// filled from it changes nothing of what the next one gets, and a template
// changed meanwhile, gone or no package at all is read as it is now.
TEST_F(WordDocument, AKeptTemplateIsGivenAgainOnlyWhileItsFileIsTheSame)
{
    const auto templateOf = [this](const QString& text) {
        Fixture f;
        f.body = p(text);
        f.write(path(QStringLiteral("veidne.docx")));
    };
    KeptPackages kept;
    templateOf(QStringLiteral("Vārds: [V]"));
    for (const char* name : {"Anna", "Juris"}) {
        Document doc = Document::open(path(QStringLiteral("veidne.docx")));
        EXPECT_EQ(texts(doc), QStringList{QStringLiteral("Vārds: [V]")});
        doc.paragraphs()[0].range().replaceAll(QStringLiteral("[V]"), QString::fromLatin1(name));
        doc.save(path(QString::fromLatin1(name) + QStringLiteral(".docx")));
    }
    EXPECT_EQ(texts(Document::open(path(QStringLiteral("Juris.docx")))), QStringList{QStringLiteral("Vārds: Juris")});

    templateOf(QStringLiteral("Vārds: [W]"));
    EXPECT_EQ(texts(Document::open(path(QStringLiteral("veidne.docx")))), QStringList{QStringLiteral("Vārds: [W]")});

    QFile::remove(path(QStringLiteral("veidne.docx")));
    EXPECT_THROW(Document::open(path(QStringLiteral("veidne.docx"))), WordError);
    {
        QFile notOne(path(QStringLiteral("veidne.docx")));
        ASSERT_TRUE(notOne.open(QIODevice::WriteOnly));
        notOne.write("Šis nav Word dokuments.\n");
    }
    try {
        Document::open(path(QStringLiteral("veidne.docx")));
        ADD_FAILURE() << "opened";
    } catch (const WordError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Fails \"%1\" nav Office Open XML dokuments !!!").arg(path(QStringLiteral("veidne.docx"))));
        EXPECT_EQ(e.detail(), QStringLiteral("Not a zip archive"));
    }
}

// The kept package is that of the file's very bytes: a template changed to
// other bytes of the same size, the time of its last change set back as it
// was, gives the next document its new text.
TEST_F(WordDocument, AKeptTemplateChangedToOtherBytesOfTheSameSizeAndTimeIsReadAnew)
{
    // its parts stored as they are, so that one letter changed keeps the size
    Fixture f;
    f.body = p(QStringLiteral("Vārds: [V]"));
    f.write(path(QStringLiteral("pamats.docx")));
    const auto bytesOf = [this](const QString& text) {
        const QString file = path(text + QStringLiteral(".docx"));
        EXPECT_EQ(kv::test::RunPython3(QStringLiteral("import sys, zipfile\n"
                                                      "with zipfile.ZipFile(sys.argv[1]) as src, "
                                                      "zipfile.ZipFile(sys.argv[2], 'w', zipfile.ZIP_STORED) as dst:\n"
                                                      "    for name in src.namelist():\n"
                                                      "        dst.writestr(zipfile.ZipInfo(name, (2024, 1, 1, 0, 0, 0)), "
                                                      "src.read(name).replace(b'[V]', sys.argv[3].encode()))\n"
                                                      "print('ok')"),
                                       {path(QStringLiteral("pamats.docx")), file, text}),
                  QStringList{QStringLiteral("ok")});
        QFile read(file);
        return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
    };
    const QByteArray first = bytesOf(QStringLiteral("[V]"));
    const QByteArray second = bytesOf(QStringLiteral("[W]"));
    ASSERT_EQ(first.size(), second.size());
    ASSERT_NE(first, second);
    const QString templ = path(QStringLiteral("veidne.docx"));
    const QByteArray name = QFile::encodeName(templ);
    {
        QFile file(templ);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(first), first.size());
    }
    struct stat before {};
    ASSERT_EQ(::stat(name.constData(), &before), 0);

    KeptPackages kept;
    Document anna = Document::open(templ);
    anna.paragraphs()[0].range().replaceAll(QStringLiteral("[V]"), QStringLiteral("Anna"));
    anna.save(path(QStringLiteral("Anna.docx")));
    {
        QFile file(templ); // the same file, its bytes written over
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(second), second.size());
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, name.constData(), times, 0), 0);
    struct stat after {};
    ASSERT_EQ(::stat(name.constData(), &after), 0);
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_ino, before.st_ino);
    ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    Document juris = Document::open(templ);
    juris.paragraphs()[0].range().replaceAll(QStringLiteral("[W]"), QStringLiteral("Juris"));
    juris.save(path(QStringLiteral("Juris.docx")));
    EXPECT_EQ(kv::test::RunPython3(QStringLiteral("import sys, docx\n"
                                                  "for f in sys.argv[1:]: print(docx.Document(f).paragraphs[0].text)"),
                                   {path(QStringLiteral("Anna.docx")), path(QStringLiteral("Juris.docx"))}),
              (QStringList{QStringLiteral("Vārds: Anna"), QStringLiteral("Vārds: Juris")}));
}
