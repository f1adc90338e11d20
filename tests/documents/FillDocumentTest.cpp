/*
 * Checks how FillTemplates fills markers, blocks, tables, headers and footers from record sets
 * held in memory. Most tests build a small template, pass it to the fixture's fill, which writes
 * it, fills it and opens the result, and compare paragraphs and table rows with the expected
 * texts; messages are read from the stored result. Tests that expect an error or join several
 * templates call FillTemplates themselves. The last ones look at where a document may be written
 * and how its path is chosen.
 */
#include "documents/WordEngine.h"

#include "EngineTestData.h"
#include "platform/word/Document.h"
#include "platform/word/DocxFixture.h"
#include "support/OtherUser.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kv::documents;
using namespace kv::test::docx;
using kv::word::Document;

namespace {

// The files live in a temporary folder that QTemporaryDir deletes together with the fixture, so
// tests can reuse the same file names.
class FillDocument : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Writes the template, fills it from the data sets, opens the result.
    Document fill(const Fixture& templ, const kv::db::RowSet& main, std::optional<kv::db::RowSet> second = {},
                  const QStringList& multiLine = {})
    {
        templ.write(path(QStringLiteral("veidne.docx")));
        // The pass takes the template, the main records, an optional second set and the names of
        // the fields that may hold several lines.
        result = FillTemplates({FillPass{path(QStringLiteral("veidne.docx")), main, second, multiLine}},
                               path(QStringLiteral("rezultats.docx")));
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has
        // to return a Document.
        EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
        EXPECT_EQ(result.file, path(QStringLiteral("rezultats.docx")));
        return Document::open(result.file);
    }

    // Takes the document by reference, so the caller keeps it alive while its paragraphs are read.
    // Paragraphs inside tables are not part of the list.
    static QStringList texts(const Document& doc)
    {
        QStringList out;
        for (const kv::word::Paragraph& p : doc.paragraphs())
            out << p.text();
        return out;
    }

    // The cell count is asked for each row, so rows of different width come back as they are.
    static QList<QStringList> rows(const kv::word::Table& table)
    {
        QList<QStringList> out;
        for (int r = 0; r < table.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < table.row(r).cellCount(); ++c)
                cells << table.row(r).cell(c).text();
            out << cells;
        }
        return out;
    }

    // Holds the outcome of the latest fill, so a test can look at messages after fill has handed
    // back the document.
    FillResult result;
    QTemporaryDir m_dir;
};

// Two records whose KP adds up to 6. NOS and KP do not occur in students(), so a marker for them
// can only be filled from this set.
kv::db::RowSet courses()
{
    return kv::test::rowSet({QStringLiteral("NOS"), QStringLiteral("KP")},
                            {{QStringLiteral("Matemātika"), 4}, {QStringLiteral("Fizika"), 2}});
}

} // namespace

