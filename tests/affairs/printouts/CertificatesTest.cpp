/*
 * Checks the certificates printed for a student by comparing named texts of the laid out document
 * with literal expected ones. SetUp stores one student with nine grades that differ in result,
 * semester and teacher, and the forms are told apart by which of these they keep, how they group
 * them and whose points they print. Most tests go through layout(), which hands the student's key
 * to a form; the others run a preview or the print functions and look at the previews and messages
 * the base fixture collects. A change to the grades in SetUp therefore shifts the expected lists
 * of several tests.
 */
#include "PrintoutFixture.h"

#include "affairs/printouts/Certificates.h"
#include "affairs/printouts/StudentPrintouts.h"
#include "platform/codepage/Cp1257.h"
#include "platform/settings/Settings.h"

#include <QDir>
#include <QFile>

using namespace kv::affairs;
using namespace kv::affairs::test;

namespace {

class Certificate : public PrintoutTest {
protected:
    void SetUp() override
    {
        PrintoutTest::SetUp();
        // The Latvian text starts the studies on the day after IMATRIK_DAT: 31.08.2019 gives "no
        // 01.09.2019". The Italian one starts on the day after IMATRIK_PAV_DAT: 25.08.2019 gives
        // "dal 26.08.2019".
        s = student("Līga", "Ābele", {{"IMATRIK_DAT", QDate(2019, 8, 31)}, {"IMATRIK_PAV_DAT", QDate(2019, 8, 25)},
                                      {"STUDIJU_FORMA", 0}, {"DZIM_DAT", QDate(2001, 5, 5)}});
        // The course's own points (9 credits unless given, 13.5 ECTS) differ from those in the
        // grade rows, so a test can tell which of the two a form prints.
        const auto c = [this](const char* code, const char* name, const char* italian, double credits = 9) {
            return course(code, QString::fromUtf8(name),
                          {{"GNOS_IT", QString::fromUtf8(italian)}, {"KREDITPUNKTI", credits}, {"ECTS_PUNKTI", 13.5},
                           {"STUNDAS", 32}});
        };
        // After the semester come the mark, the kind of test, the grade row's credits and ECTS
        // points, and the date. K-05 reads: mark 8, exam, 4 credits, 6 ECTS.
        grade(s, c("K-01", "Matemātika", "Matematica"), sem1, 3, 0, 2, 3, QDate(2023, 1, 10));     // failed exam
        grade(s, c("K-02", "Fizika", "Fisica"), sem1, 3, 1, 2, 3, QDate(2023, 1, 11));             // failed graded pass
        grade(s, c("K-03", "Angļu valoda", "Inglese"), sem1, 1, 4, 2, 3, QDate(2023, 1, 12));      // recognised
        grade(s, c("K-04", "Sports", "Sport"), sem1, 1, 3, 1, 1.5, QDate(2023, 1, 13));            // passed pass/fail
        // Entered fifth but dated first in its semester, so it shows the order of printing: the
        // expected lists put it ahead of Matemātika of 10 January.
        grade(s, c("K-05", "Programmēšana", "Programmazione", 5), sem1, 8, 0, 4, 6, QDate(2023, 1, 9));
        grade(s, c("K-06", "Tīkli", "Reti"), sem2, 7, 0, 2, 3, QDate(2023, 6, 1), 0);             // no teacher
        grade(s, c("K-07", "Ētika", "Etica"), transfer, 9, 0, 1, 1.5, QDate(2022, 9, 1));         // credit transfer
        grade(s, c("K-08", "Vēsture", "Storia"), 0, 6, 0, 2, 3, QDate(2023, 1, 14));              // no semester
        grade(s, c("K-09", "Filozofija", "Filosofia"), 0, 6, 0, 2, 3, QDate(2023, 1, 15));        // no semester row either
    }
    // Works for a form that has IsStudents and layout(). The check is an EXPECT because a fatal
    // ASSERT cannot be used in a function that returns a value, so after a failure the test goes
    // on with the document it got.
    template <class Form> Document layout(Form& form)
    {
        form.IsStudents = s;
        const auto r = form.layout();
        EXPECT_TRUE(r.ok());
        return r.document;
    }
    int s = 0;
};

const QString kSem1 = QStringLiteral("2022/2023. mācību(akadēmiskais) gads, 1. semestris (01.09.2022-31.01.2023)");
const QString kSem2 = QStringLiteral("2022/2023. mācību(akadēmiskais) gads, 2. semestris (01.02.2023-30.06.2023)");
const QString kTransfer = QStringLiteral("Pārskaitīšana no citas mācību iestādes");

} // namespace

