/*
 * Checks the printed study cards, the grade book and the individual study plan against student
 * records, orders and grades set up through the fixture. Most cases set the student and semester
 * keys on a form, call layout() and compare the texts of named fields in the resulting document.
 * The cases about several students, missing data and the side file go through the Print functions
 * or Preview() instead, because those fill the fixture's previews and prompts. The semester key
 * has to be in place before a layout, either on the form or through the semester picker.
 */
#include "PrintoutFixture.h"

#include "affairs/printouts/StudentPrintouts.h"
#include "affairs/printouts/TPrAtzGramTab.h"
#include "affairs/printouts/TPrStudijuKarte.h"
#include "affairs/printouts/TPrStudijuKarteVLB.h"
#include "platform/codepage/Cp1257.h"
#include "platform/settings/Settings.h"

#include <QDir>
#include <QFile>

using namespace kv::affairs;
using namespace kv::affairs::test;

namespace {

class StudyCard : public PrintoutTest {
protected:
    // Gives only the columns that differ from the fixture's default student; the personal code,
    // application number, district and programme expected later come from those defaults. The
    // address has blanks around it to show the trimming, and the exam results are repeated four
    // times so that they can't fit on one line.
    int fullStudent()
    {
        return student("Līga", "Ābele",
                       {{"IEPR_IZGLIT", 0}, {"IEPR_GADS", 2019}, {"IEPR_VALSTS", "Latvija"}, {"PILSETA", "Ogre"},
                        {"ADRESE", "  Brīvības iela 5  "}, {"ZIP_NR", "LV-5001"},
                        {"IEPR_EKS_REZULT", QString("Latviešu valoda B līmenis, matemātika C līmenis, angļu valoda "
                                                    "A līmenis, vēsture B līmenis; ").repeated(4)},
                        {"EKS_LATVVAL", "8"}, {"EKS_SVESVAL", "7"}, {"STUDIJU_FINANSEJUMS", 1},
                        {"IMATRIK_DAT", QDate(2021, 8, 31)}, {"LIGUMA_NR", "L-12"},
                        {"LIGUMA_DAT_NO", QDate(2021, 8, 20)}, {"DIPL_NOS", "Datorsistēmu tehniķis"},
                        {"DIPL_NR", "D 0012"}, {"EKSMATRIK_NR", "E-3"}, {"EKSMATRIK_DAT", QDate(2024, 1, 31)}});
    }
    // Calls layout() directly, so nothing is added to the previews. A failed layout is recorded by
    // EXPECT_TRUE without stopping the test, and the caller still gets the document to look at.
    Document card(int studentIsn)
    {
        TPrStudijuKarte form;
        form.IsStudents = studentIsn;
        auto r = form.layout();
        EXPECT_TRUE(r.ok());
        return r.document;
    }
};

} // namespace