TEST_F(FillDocument, FillsParagraphsHeadersAndFooters)
{
    Fixture f;
    // Outside a block the markers take the first record: Anna loses her blanks and 21.05 becomes
    // words. SUM<X> runs over the whole set, 1.5 + 2.0 = 3.5, skipping the text in the third row.
    // FLD divides it by 2 to 1.75, FFL keeps one decimal, 21.1, FST takes the first four
    // characters, Rīga, and ### gives the record number.
    f.body = p(QStringLiteral("Students: <VARDS>, summa SumLat(<SUMMA>,EUR)"))
        + p(QStringLiteral("Kopā SUM<X>, vidēji FLD(SUM<X>,2), FFL(<SUMMA>,1) un FST(<ADR>,4); nr. ###"))
        + p(QStringLiteral("Rīgā, DatLat(<DAT>); SumEng(<SUMMA>,USD); SumRus(2,EUR); SumSwe(1,SEK)"))
        + p(QStringLiteral("Ievade: <EVIL>"))
        + para(run(QStringLiteral("Vārds: <VA"), QStringLiteral("<w:b/>")) + run(QStringLiteral("RDS"), QStringLiteral("<w:i/>"))
               + run(QStringLiteral("> beigas")));
    f.headers = {p(QStringLiteral("Galvene: <VARDS> ###"))};
    f.footers = {p(QStringLiteral("Kājene: SUM<X>"))};
    const Document doc = fill(f, kv::test::students());

    // The fourth text shows that a value is put in as it is: markers and function calls that come
    // from the data are not filled in again.
    EXPECT_EQ(texts(doc), QStringList({
                              QStringLiteral("Students: Anna, summa  Divdesmit viens EUR  pieci  centi"),
                              QStringLiteral("Kopā 3.5, vidēji 1.75, 21.1 un Rīga; nr. 1"),
                              QStringLiteral("Rīgā, 2023. gada 15. jūnijā;  Twenty one USD  five  cents;  Два EUR  00 "
                                             "центов;  Ett SEK  00 ören"),
                              QStringLiteral("Ievade: <VARDS> FLD(1,0) SUM<X> ### SumLat(1,EUR)"),
                              QStringLiteral("Vārds: Anna beigas"),
                          }));
    EXPECT_EQ(doc.sections()[0].headers[0].text(), QStringLiteral("Galvene: Anna 1"));
    EXPECT_EQ(doc.sections()[0].footers[0].text(), QStringLiteral("Kājene: 3.5"));
    // The text in column X is left out of the sum silently; it leads to no message.
    EXPECT_TRUE(result.messages.isEmpty()) << result.messages.join(QLatin1Char('|')).toStdString();

    // the marker split over runs took the first run's formatting
    pugi::xml_document xml;
    ASSERT_TRUE(loadPart(result.file, QStringLiteral("word/document.xml"), xml));
    // The body ends with its section properties, so the paragraph before them is the last one of
    // the template, the one whose marker is split over three runs.
    pugi::xml_node last = xml.document_element().child("w:body").last_child().previous_sibling();
    pugi::xml_node firstRun = last.child("w:r");
    EXPECT_TRUE(firstRun.child("w:rPr").child("w:b"));
    // The value went into the bold first run. The italic run held nothing but the rest of the
    // marker, so no italic formatting is left, as the next check shows.
    EXPECT_EQ(QString::fromUtf8(firstRun.child("w:t").text().get()), QStringLiteral("Vārds: Anna"));
    EXPECT_EQ(last.select_nodes("w:r/w:rPr/w:i").size(), 0u);
    // "> beigas" became " beigas": Word and LibreOffice keep its blank only when marked
    EXPECT_EQ(blanksLostInOffice(result.file), QStringList());
    EXPECT_EQ(blanksLostInOffice(result.file, QStringLiteral("word/header1.xml")), QStringList());

    // the template itself is untouched
    const Document templ = Document::open(path(QStringLiteral("veidne.docx")));
    EXPECT_EQ(templ.paragraphs()[0].text(), QStringLiteral("Students: <VARDS>, summa SumLat(<SUMMA>,EUR)"));
}

TEST_F(FillDocument, RepeatsParagraphBlocksOverEveryRecord)
{
    const kv::db::RowSet all = kv::test::students();
    struct {
        int records;
        const char* text;
    } cases[] = {
        {0, "Vārdi:  beigas"},
        {1, "Vārdi: Anna/1,  beigas"},
        {3, "Vārdi: Anna/1, \nJānis/2, \nPēteris/3,  beigas"},
    };
    for (const auto& c : cases) {
        kv::db::RowSet main = all;
        // Cuts the set to its first 0, 1 or 3 records, so the same template is seen with an empty,
        // a single and a repeated block.
        main.rows = all.rows.mid(0, c.records);
        Fixture f;
        // The block repeats once per record with a line break between them, and ### counts along.
        // With no records the block disappears and both blanks around it stay, hence the two
        // blanks in the first case.
        f.body = p(QStringLiteral("Vārdi: [<VARDS>/###, ] beigas")) + p(QStringLiteral("Pēc: <VARDS>"));
        const Document doc = fill(f, main);
        // A block moves the record set forward, so a marker after it shows the last record:
        // Pēteris after three. With no records the marker becomes empty.
        const QString after = c.records ? QString::fromUtf8(c.records == 1 ? "Pēc: Anna" : "Pēc: Pēteris")
                                        : QStringLiteral("Pēc: ");
        EXPECT_EQ(texts(doc), QStringList({QString::fromUtf8(c.text), after})) << c.records;
    }
}

