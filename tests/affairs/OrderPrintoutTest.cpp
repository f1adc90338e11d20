/*
 * Checks both printed forms of an order: the page model laid out by TPrRikojumi and the Word file
 * that MakeOrderDocument fills from a template. Each test stores an order with its students,
 * renders it, and compares the texts of named items or paragraphs with what was stored. The data
 * is chosen so that sorting, deleted lines and values changed after the order was made show in the
 * result.
 */
#include "OrdersFixture.h"
#include "core/FileViewing.h"

#include "affairs/OrderDocument.h"
#include "affairs/TPrRikojumi.h"
#include "documents/WordEngine.h"
#include "platform/word/Document.h"
#include "platform/word/DocxFixture.h"
#include "support/ReportTexts.h"

#include <QDir>
#include <algorithm>

using namespace kv::affairs;
using namespace kv::affairs::test;
using kv::report::Document;
using kv::test::namedTexts;

namespace {

class OrderPrintout : public OrdersTest {
protected:
    // Lays the order out from the database on each call, so a test can change the data and render
    // the same object again. The check is an EXPECT because a gtest ASSERT cannot be used in a
    // function that returns a value.
    Document render(TPrRikojumi& p)
    {
        const kv::report::LayoutResult r = p.layout();
        EXPECT_TRUE(r.ok());
        return r.document;
    }
};

TEST_F(OrderPrintout, PageModelOfAnOrder)
{
    exec("UPDATE N_ISI SET PAVELETOPOFFSET = 96");
    const int teacher = insertInto("N_PASNIEDZEJS", {{"VARDS", "Inese"}, {"UZVARDS", "Priede"}, {"TELEFONS", "67000000"}});
    const int user = addUser("LIETVEDE", "16_TTTT");
    // The name and telephone of the person who prepared the order are expected from the teacher
    // linked to this user, not from the user or the linked student.
    exec("UPDATE N_USER SET ISPASNIEDZEJS = :T, ISSTUDENTS = 1 WHERE ISN = :U", {{"T", teacher}, {"U", user}});
    const int k = kind({"MAINA_KURSS"}, "Rīkojums par pārcelšanu nākošajā kursā");
    const int zarina = student("Anna", "Zariņa", {{"PERS_KODS", "010101-11111"}, {"ISSTUDPROGR", progB}});
    const int cakste = student("Juris", "Čakste", {{"PERS_KODS", "020202-22222"}});
    const int abele = student("Ilze", "Ābele");
    // Zariņa is passed before Čakste, so the printed order, Čakste first, can only come from
    // sorting. The signing date of 9 January 1900 lies one day below the limit tested further
    // down.
    const int hd = order(k, {zarina, cakste},
                         {{"FORMULEJUMS", "Pārcelt uz 2. kursu"}, {"PAMATOJUMS", "Sesijas rezultāti"},
                          {"ISUSER_NEW", user}, {"DATUMS_PARAKSTS", QDate(1900, 1, 9)}},
                         "R-15", QDate(2019, 9, 5));
    // the line keeps the course and group of when it was added
    exec("UPDATE O_PAVELE_DT SET KURSS = 1, GRUPA = 'GR-1' WHERE ISSTUDENTS = :S", {{"S", zarina}});
    exec("UPDATE O_PAVELE_DT SET KURSS = 1, GRUPA = 'DS-1' WHERE ISSTUDENTS = :S", {{"S", cakste}});
    // DZESTS 1 marks the line as deleted; Ābele would sort first, so she would be easy to see if
    // she were printed.
    insertInto("O_PAVELE_DT", {{"ISPAVELE_HD", hd}, {"ISSTUDENTS", abele}, {"DZESTS", 1}});

    TPrRikojumi p;
    p.IsPavele = hd;
    Document doc = render(p);
    EXPECT_EQ(namedTexts(doc, "Virsraksts"), QStringList{"Rīkojuma projekts"}); // 09.01.1900 is still a draft
    EXPECT_EQ(namedTexts(doc, "DATUMS"), QStringList{"2019.gada 05.septembrī"});
    EXPECT_EQ(namedTexts(doc, "NUMURS"), QStringList{"Nr.R-15"});
    EXPECT_EQ(namedTexts(doc, "PAVELES_VEIDS"), QStringList{"Rīkojums par pārcelšanu nākošajā kursā"});
    EXPECT_EQ(namedTexts(doc, "FORMULEJUMS"), QStringList{"Pārcelt uz 2. kursu"});
    // Latvian order, deleted line left out, the present programme with the line's course and group
    EXPECT_EQ(namedTexts(doc, "ShFIO"), (QStringList{"Juris Čakste", "Anna Zariņa"}));
    EXPECT_EQ(namedTexts(doc, "Nr"), (QStringList{"1", "2"}));
    // The short programme name comes from the student's present record, while the year and group
    // come from the order line: "GR" with "1-GR-1" for Zariņa.
    EXPECT_EQ(namedTexts(doc, "ShProgrKurssGrupa"), (QStringList{"DS 1-DS-1", "GR 1-GR-1"}));
    EXPECT_EQ(namedTexts(doc, "PERS_KODS"), (QStringList{"020202-22222", "010101-11111"}));
    EXPECT_EQ(namedTexts(doc, "PAMATOJUMS"), QStringList{"Sesijas rezultāti"});
    EXPECT_EQ(namedTexts(doc, "DIREKTAMATS"), QStringList{"Direktors"});
    EXPECT_EQ(namedTexts(doc, "DIREKT_FIO"), QStringList{"Jānis Bērziņš"});
    EXPECT_EQ(namedTexts(doc, "shSagatavoja"), QStringList{"Inese Priede"});
    EXPECT_EQ(namedTexts(doc, "shTelefons"), QStringList{"67000000"});
    // the settings' top offset (96 screen pixels = 1 inch) moves the heading down
    const double top = doc.pages.first().findNamed("Virsraksts")->rect.top();

    // the numbering starts again with each rendering; signing changes the heading
    exec("UPDATE O_PAVELE_HD SET DATUMS_PARAKSTS = '1900-01-10' WHERE ISN = :I", {{"I", hd}});
    // Without these settings the offset falls to nothing and the director's title to its default
    // text, "Direktore :".
    exec("UPDATE N_ISI SET PAVELETOPOFFSET = NULL, DIREKTAMATS = NULL");
    doc = render(p);
    EXPECT_EQ(namedTexts(doc, "Nr"), (QStringList{"1", "2"}));
    EXPECT_EQ(namedTexts(doc, "Virsraksts"), QStringList{"Rīkojums"});
    EXPECT_EQ(namedTexts(doc, "DIREKTAMATS"), QStringList{"Direktore :"});
    // Positions are in millimetres: 96 pixels at 96 to the inch are 25.4 mm, and the heading must
    // have moved up by just that.
    EXPECT_NEAR(top - doc.pages.first().findNamed("Virsraksts")->rect.top(), 25.4, 0.01);
}

// The header texts must not depend on there being a student line to print.
TEST_F(OrderPrintout, AnOrderWithoutStudentsStillPrintsItsHeader)
{
    const int k = kind({}, "Rīkojums par stipendijas piešķiršanu");
    const int hd = order(k, {}, {{"FORMULEJUMS", "Piešķirt stipendiju"}, {"PAMATOJUMS", "Iesniegums"}}, "S-3",
                         QDate(2026, 12, 1));
    TPrRikojumi p;
    p.IsPavele = hd;
    const Document doc = render(p);
    EXPECT_EQ(namedTexts(doc, "DATUMS"), QStringList{"2026.gada 01.decembrī"});
    EXPECT_EQ(namedTexts(doc, "NUMURS"), QStringList{"Nr.S-3"});
    EXPECT_EQ(namedTexts(doc, "PAVELES_VEIDS"), QStringList{"Rīkojums par stipendijas piešķiršanu"});
    EXPECT_EQ(namedTexts(doc, "FORMULEJUMS"), QStringList{"Piešķirt stipendiju"});
    EXPECT_EQ(namedTexts(doc, "PAMATOJUMS"), QStringList{"Iesniegums"});
    // Joining accepts both no items at all and items with empty text, as either leaves nothing on
    // the page.
    EXPECT_EQ(namedTexts(doc, "Nr").join(QString()), QString()); // no numbered rows
    EXPECT_EQ(namedTexts(doc, "ShFIO").join(QString()), QString());
    // No preparing user is passed for this order, and the item then holds a single blank, not an
    // empty text.
    EXPECT_EQ(namedTexts(doc, "shSagatavoja"), QStringList{" "});
}

// The wording and the grounds are texts of several lines and print so; a
// tab in them, and any control character in a student's name, is a blank.
TEST_F(OrderPrintout, TheWordingAndGroundsKeepTheirLinesANameIsOneLine)
{
    const int k = kind({}, "Rīkojums par stipendijas piešķiršanu");
    // The line feed and the vertical tab stand for control characters typed or pasted into a name;
    // each must come out as one blank.
    const int anna = student("Anna\nMarija", "Kļava\vOzola");
    // The two texts use different line ends, "\r\n" and "\n", and both must split into two lines
    // with no stray character left over.
    const int hd = order(k, {anna}, {{"FORMULEJUMS", "Piešķirt stipendiju:\r\n1.\tAnnai"},
                                     {"PAMATOJUMS", "Iesniegums\nProtokols Nr. 3"}});
    TPrRikojumi p;
    p.IsPavele = hd;
    const Document doc = render(p);
    const auto lines = [&doc](const char* name) {
        // A missing item gives the word "nav", so the comparison fails with a readable message
        // instead of following a null pointer.
        const kv::report::TextItem* item = doc.pages.value(0).findNamed(QString::fromLatin1(name));
        return item ? item->lines : QStringList{"nav"};
    };
    EXPECT_EQ(lines("FORMULEJUMS"), (QStringList{"Piešķirt stipendiju:", "1. Annai"}));
    EXPECT_EQ(lines("PAMATOJUMS"), (QStringList{"Iesniegums", "Protokols Nr. 3"}));
    EXPECT_EQ(lines("ShFIO"), QStringList{"Anna Marija Kļava Ozola"});
}

TEST_F(OrderPrintout, WordOrderIsFilledFromTheThirteenFields)
{
    QStringList opened;
    // Replaces the viewer so that no desktop program starts and the path is recorded. The lambda
    // refers to the local list, so it is taken out again at the end of the test.
    kv::core::SetFileViewer([&opened](const QString& f) {
        opened << f;
        return true;
    });
    const int k = kind({"IMATRIKULACIJA"}, "Rīkojums par imatrikulāciju");
    const int a = student("Anna", "Zariņa", {{"PERS_KODS", "010101-11111"}, {"KURSS", 1}, {"GRUPA", "DS-1"}});
    const int b = student("Juris", "Čakste", {{"PERS_KODS", "020202-22222"}, {"KURSS", 1}, {"GRUPA", "DS-1"}});
    const int gone = student("Ilze", "Ābele");
    const int hd = order(k, {a, b}, {{"FORMULEJUMS", "Ieskaitīt"}, {"PAMATOJUMS", "Protokols"}}, "I-7",
                         QDate(2026, 9, 1));
    insertInto("O_PAVELE_DT", {{"ISPAVELE_HD", hd}, {"ISSTUDENTS", gone}, {"DZESTS", 1}});

    kv::test::docx::Fixture f;
    // The part in square brackets is repeated for each student of the order and the brackets
    // themselves are not printed; the fields outside it are filled once.
    f.body = kv::test::docx::p("<PAVELES_VEIDS> Nr. <NUMURS>") + kv::test::docx::p("<FORMULEJUMS>")
        + kv::test::docx::p("[<UZVARDS> <VARDS> <PERS_KODS> <INOS> <KURSS>-<GRUPA>; ]")
        + kv::test::docx::p("<PAMATOJUMS>");
    const QString templ = tempPath("Pavele.docx");
    f.write(templ);

    const QString file = MakeOrderDocument(templ, hd);
    ASSERT_FALSE(file.isEmpty()) << prompts.lastMessage().toStdString();
    EXPECT_EQ(opened, QStringList{file});
    // The result must be a separate file, so that the template can be used for the next order.
    EXPECT_NE(QFileInfo(file).absoluteFilePath(), QFileInfo(templ).absoluteFilePath());
    // where it is, whether or not the desktop finds a program for it
    EXPECT_EQ(prompts.lastMessage(), "Dokuments saglabāts failā :\n" + QFileInfo(file).absoluteFilePath());
    QStringList paragraphs;
    const kv::word::Document written = kv::word::Document::open(file); // the paragraphs live in it
    for (const kv::word::Paragraph& para : written.paragraphs())
        paragraphs << para.text();
    EXPECT_EQ(paragraphs.value(0), "Rīkojums par imatrikulāciju Nr. I-7");
    EXPECT_EQ(paragraphs.value(1), "Ieskaitīt");
    // The repeats are sorted by surname and parted by a line break, with none after the last; the
    // deleted line of Ābele does not appear.
    EXPECT_EQ(paragraphs.value(2).toStdString(), "Čakste Juris 020202-22222 DS 1-DS-1; \nZariņa Anna 010101-11111 DS 1-DS-1; ");
    EXPECT_EQ(paragraphs.value(3), "Protokols");
    kv::core::SetFileViewer({});
}

} // namespace