TEST_F(Certificate, CompletedPartKeepsPassedGradesOrAllBySemester)
{
    TPrIzzinaApgProgr form;
    Document doc = layout(form);
    EXPECT_EQ(one(doc, "ORGNOS"), "Rīgas Biznesa koledža");
    EXPECT_EQ(one(doc, "shDatums"), "2024.gada 15.martā");
    EXPECT_EQ(one(doc, "shTeksts"),
              "Līga Ābele, personas kods 010203-12345, no 01.09.2019 (25.08.2019 imatrikulācijas rīkojums nr.I-5) "
              "studēja Rīgas Biznesa koledža Nepilna laika Klātienes studiju programmā Datorsistēmas (41481) "
              "Studiju ilgums - 2.5 gadi un saņēma sekojošus vērtējumus :");
    // passed only: the failed exam and graded pass and the recognised course stay out, the pass/fail credit stays
    EXPECT_EQ(namedTexts(doc, "Semestris"), (QStringList{kSem1, kSem2, kTransfer}));
    // Nine grades less the three named above and the two without a semester (K-08, K-09) leave
    // four.
    EXPECT_EQ(namedTexts(doc, "STUDKURSS"), (QStringList{"Programmēšana", "Sports", "Tīkli", "Ētika"}));
    EXPECT_EQ(namedTexts(doc, "Vertejums"), (QStringList{"8 (ļoti labi)", "Ieskaitīts", "7 (labi)", "9 (teicami)"}));
    EXPECT_EQ(namedTexts(doc, "KREDITPUNKTI"), (QStringList{"4", "1", "2", "1"})); // the grade row's points
    // Three names for four courses: Tīkli has no teacher and adds no text, so positions in this
    // list do not match those in STUDKURSS.
    EXPECT_EQ(namedTexts(doc, "ShPasniedzejs"),
              (QStringList{"Pēteris Ozols, lektors", "Pēteris Ozols, lektors", "Pēteris Ozols, lektors"}));
    EXPECT_EQ(one(doc, "shDirektors"), "Direktors");
    EXPECT_EQ(one(doc, "shDirFIO"), "Jānis Bērziņš");
    EXPECT_NE(doc.pages.first().find("Kredīt. punkti"), nullptr);

    // With 2 the failed and recognised courses are printed as well. The two grades without a
    // semester still stay out: 9 - 2 = 7.
    form.Veids = 2;
    doc = layout(form);
    EXPECT_EQ(namedTexts(doc, "STUDKURSS"), (QStringList{"Programmēšana", "Matemātika", "Fizika", "Angļu valoda", "Sports",
                                                   "Tīkli", "Ētika"}));
    // Skips Programmēšana and takes the next three. A recognised course prints a word, not its
    // stored mark of 1.
    EXPECT_EQ(namedTexts(doc, "Vertejums").mid(1, 3), (QStringList{"3 (trīs)", "3 (trīs)", "Atzīts"}));
}