TEST_F(FillDocument, BlockOverSeveralParagraphs)
{
    Fixture f;
    // The block starts in one paragraph and ends in the next. FLA adds its arguments, so 1 and
    // KURSS 1 give 2. The second record starts after a line break in the paragraph where the first
    // one ended, which gives "b 2\nJānis", and the text after the bracket follows the last record.
    f.body = p(QStringLiteral("Saraksts: [<VARDS>")) + p(QStringLiteral("<Y> FLA(1,<KURSS>)]. Beigas")) + p(QStringLiteral("Aiz"));
    kv::db::RowSet main = kv::test::students();
    // Leaves Anna and Jānis, enough to show one joint between two records.
    main.rows.removeLast();
    const Document doc = fill(f, main);
    EXPECT_EQ(texts(doc), QStringList({QStringLiteral("Saraksts: Anna"), QStringLiteral("b 2\nJānis"),
                                       QStringLiteral("c 2. Beigas"), QStringLiteral("Aiz")}));
}

TEST_F(FillDocument, RefusesAnUnclosedBlockWithoutDeletingText)
{
    Fixture f;
    // Neither the bracket inside the table nor the one in the paragraph after it closes the block,
    // since a block cannot reach across a table.
    f.body = p(QStringLiteral("Sākums [<VARDS>")) + p(QStringLiteral("vidus <Y>")) + textTable({{QStringLiteral("]")}})
        + p(QStringLiteral("beigas]"));
    const Document doc = fill(f, kv::test::students());
    // The opening paragraph keeps its bracket and marker as written, the one after it is filled
    // like ordinary text, and one message tells of the open block.
    EXPECT_EQ(texts(doc), QStringList({QStringLiteral("Sākums [<VARDS>"), QStringLiteral("vidus b"), QStringLiteral("beigas]")}));
    ASSERT_EQ(result.messages.size(), 1);
    EXPECT_TRUE(result.messages[0].contains(QStringLiteral("nav noslēgts")));
}

TEST_F(FillDocument, DetailAndGroupRows)
{
    Fixture f;
    // GROUP<KURSS> names the field to watch and is cut from the row; what follows it is the text
    // of the group row. The row from "[" to "]" is the one repeated for each record.
    f.body = textTable({{QStringLiteral("Nr."), QStringLiteral("Vārds")},
                        {QStringLiteral("GROUP<KURSS><KURSS>. kurss"), QString()},
                        {QStringLiteral("[###"), QStringLiteral("<VARDS> SUM<X>]")},
                        {QStringLiteral("Kopā"), QStringLiteral("SUM<X> / ###")}});
    const Document doc = fill(f, kv::test::students());
    // KURSS runs 1, 1, 2, so a group row stands before the first and the third record. The
    // numbering goes on through the groups, and SUM<X> is 3.5 everywhere because it covers the
    // whole set, not one group. The closing row is filled after the last record, so its ### is 3.
    EXPECT_EQ(rows(doc.tables()[0]), QList<QStringList>({
                                         {QStringLiteral("Nr."), QStringLiteral("Vārds")},
                                         {QStringLiteral("1. kurss"), QString()},
                                         {QStringLiteral("1"), QStringLiteral("Anna 3.5")},
                                         {QStringLiteral("2"), QStringLiteral("Jānis 3.5")},
                                         {QStringLiteral("2. kurss"), QString()},
                                         {QStringLiteral("3"), QStringLiteral("Pēteris 3.5")},
                                         {QStringLiteral("Kopā"), QStringLiteral("3.5 / 3")},
                                     }));
    EXPECT_TRUE(result.messages.isEmpty());
}