// Every suspension order that must not count is dated after R-7, the one expected. If the check
// for signature, deletion, removed line or student were dropped, a later number would appear on
// the card, while R-1 shows that the newer of two valid orders wins.
TEST_F(StudyCard, PrintsTheRecordWithTheNewestLiveSignedOrders)
{
    const int s = fullStudent();
    const int other = student("Otrs", "Students");
    const int leave = orderKind("AKADEMATVALIN_UZ");
    const int back = orderKind("AKADEMATVALIN_NO");
    order(leave, s, "R-1", QDate(2022, 10, 1));
    order(leave, s, "R-7", QDate(2023, 2, 1));
    order(leave, s, "R-9", QDate(2023, 5, 1), false);       // not signed
    order(leave, s, "R-10", QDate(2023, 5, 2), true, 1);    // order deleted
    order(leave, s, "R-11", QDate(2023, 6, 1), true, 0, 1); // the student's line taken off the order
    order(leave, other, "R-12", QDate(2023, 7, 1));         // another student
    // Belongs to the other kind and is also later than R-7, so it may fill only the Atsaksan
    // fields; mixing up the kinds would put R-8 in PartrauksNr.
    order(back, s, "R-8", QDate(2023, 9, 1));

    const Document doc = card(s);
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(one(doc, "shORGNOS"), "Rīgas Biznesa koledža");
    EXPECT_EQ(one(doc, "PartrauksNr"), "R-7");
    EXPECT_EQ(one(doc, "PartrauksDat"), "01.02.2023");
    EXPECT_EQ(one(doc, "AtsaksanNr"), "R-8");
    EXPECT_EQ(one(doc, "AtsaksanDat"), "01.09.2023");
    EXPECT_EQ(one(doc, "ParcelNr"), ""); // no programme change
    EXPECT_EQ(one(doc, "ParcelDat"), "");

    // Expected text by field name. Codes come out as words (IEPR_IZGLIT 0 as general secondary
    // education, STUDIJU_FINANSEJUMS 1 as paid), dates as dd.MM.yyyy, and the trimmed address is
    // joined to the postcode with one blank.
    const struct {
        const char* name;
        const char* text;
    } values[] = {
        {"PERS_KODS", "010203-12345"}, {"VARDS", "Līga"}, {"UZVARDS", "Ābele"}, {"STUDAPL_NR", "A-77"},
        {"IEPR_IZGLIT", "Vispārējā vidējā izglītība"}, {"IEPR_GADS", "2019"}, {"IEPR_VALSTS", "Latvija"},
        {"RAJONS", "Ogres novads"}, {"PILSETA", "Ogre"}, {"ADRESE", "Brīvības iela 5 LV-5001"},
        {"EKS_LATVVAL", "8"}, {"EKS_SVESVAL", "7"}, {"STUDIJU_PROGR", "Datorsistēmas"}, {"KODS", "41481"},
        {"KLASIFNOS", "Datorsistēmu tehniķis"}, {"STUD_ILGUMS", "2.5"}, {"STUDIJU_VEIDS", "Nepilna laika"},
        {"STUDIJU_FINANSEJUMS", "Par maksu"}, {"IMATRIK_NR", "I-5"}, {"IMATRIK_DAT", "31.08.2021"},
        {"LIGUMA_NR", "L-12"}, {"LIGUMA_DAT_NO", "20.08.2021"}, {"DIPL_NOS", "Datorsistēmu tehniķis"},
        {"DIPL_NR", "D 0012"}, {"EKSMATRIK_NR", "E-3"}, {"EKSMATRIK_DAT", "31.01.2024"},
        {"shDatums", "2024.gada 15.martā"},
    };
    for (const auto& v : values)
        EXPECT_EQ(one(doc, v.name), QString::fromUtf8(v.text)) << v.name;

    // the exam results stretch over several lines and push the next section down
    const auto& page = doc.pages.first();
    const auto* results = page.findNamed("IEPR_EKS_REZULT");
    ASSERT_NE(results, nullptr);
    EXPECT_GT(results->lines.size(), 1);
    const auto* nextCaption = page.find("Studējošais imatrikulēts uz vidējās izglītības atestāta atzīmju pamata :");
    ASSERT_NE(nextCaption, nullptr);
    // Vertical positions grow down the page, so the next caption must start no higher than where
    // the wrapped text ends; with a fixed position the two would overlap.
    EXPECT_GE(nextCaption->rect.top(), results->rect.bottom());
    for (const char* caption : {"Studiju karte", "Personas kods", "Studiju pārtraukšanas rīkojuma Nr :",
                                "Pārcelšana citā stud. programmā rīkojuma Nr :", "Eksmatrikulācijas rīkojuma numurs :"})
        EXPECT_NE(page.find(QString::fromUtf8(caption)), nullptr) << caption;
}