TEST_F(Certificate, StudyProgressGroupsBySemesterNumberWithTheCoursesPoints)
{
    TPrZinasParStudGaitu form;
    const Document doc = layout(form);
    EXPECT_TRUE(one(doc, "shTeksts").contains(") studē Rīgas Biznesa koledža "));
    EXPECT_TRUE(one(doc, "shTeksts").endsWith("(41481) Studiju ilgums - 2.5 gadi."));
    // the transfer semester (number 0) comes first
    EXPECT_EQ(namedTexts(doc, "Semestris"), (QStringList{kTransfer, kSem1, kSem2}));
    EXPECT_EQ(namedTexts(doc, "STUDKURSS"), (QStringList{"Ētika", "Programmēšana", "Sports", "Tīkli"}));
    // Programmēšana shows 5 here and 4 on the completed part certificate, where the grade row's
    // points are used.
    EXPECT_EQ(namedTexts(doc, "KREDITPUNKTI"), (QStringList{"9", "5", "9", "9"})); // the course's points
    EXPECT_EQ(one(doc, "shDirektors"), "Metodiķe");
    EXPECT_EQ(one(doc, "shDirFIO"), "Anna Kalniņa");
    EXPECT_NE(doc.pages.first().find("Pārbaudījuma datums"), nullptr);
}