TEST_F(FillDocument, GroupRowsAcrossTablesAndAnEmptyFirstValue)
{
    kv::db::RowSet main = kv::test::students();
    main.rows[0][7] = QVariant(); // first record without a course: no group row before it
    // KURSS now runs empty, 1, 1: the group row comes at the change before Jānis, and Pēteris
    // stays in the same group.
    main.rows[2][7] = 1;
    Fixture f;
    const QString grouped = textTable({{QStringLiteral("GROUP<KURSS>K<KURSS>")}, {QStringLiteral("[<VARDS>]")}});
    // The same table twice, kept apart by an empty paragraph, so the group value left by the first
    // meets the start of the second.
    f.body = grouped + p(QString()) + grouped;
    kv::db::RowSet second = kv::test::rowSet({QStringLiteral("VARDS"), QStringLiteral("KURSS")},
                                             {{QStringLiteral("Ilze"), 1}, {QStringLiteral("Oskars"), 3}});
    const Document doc = fill(f, main, second);
    EXPECT_EQ(rows(doc.tables()[0]), QList<QStringList>({{QStringLiteral("Anna")},
                                                         {QStringLiteral("K1")},
                                                         {QStringLiteral("Jānis")},
                                                         {QStringLiteral("Pēteris")}}));
    // the second table lists the second data set; its first value equals the
    // last one of the table before, so no group row opens it
    EXPECT_EQ(rows(doc.tables()[1]),
              QList<QStringList>({{QStringLiteral("Ilze")}, {QStringLiteral("K3")}, {QStringLiteral("Oskars")}}));
}

TEST_F(FillDocument, SecondAndThirdDetailTablesListTheSecondDataSet)
{
    Fixture f;
    // The second table mixes both sets. While it steps through the courses, <VARDS> stays on the
    // last student reached by the first table, which is why Pēteris stands in both rows.
    f.body = textTable({{QStringLiteral("[<VARDS>]")}}) + textTable({{QStringLiteral("[###. <NOS>"), QStringLiteral("<KP> <VARDS>]")}})
        + textTable({{QStringLiteral("[<NOS>]")}}) + textTable({{QStringLiteral("[nepilna"), QStringLiteral("rinda")}});
    f.headers = {p(QStringLiteral("<NOS> <VARDS> ###"))};
    const Document doc = fill(f, kv::test::students(), courses());
    const QList<kv::word::Table> tables = doc.tables();
    // ASSERT, because the lines below index the list up to 3.
    ASSERT_EQ(tables.size(), 4);
    EXPECT_EQ(rows(tables[0]), QList<QStringList>({{QStringLiteral("Anna")}, {QStringLiteral("Jānis")}, {QStringLiteral("Pēteris")}}));
    EXPECT_EQ(rows(tables[1]), QList<QStringList>({{QStringLiteral("1. Matemātika"), QStringLiteral("4 Pēteris")},
                                                   {QStringLiteral("2. Fizika"), QStringLiteral("2 Pēteris")}}));
    EXPECT_EQ(rows(tables[2]), QList<QStringList>({{QStringLiteral("Matemātika")}, {QStringLiteral("Fizika")}}));
    // a row whose last cell holds no "]" stays as written
    EXPECT_EQ(rows(tables[3]), QList<QStringList>({{QStringLiteral("[nepilna"), QStringLiteral("rinda")}}));
    // after two detail tables the header prefers the second data set, on its last record
    EXPECT_EQ(doc.sections()[0].headers[0].text(), QStringLiteral("Fizika Pēteris 2"));
}

TEST_F(FillDocument, DetailRowsWithoutASecondDataSetGo)
{
    Fixture f;
    // The second table would list a second set, but none is given: its group and detail rows are
    // taken out, while the plain rows above and below stay.
    f.body = textTable({{QStringLiteral("[<VARDS>]")}}) + textTable({{QStringLiteral("Virsraksts")},
                                                                     {QStringLiteral("GROUP<NOS>")},
                                                                     {QStringLiteral("[<NOS>]")},
                                                                     {QStringLiteral("Beigas")}});
    const Document doc = fill(f, kv::test::students());
    EXPECT_EQ(rows(doc.tables()[1]), QList<QStringList>({{QStringLiteral("Virsraksts")}, {QStringLiteral("Beigas")}}));
}

TEST_F(FillDocument, AGroupFieldTheDataSetLacksEndsTheGrouping)
{
    Fixture f;
    // NAV is no field of the set, so the group row stays in the document as written, and the
    // detail row below is still repeated for the three records.
    f.body = textTable({{QStringLiteral("GROUP<NAV>")}, {QStringLiteral("[<VARDS>]")}});
    const Document doc = fill(f, kv::test::students());
    EXPECT_EQ(rows(doc.tables()[0]), QList<QStringList>({{QStringLiteral("GROUP<NAV>")},
                                                         {QStringLiteral("Anna")},
                                                         {QStringLiteral("Jānis")},
                                                         {QStringLiteral("Pēteris")}}));
}