TEST_F(StudyCard, StudentWithoutDistrictOrProgrammeStillGetsTheCard)
{
    // Covers two forms of a missing reference: a null district and a programme key of 0. Neither
    // may drop the student from the card; the fields that depend on them are just printed empty.
    const int s = student("Zane", "Kļava", {{"ISRAJONS", QVariant()}, {"ISSTUDPROGR", 0}, {"ADRESE", "Rīga"}});
    const Document doc = card(s);
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(one(doc, "UZVARDS"), "Kļava");
    EXPECT_EQ(one(doc, "RAJONS"), "");
    EXPECT_EQ(one(doc, "STUDIJU_PROGR"), "");
    EXPECT_EQ(one(doc, "ADRESE"), "Rīga "); // trimmed address, a blank, the empty postcode

    // A key with no student behind it ends in a message and no preview. The card laid out above
    // doesn't disturb the check, since layout() alone adds no preview.
    PrintStudyCards({999999});
    EXPECT_TRUE(previews.isEmpty());
    EXPECT_EQ(prompts.lastMessage(), "Students nav atrasts, studiju karti drukāt nevar !!!");
}

TEST_F(StudyCard, CardBySemesterCountsPassedCreditsAndTakesTheCourseYearFromTheProgramme)
{
    const int s = student("Līga", "Ābele");
    // After the semester come the mark, the kind of test, the credit points and the ECTS points.
    // Marks 3 and 4 stand on either side of the pass limit for an exam: the first earns 0 of its 2
    // credits, the second earns its credits.
    grade(s, course("K-01", "Matemātika"), sem1, 3, 0, 2, 3);  // failed: no credits
    grade(s, course("K-02", "Fizika"), sem1, 4, 0, 3.4, 4.5);  // passed: 3 rounded credits
    grade(s, course("K-03", "Sports"), sem1, 1, 3, 1, 1.5);    // passed pass/fail credit counts
    grade(s, course("K-04", "Prakse"), sem1, 0, 1, 2, 3);      // not graded yet
    grade(s, course("K-05", "Ķīmija"), sem3, 9, 0, 2, 3);      // another semester
    const int noTeacher = course("K-06", "Ētika");
    // Inserted directly so that the row has no teacher. The course must still be listed and its
    // credit counted, which is why five courses but only four teacher names are expected below.
    insertInto("O_ATZIMES", {{"ISSTUDENTS", s}, {"ISSTUDKURSS", noTeacher}, {"ISSEMESTRIS", sem1}, {"ATZIME", 5},
                         {"VEIDS", 0}, {"KREDITPUNKTI", 1}, {"ECTS_PUNKTI", 1.5}, {"MAC_GADS", "2022/2023"}});

    TPrStudijuKarteVLB form;
    form.IsStudents = s;
    form.IsSemestris = QString::number(sem1);
    const auto r = form.layout();
    ASSERT_TRUE(r.ok());
    const Document& doc = r.document;
    EXPECT_EQ(one(doc, "shHeader"), "Studiju karte");
    EXPECT_EQ(one(doc, "StudVardsUzvards"), "Līga Ābele");
    EXPECT_EQ(one(doc, "StudijuVeidsVardiem"), "Nepilna laika");
    EXPECT_EQ(one(doc, "Kurss"), "1"); // semester 1 is in the first year's list; the student's KURSS is 2
    EXPECT_EQ(one(doc, "GRUPA"), "DS-21");
    EXPECT_EQ(one(doc, "MAC_GADS"), "2022/2023");
    EXPECT_EQ(one(doc, "STUDPROGR"), "Datorsistēmas");
    EXPECT_EQ(one(doc, "SEMESTRIS"), "1");
    EXPECT_EQ(namedTexts(doc, "Nr"), (QStringList{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(namedTexts(doc, "Prieksmets"),
              (QStringList{"K-01 Matemātika", "K-02 Fizika", "K-03 Sports", "K-04 Prakse", "K-06 Ētika"}));
    // Credit points are rounded for each row, 3.4 to 3, while ECTS points keep their fraction, as
    // 4.5 does. Rows that are failed or not yet graded give 0 in both columns.
    EXPECT_EQ(namedTexts(doc, "Kreditp"), (QStringList{"0", "3", "1", "0", "1"}));
    EXPECT_EQ(namedTexts(doc, "ECTS"), (QStringList{"0", "4.5", "1.5", "0", "1.5"}));
    EXPECT_EQ(namedTexts(doc, "Vertejums"),
              (QStringList{"3 (trīs)", "4 (gandrīz viduvēji)", "Ieskaitīts", "0", "5 (viduvēji)"}));
    // The kind stored with the grade chooses this text: 0 is an exam, 3 a pass/fail test and 1 a
    // test with a mark.
    EXPECT_EQ(namedTexts(doc, "KontrVeids"),
              (QStringList{"Eksāmens", "Eksāmens", "Ieskaite", "Iesk.ar atz.", "Eksāmens"}));
    EXPECT_EQ(namedTexts(doc, "PasnVardsUzvards"),
              (QStringList{"lektors P. Ozols", "lektors P. Ozols", "lektors P. Ozols", "lektors P. Ozols"}));
    // Adds up the printed column, 0 + 3 + 1 + 0 + 1; the ECTS total is likewise 0 + 4.5 + 1.5 + 0
    // + 1.5. The grade from the other semester is in neither.
    EXPECT_EQ(one(doc, "SumKreditp"), "5");
    EXPECT_EQ(one(doc, "SumECTS"), "7.5");
    EXPECT_NE(doc.pages.first().find("Metodiķe:"), nullptr);

    // a credit-transfer semester
    grade(s, course("K-07", "Angļu valoda"), transfer, 8, 4, 2, 3);
    // The same form is laid out again with another key, so layout() has to read the semester anew
    // each time and keep nothing from the first run.
    form.IsSemestris = QString::number(transfer);
    EXPECT_EQ(one(form.layout().document, "SEMESTRIS"), "Pārskaitīšana");

    // no semester chosen: nothing to print, and the user is told whose card it was
    form.IsSemestris = "0";
    // Preview() is used here because the outcome under test is its NoData result together with the
    // message; no empty document may reach the previews.
    EXPECT_EQ(form.Preview(), PreviewResult::NoData);
    EXPECT_EQ(prompts.lastMessage(), "Studentam Līga Ābele izvēlētajā semestrī nav vērtējumu !!!");
    EXPECT_TRUE(previews.isEmpty());
}

TEST_F(StudyCard, GradeBookAndIndividualPlanLeaveAnOwnerOnlySideFile)
{
    const int s = student("Līga", "Ābele");
    grade(s, course("K-01", "Tīkli | serveri"), sem1, 8, 0, 2, 3, QDate(2023, 1, 12));
    grade(s, course("K-02", "Prakse"), sem1, 0, 1, 1.5, 2, QDate(2023, 1, 19));

    // One form object serves both kinds in turn, so anything left over from the first layout would
    // show up in the second.
    TPrAtzGramTab form;
    form.IsStudents = s;
    form.IsSemestris = QString::number(sem1);
    const struct {
        int veids;
        const char* header;
        const char* signerTitle;
        const char* signer;
    } kinds[] = {{1, "Semestra vērtējums studiju kursos", "Direktors", "Jānis Bērziņš"},
                 {2, "Individuālais studiju plāns", "Metodiķe", "Anna Kalniņa"}};
    // Only the heading, the document title and the signer depend on Veids. Marks, credits and
    // totals must be the same in both rounds.
    for (const auto& k : kinds) {
        form.Veids = k.veids;
        const auto r = form.layout();
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(one(r.document, "shHeader"), QString::fromUtf8(k.header));
        // the preview's caption and the suggested file name follow the kind too
        EXPECT_EQ(r.document.title, QString::fromUtf8(k.header));
        EXPECT_EQ(one(r.document, "shDirektotaAmats"), QString::fromUtf8(k.signerTitle));
        EXPECT_EQ(one(r.document, "shDirFIO"), QString::fromUtf8(k.signer));
        EXPECT_EQ(one(r.document, "shORGNOS"), "Rīgas Biznesa koledža");
        EXPECT_EQ(one(r.document, "Kurss"), "2"); // the grade book prints the student's KURSS
        // An ungraded test with a mark is printed here as not passed, whereas the card by semester
        // prints 0 for it.
        EXPECT_EQ(namedTexts(r.document, "Vertejums"), (QStringList{"8 (ļoti labi)", "neieskaitīts"}));
        EXPECT_EQ(namedTexts(r.document, "Kreditp"), (QStringList{"2", "1.5"})); // counted whatever the grade
        // 2 + 1.5, without the rounding that the card by semester applies; the ECTS total is 3 +
        // 2.
        EXPECT_EQ(one(r.document, "SumKreditp"), "3.5");
        EXPECT_EQ(one(r.document, "SumECTS"), "5");
        EXPECT_EQ(one(r.document, "StudentsParaksts"), "Līga Ābele");
        // One line for each grade. If layout() added to the earlier lines, the second round would
        // find four.
        EXPECT_EQ(form.sideLines().size(), 2); // a second layout starts the lines afresh
    }
}

TEST_F(StudyCard, SideFileHoldsTheLastPreviewOnlyEscapedAndPrivate)
{
    const int s = student("Līga", "Ābele");
    grade(s, course("K-01", "Tīkli | serveri"), sem1, 8, 0, 2, 3, QDate(2023, 1, 12));
    const int second = student("Jānis", "Zariņš", {{"PERS_KODS", "311299-11111"}});
    grade(second, course("K-03", "Fizika"), sem1, 7, 0, 2.5, 3, QDate(2023, 1, 25));
    // The picker stands in for the user's choice of semester and stays in force for the following
    // print calls until it is replaced further down.
    SetSemesterPicker([this](QWidget*) { return QString::number(sem1); });

    PrintGradeBooks({s, second}, 2);
    ASSERT_EQ(previews.size(), 2);
    EXPECT_EQ(one(previews[0], "StudVardsUzvards"), "Līga Ābele");
    EXPECT_EQ(one(previews[1], "StudVardsUzvards"), "Jānis Zariņš");

    const QString path = QDir(kv::settings::dataFolder()).filePath("IndividStudPlans.csv");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Two students were printed, yet only the second one's row is there: each preview replaces the
    // file's contents. Fields are separated by a bar, the line ends in CR LF and the bytes are in
    // code page 1257.
    EXPECT_EQ(kv::cp1257::decode(f.readAll()),
              "Zariņš|Jānis|311299-11111|K-03 Fizika|2.5|3|Eksāmens|7|25.01.2023|lektors P. Ozols\r\n");
    EXPECT_EQ(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

    // The grade book, kind 1, writes to the same file as the individual plan, so this print
    // replaces the row of the student before.
    PrintGradeBooks({s}, 1);
    // The handle from the first read is still open, and a QFile must be closed before it can be
    // opened again. Reopening by name reads whatever file stands there after the second print.
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The bar inside the course name is written with a backslash before it, so it can't be taken
    // for a separator; the doubled backslash is only C++ spelling.
    EXPECT_EQ(kv::cp1257::decode(f.readAll()),
              "Ābele|Līga|010203-12345|K-01 Tīkli \\| serveri|2|3|Eksāmens|8|12.01.2023|lektors P. Ozols\r\n");
    f.close();

    // no grades in the semester: said so, and no earlier student's rows are left behind
    SetSemesterPicker([](QWidget*) { return QStringLiteral("0"); });
    PrintGradeBooks({s}, 1);
    EXPECT_EQ(prompts.lastMessage(), "Studentam Līga Ābele izvēlētajā semestrī nav vērtējumu !!!");
    // Two previews from the first call and one from the second; the call without grades adds none.
    EXPECT_EQ(previews.size(), 3);
    // The file must still exist and open, but with no content, so the personal code from the
    // previous print is gone from it.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().isEmpty());
}