TEST_F(Certificate, AcademicBySemesterSumsPassedCreditsPerSemesterAndLeavesASideFile)
{
    TPrAkademIzzinaVLB form;
    // Preview is run here instead of layout(), so the key has to be set by hand, and the document
    // is the one the fixture caught.
    form.IsStudents = s;
    ASSERT_EQ(form.Preview(), PreviewResult::Closed);
    ASSERT_EQ(previews.size(), 1);
    const Document& doc = previews.first();
    EXPECT_EQ(doc.pages.first().orientation, QPageLayout::Landscape);
    EXPECT_TRUE(one(doc, "shTeksts").contains("(25.08.2019 ieskaitīšanas rīkojums nr.I-5) studēja "));
    EXPECT_TRUE(one(doc, "shTeksts").endsWith("(41481) un saņēma sekojošus vērtējumus :"));
    EXPECT_EQ(namedTexts(doc, "Semestris"), (QStringList{kSem1, kSem2})); // no credit transfer
    EXPECT_EQ(namedTexts(doc, "STUDKURSS"), (QStringList{"Programmēšana", "Sports", "Tīkli"}));
    EXPECT_EQ(namedTexts(doc, "ShAtzime"), (QStringList{"Eksāmens 8 (ļoti labi)", "Ieskaite Ieskaitīts", "Eksāmens 7 (labi)"}));
    EXPECT_EQ(namedTexts(doc, "ShKreditpunkti"), (QStringList{"4", "1", "2"}));
    // First semester: 4 + 1 = 5 credits and 6 + 1.5 = 7.5 ECTS. The failed and recognised courses,
    // 2 credits each, are not in the sum.
    EXPECT_EQ(namedTexts(doc, "SemKreditp"), (QStringList{"5", "2"})); // starts again after each semester
    EXPECT_EQ(namedTexts(doc, "SemECTS"), (QStringList{"7.5", "3"}));
    EXPECT_NE(doc.pages.first().find("Summa semestrī    "), nullptr);

    QFile f(QDir(kv::settings::dataFolder()).filePath("AkademiskaIzzinaVLB.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is written in code page 1257; read as UTF-8, the Latvian letters would not match.
    const QStringList lines = kv::cp1257::decode(f.readAll()).split("\r\n");
    ASSERT_EQ(lines.size(), 4); // three rows and the empty text after the last line end
    EXPECT_EQ(lines[1], "Ābele|Līga|010203-12345|Sports|Pēteris Ozols, lektors|1|1.5|Ieskaite Ieskaitīts|13.01.2023");
    // A missing teacher leaves an empty field between two bars, so the later columns keep their
    // places.
    EXPECT_EQ(lines[2], "Ābele|Līga|010203-12345|Tīkli||2|3|Eksāmens 7 (labi)|01.06.2023");
    // The file holds names and personal codes, so neither the group nor others may read it. The
    // mask leaves just those two bits, and both must be off.
    EXPECT_EQ(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
}

TEST_F(Certificate, ItalianCertificatePrintsEveryPassedCourseNumbered)
{
    TPrAkademIzzinaPLOVU form;
    Document doc = layout(form);
    EXPECT_EQ(one(doc, "shTeksts"),
              "Līga Ābele (codice personale: 010203-12345), nata il 05.05.2001 nel periodo di studi dal 26.08.2019 "
              "al 15.03.2024 ha superato gli esami e i test nelle seguenti materie del programma di Sistemi informatici :");
    // any semester key above 0 will do; the grades without a semester are left out
    EXPECT_EQ(namedTexts(doc, "STUDKURSS"), (QStringList{"Programmazione", "Sport", "Reti", "Etica"}));
    // The numbers run on through the semesters and do not start again.
    EXPECT_EQ(namedTexts(doc, "Nr"), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(namedTexts(doc, "ShAtzime"), (QStringList{" 8(molto bene)", " Approvato", " 7(bene)", " 9(ottimo)"}));
    // These are the grade rows' ECTS points, not the course's 13.5, while the hours below come
    // from the course.
    EXPECT_EQ(namedTexts(doc, "ShECTS"), (QStringList{"6", "1.5", "3", "1.5"}));
    EXPECT_EQ(namedTexts(doc, "STUNDAS").first(), "32");
    EXPECT_EQ(one(doc, "Datums"), "Riga, il 15.03.2024");
    EXPECT_EQ(one(doc, "shDirFIO"), "Jānis Bērziņš");

    // Without this date the period ended on the day of printing, 15.03.2024. Once set, it is the
    // end itself, with no day added as at the start.
    exec("UPDATE N_STUDENTS SET EKSMATRIK_DAT = '2023-06-30' WHERE ISN = :S", {{"S", s}});
    doc = layout(form);
    EXPECT_TRUE(one(doc, "shTeksts").contains(" dal 26.08.2019 al 30.06.2023 ha superato"));
}

TEST_F(Certificate, StudentWithoutProgrammeGetsOneAndWithoutGradesIsToldSo)
{
    exec("UPDATE N_STUDENTS SET ISSTUDPROGR = 0, ISRAJONS = NULL WHERE ISN = :S", {{"S", s}});
    TPrIzzinaApgProgr form;
    const Document doc = layout(form);
    // The passed courses do not depend on the student's programme, so the same four are printed.
    EXPECT_EQ(namedTexts(doc, "STUDKURSS").size(), 4);
    // Name, code and length are empty but the fixed words around them stay, hence the double
    // spaces and the empty brackets.
    EXPECT_TRUE(one(doc, "shTeksts").contains(" studiju programmā  () Studiju ilgums -  gadi"));

    const int nothing = student("Jānis", "Zariņš");
    // Plain function pointers are enough: the lambda captures nothing, so it converts to one, and
    // it supplies the extra argument that PrintCompletedPartCertificates takes.
    const struct {
        void (*print)(const QList<int>&, QWidget*);
        const char* message;
    } cases[] = {
        {[](const QList<int>& k, QWidget* p) { PrintCompletedPartCertificates(k, 2, p); }, "Nav datu izziņas veidošanai !!!"},
        {&PrintStudyProgress, "Nav datu atskaitei !!!"},
        {&PrintAcademicCertificatesVLB, "Nav datu izziņas veidošanai !!!"},
        {&PrintAcademicCertificatesPLOVU, "Nav datu izziņas veidošanai !!!"},
    };
    for (const auto& c : cases) {
        prompts.messages.clear();
        // The student without grades comes first, so a run that stopped at the message would leave
        // the second one without a preview.
        c.print({nothing, s}, nullptr); // the next student still gets a preview
        EXPECT_EQ(prompts.messages.size(), 1);
        EXPECT_EQ(prompts.lastMessage(), QString::fromUtf8(c.message));
    }
    // Messages are cleared for each case but previews add up: four cases with one printable
    // student each.
    EXPECT_EQ(previews.size(), 4);
}