TEST_F(FillDocument, LongValuesGoInWhole)
{
    // 450 letters and a comma: long enough to show that nothing is cut off, with the comma there
    // to test values next to a function call.
    kv::db::RowSet main = kv::test::rowSet({QStringLiteral("T")}, {{QString(450, QLatin1Char('a')) + QStringLiteral(",b")}});
    Fixture f;
    f.body = p(QStringLiteral("<T>|<T>")) + p(QStringLiteral("FST(<T>,3) <T>"));
    const Document doc = fill(f, main);
    const QString value = QString(450, QLatin1Char('a')) + QStringLiteral(",b");
    // The comma stays in the first paragraph, which has no function, but becomes a semicolon in
    // the one with FST, where commas separate arguments. FST itself takes the first three letters.
    EXPECT_EQ(texts(doc), QStringList({value + QLatin1Char('|') + value,
                                       QStringLiteral("aaa ") + QString(450, QLatin1Char('a')) + QStringLiteral(";b")}));
}

// A control character pasted into a name (a vertical tab, a tab, a line
// feed between two names) becomes a blank in the document, not nothing and
// no tab or new line: the words stay apart on one line. Only a field named
// as holding several lines keeps its line breaks (its tabs are blanks too);
// the template's own tab stays.
TEST_F(FillDocument, AControlCharacterInAValueBecomesABlank)
{
    // A \x escape takes in as many hex digits as follow it. The words after these escapes begin
    // with O and I, which are not hex digits, so the control characters end where they should.
    kv::db::RowSet main = kv::test::rowSet(
        {QStringLiteral("V"), QStringLiteral("M")},
        {{QStringLiteral("Kļava\x0bOzola\x01Ieva\tAnna\nMarija\r\nLīze"), QStringLiteral("Pirmā\trinda\r\notrā\rtrešā")}});
    Fixture f;
    // FST(<V>,7) gives "Kļava O": the vertical tab has become one blank and counts as one of the
    // seven characters. The w:tab element belongs to the template, not to a value.
    f.body = p(QStringLiteral("Vārds: <V>;")) + p(QStringLiteral("FST(<V>,7)|"))
        + para(run(QStringLiteral("<V>")) + QStringLiteral("<w:r><w:tab/></w:r>") + run(QStringLiteral("<M>")))
        + p(QStringLiteral("[<V>; ]")) + textTable({{QStringLiteral("[<V>"), QStringLiteral("<M>]")}});
    // The field is named in lower case although the column is M, so the match does not depend on
    // case.
    const Document doc = fill(f, main, std::nullopt, {QStringLiteral("m")});
    const QString name = QStringLiteral("Kļava Ozola Ieva Anna Marija Līze");
    // The pair \r\n makes one line break and a lone \r makes one as well, so the value has three
    // lines.
    const QString lines = QStringLiteral("Pirmā rinda\notrā\ntrešā");
    EXPECT_EQ(texts(doc), QStringList({"Vārds: " + name + ';', QStringLiteral("Kļava O|"), name + '\t' + lines,
                                       name + QStringLiteral("; ")}));
    EXPECT_EQ(rows(doc.tables()[0]), QList<QStringList>({{name, lines}}));
}

TEST_F(FillDocument, AMissingFieldIsReportedOnce)
{
    Fixture f;
    f.body = textTable({{QStringLiteral("[<NAV>]")}});
    const Document doc = fill(f, kv::test::students());
    // The detail row is still repeated for the three records, with empty cells, but the message
    // about the missing field comes once and not three times.
    EXPECT_EQ(rows(doc.tables()[0]), QList<QStringList>({{QString()}, {QString()}, {QString()}}));
    EXPECT_EQ(result.messages,
              QStringList({QStringLiteral("Kļūda!!!!\n Mēģinot iegūt datus no lauka : NAV\nLauks \"NAV\" nav atrasts")}));
}

TEST_F(FillDocument, LeavesParagraphsWithPicturesAlone)
{
    Fixture f;
    // The paragraph holds a marker, a block and a drawing. The drawing decides: neither marker nor
    // brackets are touched.
    f.body = para(run(QStringLiteral("<VARDS> [x]")) + QStringLiteral("<w:r><w:drawing><wp:inline/></w:drawing></w:r>"));
    const Document doc = fill(f, kv::test::students());
    EXPECT_EQ(texts(doc), QStringList({QStringLiteral("<VARDS> [x]")}));
}

TEST_F(FillDocument, TemplatesOneAfterAnother)
{
    Fixture first;
    first.body = p(QStringLiteral("Pirmā: <EVIL>")) + textTable({{QStringLiteral("[<VARDS>]")}});
    first.write(path(QStringLiteral("a.docx")));
    Fixture second;
    second.body = p(QStringLiteral("Otrā: <NOS> <VARDS> SUM<KP>")) + textTable({{QStringLiteral("[<NOS>]")}});
    second.write(path(QStringLiteral("b.docx")));

    const kv::db::RowSet third = kv::test::rowSet({QStringLiteral("VARDS")}, {{QStringLiteral("Zane")}});
    // The two passes have their own main and second sets; courses() is second in the first pass
    // and main in the second.
    result = FillTemplates({FillPass{path(QStringLiteral("a.docx")), kv::test::students(), courses()},
                            FillPass{path(QStringLiteral("b.docx")), courses(), third}},
                           path(QStringLiteral("abi.docx")));
    ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    const Document doc = Document::open(result.file);
    // NOS comes from the main set of the second pass, VARDS from its second set because the
    // courses have no such field, and SUM<KP> is 4 + 2 = 6. An empty paragraph ends the joined
    // document.
    EXPECT_EQ(texts(doc), QStringList({QStringLiteral("Pirmā: <VARDS> FLD(1,0) SUM<X> ### SumLat(1,EUR)"),
                                       QStringLiteral("Otrā: Matemātika Zane 6"), QString()}));
    ASSERT_EQ(doc.tables().size(), 2);
    EXPECT_EQ(rows(doc.tables()[0]).size(), 3);
    // The counting of detail tables starts anew with each template, so the first table of the
    // second one lists its main set.
    EXPECT_EQ(rows(doc.tables()[1]), QList<QStringList>({{QStringLiteral("Matemātika")}, {QStringLiteral("Fizika")}}));
}

TEST_F(FillDocument, WritesNothingWhenTheFillCannotGoOn)
{
    Fixture f;
    // FLA needs numbers and gets the name Anna. Unlike a missing field, which only leads to a
    // message, this ends the fill with an error.
    f.body = p(QStringLiteral("[FLA(<VARDS>,1)]"));
    f.write(path(QStringLiteral("veidne.docx")));
    result = FillTemplates({FillPass{path(QStringLiteral("veidne.docx")), kv::test::students(), {}}},
                           path(QStringLiteral("rezultats.docx")));
    EXPECT_TRUE(result.file.isEmpty());
    EXPECT_TRUE(result.error.contains(QStringLiteral("\"Anna\" nav derīgs skaitlis")));
    // After an error there is no half-filled file at the target path.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("rezultats.docx"))));

    // an old .doc template is named with the way out
    QFile old(path(QStringLiteral("DiplomaPielLV.doc")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("\xD0\xCF\x11\xE0");
    old.close();
    result = FillTemplates({FillPass{path(QStringLiteral("DiplomaPielLV.doc")), kv::test::students(), {}}}, {});
    EXPECT_TRUE(result.file.isEmpty());
    // The error has to mention .docx, the format the template should be saved in.
    EXPECT_TRUE(result.error.contains(QStringLiteral(".docx")));
}

// A document that cannot be written says whether every other document bound
// for the same folder would fail alike (the folder takes no file: a run
// over a whole college stops there) or only this one (its own name is taken
// by a folder: the run goes on).
TEST_F(FillDocument, SaysWhenItsFolderTakesNoFileAtAll)
{
    Fixture f;
    f.body = p(QStringLiteral("<VARDS>"));
    f.write(path(QStringLiteral("veidne.docx")));
    // Template and data stay the same in the cases below, so the target path alone decides the
    // outcome.
    const auto fillInto = [&](const QString& target) {
        return FillTemplates({FillPass{path(QStringLiteral("veidne.docx")), kv::test::students(), {}}}, target);
    };
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement. The file then stands where the second case needs a folder.
    QFile(path(QStringLiteral("fails"))).open(QIODevice::WriteOnly);
    // mkpath makes a folder whose name looks like a document, so the name is taken but the folder
    // around it can still take other files.
    QDir().mkpath(path(QStringLiteral("mape/aiznemts.docx")));
    const struct {
        const char* what;
        QString target;
        bool everyFails;
    } cases[] = {
        {"its own name taken by a folder", path(QStringLiteral("mape/aiznemts.docx")), false},
        {"a file where the folder should be", path(QStringLiteral("fails/dokuments.docx")), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FillResult r = fillInto(c.target);
        EXPECT_TRUE(r.file.isEmpty());
        EXPECT_FALSE(r.error.isEmpty());
        EXPECT_EQ(r.everyFails, c.everyFails);
    }

    // a folder its user may not write into, as a clerk meets it (root
    // writes anywhere: the fill runs as an ordinary user)
    const QString locked = path(QStringLiteral("slegta"));
    QDir().mkpath(locked);
    // 0555 lets users list and enter the folder but not create files in it.
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
    const QString target = QDir(locked).filePath(QStringLiteral("dokuments.docx"));
    // The numbers start at 10, which keeps them apart from a plain 0 or 1 coming back from the
    // child process.
    enum Outcome { EveryFails = 10, OnlyThisFails, Written };
    const auto outcome = [&] {
        const FillResult r = fillInto(target);
        // A file name in the result means success; only without one does everyFails say which kind
        // of failure it was.
        return !r.file.isEmpty() ? Written : r.everyFails ? EveryFails : OnlyThisFails;
    };
    // An ordinary user meets the locked folder directly, so the check can run in this process and
    // the test ends here. The rest is for root.
    if (::getuid() != 0) {
        EXPECT_EQ(outcome(), EveryFails);
        return;
    }
    // the clerk reaches the template through the test's folder
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
    // Reading is enough for the template, as the fill does not write to it.
    ASSERT_EQ(::chmod(QFile::encodeName(path(QStringLiteral("veidne.docx"))).constData(), 0644), 0);
    // the clerk's private temporary folder goes with the test's folder
    const QByteArray tmp = QFile::encodeName(path(QStringLiteral("tmp")));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("tmp"))));
    // Open to everybody for writing, with the sticky bit, like a usual temporary folder, so the
    // other user can create files there.
    ASSERT_EQ(::chmod(tmp.constData(), 01777), 0);
    constexpr uid_t kClerk = 61917; // no account's id: nothing of root's stays
    // The lambda runs in a child process under the other user id. TMPDIR is set there, so the
    // environment of the test process stays unchanged.
    EXPECT_EQ(kv::test::forkAs(kClerk, [&] {
                  ::setenv("TMPDIR", tmp.constData(), 1);
                  return outcome();
              }),
              EveryFails);
    // Checked back in the parent process: the failed attempt left nothing under the target name.
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(FillDocument, NeverWritesOverTheTemplate)
{
    Fixture f;
    f.body = p(QStringLiteral("<VARDS>"));
    f.write(path(QStringLiteral("Ligums.docx")));
    // Template and wanted target are the same path, so another name starting with Ligums_ is
    // chosen and the template is kept.
    const QString again = *FilledDocumentPath(path(QStringLiteral("Ligums.docx")), path(QStringLiteral("Ligums.docx")));
    EXPECT_NE(again, path(QStringLiteral("Ligums.docx")));
    EXPECT_TRUE(QFileInfo(again).fileName().startsWith(QStringLiteral("Ligums_")));
    // A target ending in .doc becomes .docx, and the bare name below gets .docx added; both stay
    // in the folder asked for.
    EXPECT_EQ(*FilledDocumentPath(path(QStringLiteral("Ligums.docx")), path(QStringLiteral("x.doc"))), path(QStringLiteral("x.docx")));
    EXPECT_EQ(*FilledDocumentPath(path(QStringLiteral("Ligums.docx")), path(QStringLiteral("x"))), path(QStringLiteral("x.docx")));
}
