/*
 * Checks the documents made for students, from the rows read out of the database to the finished
 * Word and CSV files. A test inserts students, courses and grades, queues a template in
 * prompts.files where the handler asks for one, and calls the handler with a PrintoutRequest. The
 * outcome is then read from what the fixture collected: opened files, messages in prompts,
 * captured previews and the files in the test's own report folder. Tables of pure rules are tested
 * without the database. Where the program's own reader is not proof enough, python-docx and unzip
 * read the files as well, and tests that need python-docx or a mounted disk skip where these
 * cannot be had.
 */
#include "affairs/printouts/PrintoutFixture.h"
#include "core/FileViewing.h"

#include "affairs/ContractRegister.h"
#include "affairs/FinalGradesCsv.h"
#include "affairs/StudentDocumentItems.h"
#include "affairs/StudentDocuments.h"
#include "affairs/TStudentuAtskaites.h"
#include "core/Registry.h"
#include "core/StudentListPrintouts.h"
#include "core/PrintoutOpeners.h"
#include "documents/WordEngine.h"
#include "platform/codepage/Cp1257.h"
#include "platform/settings/FileNames.h"
#include "platform/settings/Settings.h"
#include "platform/word/Document.h"
#include "platform/word/DocxFixture.h"
#include "support/ProgramSeams.h"
#include "support/ProgramWait.h"
#include "support/FileSizeLimit.h"
#include "support/RefusedWrites.h"
#include "support/UsedUpQuota.h"
#include "support/SmallDisk.h"
#include "support/Python3.h"
#include "support/QStringPrinting.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>

using namespace kv::affairs;
using namespace kv::affairs::test;

namespace {

// Asks the session at each call and keeps no reference, so a helper built on it follows the
// session.
kv::db::Transaction& tr()
{
    return kv::core::sessionTransaction();
}

// Reads a finished document back through the program's own reader, one string per paragraph. A
// file that reader refuses ends in a kv::word::WordError, which the picture test catches to go on
// with its other checks.
QStringList paragraphsOf(const QString& file)
{
    QStringList out;
    // the paragraphs point into the document, so it must outlive the loop
    const kv::word::Document document = kv::word::Document::open(file);
    for (const kv::word::Paragraph& para : document.paragraphs())
        out << para.text();
    return out;
}

// Fixture for handlers that write files. Report and template folders lie under the test's
// temporary path, and a viewer that only notes the file name takes the place of the desktop, so a
// run can be checked by what it would have opened. The viewer, the report folder and the registry
// belong to the program and not to the fixture, which is why SetUp sets them for each test.
class StudentDocs : public PrintoutTest {
protected:
    void SetUp() override
    {
        PrintoutTest::SetUp();
        // Returning true tells the caller that the desktop opened the file; tests about a desktop
        // that cannot do so put their own viewer in its place.
        kv::core::SetFileViewer([this](const QString& file) {
            opened << file;
            return true;
        });
        QDir().mkpath(tempPath("out"));
        QDir().mkpath(tempPath("templates"));
        kv::core::MainFormDati().ReportOutDir = tempPath("out");
        // The contract handler finds its template through this setting without a prompt, while
        // tests of the other handlers queue a full path in prompts.files.
        kv::settings::kolvara()->setValue(QLatin1String(kv::documents::TemplateFolderKey), tempPath("templates"));
        // A copy by value, taken before the test can register anything; TearDown assigns it back
        // over the shared instance.
        registered = kv::core::Registry::instance();
    }
    void TearDown() override
    {
        // what a test registers (the documents of the student list) goes with it
        kv::core::Registry::instance() = registered;
        // The viewer holds a pointer to this fixture, so it must be gone before the fixture is
        // destroyed.
        kv::core::SetFileViewer({});
        PrintoutTest::TearDown();
    }
    // Makes a template with one paragraph per string and returns its path, ready for
    // prompts.files. A name in angle brackets is replaced by the column of that name, and a part
    // between [ and ] is repeated for the rows: "[<KURSA_NOS> <KONTR_VEIDS>; ]" with one exam
    // gives "Algebra Eksāmens; ".
    QString writeTemplate(const QString& name, const QStringList& paragraphs) const
    {
        kv::test::docx::Fixture f;
        for (const QString& text : paragraphs)
            f.body += kv::test::docx::p(text);
        const QString path = QDir(tempPath("templates")).filePath(name);
        f.write(path);
        return path;
    }
    // Handlers for a selection read the list of keys, those for a single student the current key.
    // So request({a, b}) starts a run over two students, and request({}, s) asks for one document
    // with nothing selected.
    kv::core::PrintoutRequest request(const QList<int>& keys, int current = 0) const
    {
        kv::core::PrintoutRequest r;
        r.studentKeys = keys;
        r.currentKey = current;
        return r;
    }
    // Files handed to the viewer, in the order they were made. It is not emptied between the runs
    // of one test, so a test with several runs clears it or installs a viewer of its own.
    QStringList opened;
    kv::core::Registry registered;
};

// The files of a folder, hidden ones too, but the filler of a small disk.
QStringList filesIn(const QString& folder)
{
    // Without the Hidden flag entryList() passes over dot files, and a half-written file under
    // such a name would go unnoticed where a test expects an empty folder.
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    files.removeAll(QStringLiteral(".kolvara-test-filler"));
    return files;
}

} // namespace

// ---- contracts register ----

TEST_F(StudentDocs, RegisterFilterListsContractsOnlyAndReadsTheCourseOnlyWhenUsed)
{
    const int other = insertInto("N_STUDPROGR", {{"GNOS", "Grāmatvedība"}, {"INOS", "GR"}});
    // The three contracts differ in programme, course and group so that each filter below picks
    // its own subset: L-2 is course 1 group A, L-1 course 2 group A, and L-0 course 1 group B of
    // the other programme.
    student("Anna", "Zariņa", {{"LIGUMA_NR", "L-2"}, {"LIGUMA_DAT_NO", QDate(2023, 9, 1)},
                               {"LIGUMA_DAT_LIDZ", QDate(2025, 6, 30)}, {"KURSS", 1}, {"GRUPA", "A"}});
    student("Juris", "Čakste", {{"LIGUMA_NR", "L-1"}, {"LIGUMA_DAT_NO", QDate(2023, 9, 1)}, {"KURSS", 2},
                                {"GRUPA", "A"}});
    student("Pēteris", "Cers", {{"LIGUMA_NR", "L-0"}, {"LIGUMA_DAT_NO", QDate(2022, 9, 1)}, {"KURSS", 1},
                                {"GRUPA", "B"}, {"ISSTUDPROGR", other}});
    // One student with an empty contract number and one with none at all: neither has a contract,
    // so both must stay out of the "all" case.
    student("Bez", "Līguma", {{"LIGUMA_NR", ""}});
    student("Arī", "Bez", {});
    // The row with key 1 gets a contract number and a real programme, so nothing but its key can
    // keep it out of the register. X-1 is missing from the expected lists although it would fit
    // the "all" and "programme" cases.
    exec("UPDATE N_STUDENTS SET LIGUMA_NR = 'X-1', ISSTUDPROGR = :P WHERE ISN = 1", {{"P", programme}});

    struct Case {
        const char* what;
        ContractFilter filter;
        QStringList numbers;
    };
    // The filter holds three choices, each led by a flag that means "all" and makes the value
    // after it count for nothing. In the last case the course flag is true, so the text "7" is
    // ignored and L-0 of course 1 is found by its group alone. The numbers are expected in the
    // order of the surnames: Cers, Čakste, Zariņa.
    const Case cases[] = {
        {"all", {}, {"L-0", "L-1", "L-2"}},
        {"programme", {false, programme, "Datorsistēmas", true, "", true, ""}, {"L-1", "L-2"}},
        {"all courses, course text empty", {false, programme, "", true, "", false, "A"}, {"L-1", "L-2"}},
        {"course 1 group A", {true, 0, "", false, "1", false, "A"}, {"L-2"}},
        {"group B", {true, 0, "", true, "7", false, "B"}, {"L-0"}},
    };
    for (const Case& c : cases) {
        // The course text has to pass this check before the query is built; with all courses
        // chosen an empty text passes too, as the third case shows.
        ASSERT_TRUE(FilterCourse(c.filter).has_value()) << c.what;
        QVariantMap params;
        const kv::db::RowSet rs = kv::db::Query::select(tr(), ContractRegisterSql(c.filter, params), params);
        QStringList numbers;
        for (int i = 0; i < rs.size(); ++i)
            numbers << rs.value(i, "LIGUMA_NR").toString();
        EXPECT_EQ(numbers, c.numbers) << c.what;
    }
    // With a single course wanted, an empty text or a word instead of a number gives no value, so
    // the caller can refuse the filter before it runs a query.
    EXPECT_FALSE(FilterCourse({true, 0, "", false, "", true, ""}).has_value());
    EXPECT_FALSE(FilterCourse({true, 0, "", false, "pirmais", true, ""}).has_value());
    // A contract without an end date keeps the dash and leaves the place after it empty.
    EXPECT_EQ(ContractTermText(QDate(2023, 9, 1), QVariant()), "01.09.2023-");
}

// Prints the register twice through the form and reads the named fields from the captured
// previews. The first run has one matching student, the second none, which must still give a page
// with its headings.
TEST_F(StudentDocs, RegisterPrintsHeadingsRowsAndAnEmptyRegister)
{
    student("Anna", "Zariņa", {{"LIGUMA_NR", "L-2"}, {"LIGUMA_DAT_NO", QDate(2023, 9, 1)},
                               {"LIGUMA_DAT_LIDZ", QDate(2025, 6, 30)}, {"KURSS", 1}, {"GRUPA", "A"}});
    TPrLigumi form;
    form.Filter = {false, programme, "Datorsistēmas", true, "", false, "A"};
    form.Preview();
    ASSERT_EQ(previews.size(), 1);
    const Document& doc = previews.first();
    EXPECT_EQ(one(doc, "shORGNOS"), "Rīgas Biznesa koledža");
    // Compared letter by letter, the lowercase ž among the capitals included.
    EXPECT_EQ(one(doc, "shTitle"), "STUDIJU LĪGUMU REĢISTRĀCIJAS žURNĀLS");
    EXPECT_EQ(one(doc, "shStudProgr"), "Datorsistēmas");
    // The course flag is set, so the heading says "Visi" and does not show the filter's empty
    // course text.
    EXPECT_EQ(one(doc, "shKurss"), "Visi");
    EXPECT_EQ(one(doc, "shGrupa"), "A");
    EXPECT_EQ(one(doc, "ShFIO"), "Zariņa Anna");
    // Two field names differ by letter case alone: shKurss is the choice shown in the heading,
    // ShKurss the value in a student's row.
    EXPECT_EQ(one(doc, "ShKurss"), "DS-1");
    EXPECT_EQ(one(doc, "ShLigTermins"), "01.09.2023-30.06.2025");

    // No student is in course 5, so no row is printed, yet the heading still shows the course
    // asked for.
    form.Filter = {true, 0, "", false, "5", true, ""};
    form.Preview();
    ASSERT_EQ(previews.size(), 2);
    EXPECT_EQ(one(previews.last(), "shKurss"), "5");
    EXPECT_TRUE(namedTexts(previews.last(), "ShFIO").isEmpty());
    EXPECT_NE(previews.last().pages.first().find("Līguma termiņš"), nullptr);
}

// Works the window as a user would. Choosing a programme fills the courses, choosing a course
// fills the groups, and these choices must survive hiding and showing the window again.
TEST_F(StudentDocs, RegisterWindowKeepsTheUsersChoicesAndAllCoursesNeverFails)
{
    const int other = insertInto("N_STUDPROGR", {{"GNOS", "Ekonomika"}, {"INOS", "EK"}});
    student("Anna", "Zariņa", {{"LIGUMA_NR", "L-1"}, {"KURSS", 1}, {"GRUPA", "A"}});
    student("Juris", "Čakste", {{"LIGUMA_NR", "L-2"}, {"KURSS", 2}, {"GRUPA", "B"}, {"ISSTUDPROGR", other}});
    student("Ilze", "Cera", {{"LIGUMA_NR", "L-3"}, {"KURSS", 3}, {"GRUPA", "B"}, {"ISSTUDPROGR", other}});

    TStudentuAtskaites w;
    w.show();
    ASSERT_EQ(w.cmbStudProgr->count(), 2);
    EXPECT_EQ(w.cmbStudProgr->currentText(), "Datorsistēmas");
    w.cmbStudProgr->setCurrentIndex(1);
    // QComboBox sends activated() for a user's choice but not for setCurrentIndex(), so the test
    // sends it itself; otherwise the lists that depend on this one would not be filled again.
    Q_EMIT w.cmbStudProgr->activated(1);
    ASSERT_EQ(w.cmbKurss->count(), 2);
    // The second programme has students in courses 2 and 3, so index 1 is course 3, whose one
    // student is in group B.
    w.cmbKurss->setCurrentIndex(1);
    Q_EMIT w.cmbKurss->activated(1);
    EXPECT_EQ(w.cmbGrupa->currentText(), "B");

    // back from the preview (or any window): the choices stay
    w.hide();
    w.show();
    EXPECT_EQ(w.cmbStudProgr->currentText(), "Ekonomika");
    EXPECT_EQ(w.cmbKurss->currentText(), "3");
    EXPECT_EQ(w.cmbGrupa->currentText(), "B");

    w.chkVisiKursi->setChecked(true);
    // An empty course list leaves no course text to read. With the "all" box ticked this must not
    // stop the printout.
    w.cmbKurss->clear();
    w.BitBtn1Click();
    ASSERT_EQ(previews.size(), 1);
    EXPECT_EQ(one(previews.last(), "shKurss"), "Visi");
    // Programme and group B still apply and only the course is dropped, so course 2 appears beside
    // course 3.
    EXPECT_EQ(namedTexts(previews.last(), "LIGUMA_NR"), (QStringList{"L-3", "L-2"})); // Cera before Čakste

    // With the box unticked and the course list still empty there is no course to filter by: the
    // user gets a message, and the number of previews stays at one.
    w.chkVisiKursi->setChecked(false);
    w.BitBtn1Click();
    EXPECT_EQ(previews.size(), 1);
    EXPECT_EQ(prompts.lastMessage(), "Izvēlaties kursu vai atzīmējiet \"Visi\" !!!");
}

// The menu has the same twelve items before and after registration; registering the handlers is
// what enables them. The request comes from a callable, so the menu itself holds no student keys.
TEST_F(StudentDocs, StudentListMenuOffersTheDocumentsOnceRegistered)
{
    QMenu before;
    const QList<QAction*> off = kv::core::AddStudentDocumentItems(&before, [] { return kv::core::PrintoutRequest(); });
    ASSERT_EQ(off.size(), 12);
    EXPECT_FALSE(off.first()->isEnabled());

    RegisterStudentDocuments(kv::core::Registry::instance());
    QMenu menu;
    const int s = student("Līga", "Ābele");
    const QList<QAction*> on = kv::core::AddStudentDocumentItems(&menu, [s] {
        kv::core::PrintoutRequest r;
        // Only the current student is given. The last item works on the selection and must say
        // that it is empty, not fall back to the current key.
        r.studentKeys = {};
        r.currentKey = s;
        return r;
    });
    for (QAction* a : on)
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_EQ(on.last()->text(), "Gala atzīmes studiju kursos");
    on.last()->trigger(); // nothing selected
    EXPECT_EQ(prompts.lastMessage(), "Nav izvēlēti studenti, kuriem sagatavot atsakiti !!!");
}

// ---- code-to-text tables ----

TEST(StudentDocumentTexts, EachTableKeepsItsOwnWording)
{
    // Each row pairs a conversion function with a stored code, so that tables with similar
    // meanings but different wording can be checked in one loop.
    struct Case {
        QString (*fn)(const QVariant&);
        QVariant code;
        const char* text;
    };
    // What happens outside a table differs between functions: ExamSheetKindText gives an empty
    // text for 4, while CardStudyFormText gives "Klātienes" for 5 and CardFundingText gives "Par
    // MAKSU" for null. SemesterCourseText puts two semesters into a course, so 4 gives 2 and 10
    // gives 5; both 0 and 11 give course 1.
    const Case cases[] = {
        {ExamSheetKindText, 0, "Eksāmens"}, {ExamSheetKindText, 2, "Kursa darbs"}, {ExamSheetKindText, 4, ""},
        {ProgrammeLevelText, 3, "Profesionālā bakalaura"}, {ProgrammeLevelText, 0, ""},
        {CardStudyModeText, 1, "Nepilna laika"}, {CardStudyModeText, QVariant(), "Pilna laika"},
        {CardStudyFormText, 2, "Vakara"}, {CardStudyFormText, 5, "Klātienes"},
        {CardFundingText, 0, "Budžets"}, {CardFundingText, 1, "Par MAKSU"}, {CardFundingText, QVariant(), "Par MAKSU"},
        {CardEducationText, 3, "1.līmeņa profesionālā augstākā (koledžas) izglītība (41)"},
        {CardEducationText, 0, "Vispārējā vidējā"},
        {TransferStudyTimeText, 1, "Nepilna laika studijas"}, {TransferStudyTimeText, 0, "Pilna laika studijas"},
        {TransferControlText, 1, "Kursa d."}, {TransferControlText, 3, "Iesk. bez atz."}, {TransferControlText, 9, ""},
        {SemesterCourseText, 1, "1"}, {SemesterCourseText, 4, "2"}, {SemesterCourseText, 10, "5"},
        {SemesterCourseText, 11, "1"}, {SemesterCourseText, 0, "1"},
        {GradeWordsText, 8, "8(ļoti labi)"}, {GradeWordsText, 4, "4(gandrīz viduvēji)"}, {GradeWordsText, 11, "0(Nulle)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fn(c.code), QString::fromUtf8(c.text)) << c.code.toString().toStdString() << " → " << c.text;
}

// ---- vocabularies ----

TEST_F(StudentDocs, EachDocumentOffersExactlyItsColumnsInOrder)
{
    // One student with a grade, a study plan row and filled-in codes is enough for the document
    // queries below to return rows. The codes are chosen so that the converted texts differ from
    // the fallbacks, such as 2 for the study form, which gives "Vakara".
    const int s = student("Līga", "Ābele", {{"LIGUMA_NR", "L-9"}, {"STUDIJU_FORMA", 2}, {"STUDIJU_FINANSEJUMS", 0},
                                            {"IEPR_IZGLIT", 2}});
    const int c = course("K-01", "Algebra", {{"VALSTSPARBAUD", "T"}, {"GNOS_EN", "Algebra"}, {"GNOS_IT", "Algebra"}});
    // The grade has kind 2 and the plan row below has kind 1, so the two sources can be told
    // apart: the exam sheet shows "Kursa darbs" from the grade, the transfer protocol "Kursa d."
    // from the plan.
    insertInto("O_ATZIMES", {{"ISSTUDENTS", s}, {"ISSTUDKURSS", c}, {"ISSEMESTRIS", sem1}, {"ISPASNIEDZEJS", teacher},
                         {"ATZIME", 8}, {"VEIDS", 2}, {"KREDITPUNKTI", 2}, {"SEMESTRIS", 1},
                         {"DATUMS", QDate(2023, 1, 5)}});
    insertInto("O_STUDPLANI", {{"ISSTUDENTS", s}, {"ISSTUDKURSS", c}, {"PARS_SKOLA", "RTU"}, {"KONTR_VEIDS", 1},
                           {"KREDITPUNKTI", 2}});
    exec("UPDATE N_STUDPROGR SET STUD_LIMENIS = 1, STUD_LAIKS = 1 WHERE ISN = :P", {{"P", programme}});

    // Joining the names into one string checks names, number and order together. Inserting a
    // column in the middle of a query therefore fails here, as does a change of letter case.
    const auto cols = [](const kv::db::RowSet& rs) { return rs.columns.join(u','); };
    EXPECT_EQ(cols(ContractRows(tr(), s)),
              "KLASIFNOS,AKREDIT_NO,AKREDIT_LIDZ,VARDS,UZVARDS,PERS_KODS,ADRESE,PILSETA,ZIP_NR,LIGUMA_NR,PASE_NR,"
              "PASE_IZD_DAT,PASE_DER_DAT,PASE_IZDEVEJS");
    const kv::db::RowSet exam = ExamSheetRows(tr(), s, sem1);
    EXPECT_EQ(cols(exam), "VARDS,UZVARDS,GRUPA,STUDAPL_NR,GNOS,KURSA_NOS,KREDITPUNKTI,MAC_GADS,SEMESTRIS,ATZIME,"
                          "ATZ_DATUMS,PASN_AKADEM_AMATS,PASN_VARDS,PASN_UZVARDS,KONTR_VEIDS,DIREKT_FIO");
    ASSERT_EQ(exam.size(), 1);
    EXPECT_EQ(exam.value(0, "KONTR_VEIDS").toString(), "Kursa darbs");
    EXPECT_EQ(exam.value(0, "DIREKT_FIO").toString(), "Jānis Bērziņš");
    // The only grade belongs to the first semester, so the sheet for the second has no row at all.
    EXPECT_TRUE(ExamSheetRows(tr(), s, sem2).isEmpty());
    const kv::db::RowSet schedule = ScheduleRows(tr(), s, sem1);
    EXPECT_EQ(cols(schedule), "VARDS,UZVARDS,GRUPA,KLASIFNOS,GNOS,KURSA_NOS,KREDITPUNKTI,KURSS,STUD_LIMENIS");
    EXPECT_EQ(schedule.value(0, "STUD_LIMENIS").toString(), "Pirmā");
    const kv::db::RowSet academic = AcademicCertificateRows(tr(), s);
    EXPECT_EQ(academic.columns,
              (QStringList{"VARDS", "UZVARDS", "PERS_KODS", "IMATRIK_DAT", "EKSMATRIK_DAT", "EKSMATRIK_NR",
                           "PROGR_GNOS", "KURSA_NOS", "GNOS_EN", "SEMESTRIS", "MAC_GADS", "KREDITPUNKTI",
                           "ECTS_PUNKTI", "DATUMS_0", "PASN_AKADEM_AMATS", "PASN_VARDS", "PASN_UZVARDS", "VEIDS",
                           "ATZIME", "IMATRIK_NR", "IMATRIK_DAT1", "DIPL_NR", "eks_atz", "iesk_atz", "Datums"}));
    // The grade is of kind 2, which goes into iesk_atz and leaves a dash in eks_atz. This
    // certificate writes a blank before the words, while the two-template card further down
    // expects "8(ļoti labi)" without one.
    EXPECT_EQ(academic.rows[0].value(academic.columns.indexOf("iesk_atz")).toString(), "8 (ļoti labi)");
    EXPECT_EQ(academic.rows[0].value(academic.columns.indexOf("eks_atz")).toString(), "-");
    const kv::db::RowSet card = StudyCardRows(tr(), s);
    EXPECT_EQ(cols(card), "VARDS,UZVARDS,STUDAPL_NR,PERS_KODS,ADRESE,ZIP_NR,TELEFONS,IEPR_GADS,IEPR_VALSTS,IEPR_SKOLA,"
                          "LIGUMA_NR,LIGUMA_DAT_NO,KURSS,KURSS_PAV,GRUPA_PAV,PROGR_GNOS,PROGR_KODS,KURSS_NO,NUMURS,"
                          "DATUMS,FORMULEJUMS,IMATRIK_NR,IMATRIK_DAT,EKS_SVESVAL,EKS_LATVVAL,EKS_MATEMATIKA,NOVADS,"
                          "PILSETA,DIPLOMD_VADITAJS,DIPLOMD_RECENZ,STUDIJU_VEIDS,STUDIJU_FORMA,EKSMATRIK_NR,"
                          "EKSMATRIK_DAT,STUDIJU_FINANSEJUMS,STUD_ILGUMS,IEPR_IZGLIT");
    // a student on no live order still gets the card's one row
    ASSERT_EQ(card.size(), 1);
    EXPECT_EQ(card.value(0, "STUDIJU_VEIDS").toString(), "Nepilna laika");
    EXPECT_EQ(card.value(0, "STUDIJU_FORMA").toString(), "Vakara");
    EXPECT_EQ(card.value(0, "STUDIJU_FINANSEJUMS").toString(), "Budžets");
    // This card shows the stored education code 2 as a text; the two-template card must pass on
    // the number itself.
    EXPECT_EQ(card.value(0, "IEPR_IZGLIT").toString(), "Augstākā");
    EXPECT_EQ(card.value(0, "NOVADS").toString(), "Ogres novads");

    // The two-template card reads three separate row sets: the student, the grades and the state
    // exams. All of them end in KURSS_IMATRIK, the course that MatriculationCourse() works out.
    const StudyCardSets two = StudyCardTwoRows(tr(), s);
    EXPECT_EQ(two.student.columns.last(), "KURSS_IMATRIK");
    EXPECT_EQ(two.student.columns.indexOf("IEPR_IZGLIT"), 7);
    EXPECT_EQ(two.student.value(0, "IEPR_IZGLIT").toInt(), 2); // the stored code
    EXPECT_EQ(cols(two.grades), "KURSA_NOS,SEMESTRIS,MAC_GADS,KREDITPUNKTI,KURSS,EKS_ATZ,IESK_ATZ,DATUMS,"
                                "PASN_AKADEM_AMATS,PASN_VARDS,PASN_UZVARDS,PROGR_GNOS,KLASIFNOS,IEGUST_GRADS,"
                                "EKSMATRIK_NR,EKSMATRIK_DAT,VARDS,UZVARDS,PERS_KODS,DIPLOMD_TEMA,DIPLOMD_VADITAJS,"
                                "DIPLOMD_RECENZ,DIPL_NR,DIPL_IZSN_DATUMS,DIPL_NOS,KURSS_IMATRIK");
    EXPECT_EQ(two.grades.value(0, "IESK_ATZ").toString(), "8(ļoti labi)");
    EXPECT_EQ(two.grades.value(0, "EKS_ATZ").toString(), "-");
    EXPECT_EQ(two.grades.value(0, "DATUMS").toString(), "05.01.2023");
    EXPECT_EQ(cols(two.stateExams), "KURSA_NOS,KREDITPUNKTI,KURSS,EKS_ATZ,IESK_ATZ,DATUMS,KURSS_IMATRIK");

    const kv::db::RowSet protocol = TransferProtocolRows(tr(), s);
    EXPECT_EQ(cols(protocol), "VARDS,UZVARDS,PERS_KODS,STUD_PROGR,STUD_LAIKS,PARS_DAT,PARS_NR,STUD_KURSS,"
                              "KREDITPUNKTI,ECTS_PUNKTI,KONTR_VEIDS,PARS_SKOLA,ISSTUDENTS,ISSTUDKURSS,Vertejums,"
                              "VertejumsTxt");
    ASSERT_EQ(protocol.size(), 1);
    // the plan row's kind (1), not the programme's study mode
    EXPECT_EQ(protocol.value(0, "KONTR_VEIDS").toString(), "Kursa d.");
    EXPECT_EQ(protocol.value(0, "STUD_LAIKS").toString(), "Nepilna laika studijas");
    // Counted from zero, column 14 is Vertejums. The mark 8 comes from the grade of the same
    // student and course, as the plan row holds none.
    EXPECT_EQ(protocol.rows[0].value(14).toInt(), 8);

    EXPECT_EQ(cols(SupplementRows(tr(), s, SupplementLanguage::Latvian)),
              "KODS,DIPL_NR,DIPL_ORDER_BY,VARDS,UZVARDS,PERS_KODS,KLASIFNOS,DZIM_DAT,STUDAPL_NR,DIPLOMD_TEMA,"
              "EKSMATRIK_DAT,KREDITPUNKTI,ECTS_PUNKTI,DIPL_NOS,ISSTUDENTS,ISSTUDPROGR,KURSS,GRUPA,DIPLOMD_VADITAJS,"
              "DIPLOMD_RECENZ,Atzime,Kontr_Veids,Atz_Atsifr,Kursa_Nos_LV,Vid_Sv_Atzime,Proc_1,Proc_2,Proc_3,Proc_4,"
              "Proc_5,Proc_6,Proc_7,Proc_8,Proc_9,Proc_10");
    // The English set has its own sort column and course name and leaves out DIPLOMD_VADITAJS and
    // DIPLOMD_RECENZ, which the Latvian one has. The Italian set below carries neither the average
    // nor the ten shares.
    EXPECT_EQ(cols(SupplementRows(tr(), s, SupplementLanguage::English)),
              "KODS,DIPL_NR,DIPL_ORDER_BY_EN,VARDS,UZVARDS,PERS_KODS,KLASIFNOS,DZIM_DAT,STUDAPL_NR,DIPLOMD_TEMA,"
              "EKSMATRIK_DAT,KREDITPUNKTI,ECTS_PUNKTI,DIPL_NOS,ISSTUDENTS,ISSTUDPROGR,KURSS,GRUPA,Atzime,"
              "Kontr_Veids,Atz_Atsifr,Kursa_Nos_EN,Vid_Sv_Atzime,Proc_1,Proc_2,Proc_3,Proc_4,Proc_5,Proc_6,Proc_7,"
              "Proc_8,Proc_9,Proc_10");
    EXPECT_EQ(cols(ItalianSupplementRows(tr(), s)),
              "DIPL_NR,VARDS,UZVARDS,PERS_KODS,KLASIFNOS,KURSA_NOS,KREDITPUNKTI,ECTS_PUNKTI,ATZIME");
}

// Checks which order decides the course a student was matriculated into: the newest by date among
// matriculation orders whose header and line are both live. Without such an order, or with course
// 0 on it, the answer is 1.
TEST_F(StudentDocs, MatriculationCourseIsTheNewestLiveMatriculationLine)
{
    const int matric = orderKind("IMATRIKULACIJA");
    const int other = orderKind("AKADEMATVALIN_UZ");
    // Writes the course onto the lines of an order after it was made. It changes every line of
    // that header, which is harmless here because each order is made for one student.
    const auto line = [](int hd, int kurss) { exec("UPDATE O_PAVELE_DT SET KURSS = :K WHERE ISPAVELE_HD = :H", {{"K", kurss}, {"H", hd}}); };

    const int none = student("Bez", "Rīkojuma");
    EXPECT_EQ(MatriculationCourse(tr(), none), 1);

    const int s = student("Līga", "Ābele");
    line(order(matric, s, "I-1", QDate(2022, 9, 1)), 2);
    line(order(matric, s, "I-2", QDate(2023, 9, 1), true, 1), 3);    // deleted header
    line(order(matric, s, "I-3", QDate(2023, 10, 1), true, 0, 1), 3); // deleted line
    // The newest order of all, but of another kind, so its course 4 must not win. With the two
    // deleted orders out as well, the oldest one remains and gives 2. This order is still live, so
    // the one-template card at the end counts it with I-1 and has two rows.
    line(order(other, s, "A-1", QDate(2024, 1, 1)), 4);               // not a matriculation
    EXPECT_EQ(MatriculationCourse(tr(), s), 2);

    const int zero = student("Nulles", "Kurss");
    line(order(matric, zero, "I-4", QDate(2022, 9, 1)), 0);
    EXPECT_EQ(MatriculationCourse(tr(), zero), 1);
    EXPECT_EQ(StudyCardTwoRows(tr(), s).student.value(0, "KURSS_IMATRIK").toInt(), 2);
    // the one-template card: one row per live order
    EXPECT_EQ(StudyCardRows(tr(), s).size(), 2);
}

// ---- diploma supplements ----

TEST(SupplementRule, GradeOfACourseCode)
{
    // The expected result for one course code, which may cover several courses and several grades
    // of one course.
    struct Case {
        const char* what;
        QList<SupplementGrade> rows;
        int grade;
        int kind;
        double credits;
    };
    // A row reads course, mark, kind, credit points, ECTS points, diploma mark. In the first case
    // (8 × 4 + 5 × 2) / 6 is 7; in the second (7 + 8) / 2 is 7.5 and becomes 8. A diploma mark
    // sets the grade to 5 but leaves the credits at 4 + 2. A repeated course adds its 2 credits
    // once. For the pass/fail kinds 3 and 4 nothing is averaged: grade and kind come from the
    // first row, and the credits are still added, 2 + 1.
    const Case cases[] = {
        {"weighted over the code's courses", {{1, 8, 0, 4, 6, false}, {2, 5, 0, 2, 3, false}}, 7, 0, 6},
        {"half away from zero", {{1, 7, 0, 1, 1, false}, {2, 8, 1, 1, 1, false}}, 8, 1, 2},
        {"diploma mark wins", {{1, 8, 0, 4, 6, false}, {2, 5, 0, 2, 3, true}}, 5, 0, 6},
        {"a retake counts once", {{1, 4, 0, 2, 3, false}, {1, 9, 0, 2, 3, false}}, 9, 0, 2},
        {"marked retake stays", {{1, 6, 0, 2, 3, true}, {1, 9, 0, 2, 3, false}}, 6, 0, 2},
        {"pass/fail keeps first row", {{1, 1, 3, 2, 3, false}, {2, 0, 4, 1, 1, false}}, 1, 3, 3},
        {"nothing", {}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const SupplementCourse s = SupplementCourseOf(c.rows);
        EXPECT_EQ(s.grade, c.grade) << c.what;
        EXPECT_EQ(s.kind, c.kind) << c.what;
        EXPECT_DOUBLE_EQ(s.credits, c.credits) << c.what;
    }
}

// Follows a student's grades into the supplement: courses of one code become one row, the average
// is weighted by credit points, and the distribution counts the marks of the whole group.
TEST_F(StudentDocs, SupplementAverageDistributionAndCourseNames)
{
    const int s = student("Līga", "Ābele", {{"GRUPA", "G1"}, {"DIPLOMD_TEMA", "Tīklu drošība"}});
    const int mate = student("Otra", "Grupas", {{"GRUPA", "G1"}});
    // Two courses share the code K-01, so their marks 8 (4 points) and 5 (2 points) become one row
    // with 42 / 6 = 7.
    const int a1 = course("K-01", "Algebra");
    const int a2 = course("K-01", "Algebra II");
    // For a course with IZVELE 4 the row's name gets the student's thesis title added, as the
    // check of Kursa_Nos_LV below shows.
    const int th = course("K-09", "Diplomdarbs", {{"IZVELE", 4}});
    // This course must be missing both from the rows and from the group's distribution, so its
    // mark 2 may not show up in Proc_2.
    const int off = course("K-99", "Sports", {{"NAVUZDIPLOMA", "T"}});
    const int pf = course("K-05", "Prakse");
    grade(s, a1, sem1, 8, 0, 4, 6);
    grade(s, a2, sem2, 5, 0, 2, 3);
    grade(s, th, sem3, 10, 2, 2, 3);
    grade(s, th, sem3, 10, 2, 2, 3, QDate(2023, 1, 21)); // entered twice: its points count once
    grade(s, off, sem1, 2, 0, 1, 1);
    grade(s, pf, sem1, 1, 3, 5, 5);
    // The second student's mark changes nothing in the first one's average; it is there to show
    // that the distribution covers the group.
    grade(mate, a1, sem1, 6, 0, 4, 6);

    const kv::db::RowSet rs = SupplementRows(tr(), s, SupplementLanguage::Latvian);
    ASSERT_EQ(rs.size(), 3);
    // Looks a column up by its exact name, letter case included, since the sets mix names such as
    // KREDITPUNKTI and Atzime.
    const auto v = [&rs](int row, const char* c) { return rs.rows[row].value(rs.columns.indexOf(c)); };
    QStringList codes;
    for (int i = 0; i < rs.size(); ++i)
        codes << v(i, "KODS").toString();
    EXPECT_EQ(codes, (QStringList{"K-01", "K-05", "K-09"}));
    EXPECT_EQ(v(0, "Atzime").toInt(), 7);
    EXPECT_DOUBLE_EQ(v(0, "KREDITPUNKTI").toDouble(), 6);
    EXPECT_EQ(v(0, "Atz_Atsifr").toString(), "7 (labi)");
    EXPECT_EQ(v(1, "Atz_Atsifr").toString(), "Ieskaitīts");
    EXPECT_DOUBLE_EQ(v(2, "KREDITPUNKTI").toDouble(), 2);
    EXPECT_EQ(v(2, "Kursa_Nos_LV").toString(), "Diplomdarbs Tīklu drošība");
    // (7 × 6 + 10 × 2) / 8; the pass/fail course does not count
    EXPECT_DOUBLE_EQ(v(0, "Vid_Sv_Atzime").toDouble(), 62.0 / 8);
    // the group's graded marks 8, 5, 10, 10, 6 (Sports left out)
    // written as "0.00" (the document engine's decimal point), never 33.3333333333333
    const QString point = kv::documents::DocumentDecimalPoint();
    // Two of the five marks are 10, which makes 40 percent, and one is 8, which makes 20. The mark
    // entered twice counts twice here, although its credit points count once in the average.
    EXPECT_EQ(v(0, "Proc_10").toString(), "40" + point + "00");
    EXPECT_EQ(v(0, "Proc_8").toString(), "20" + point + "00");
    EXPECT_EQ(v(0, "Proc_2").toString(), "0" + point + "00");

    // A group without marks must give ten zeros, not the result of a division by zero.
    const auto empty = GroupMarkPercentages(tr(), programme, 2, "Nav tādas");
    for (const double p : empty)
        EXPECT_EQ(p, 0);
}

// A run over many students reads each group's mark distribution once: every
// supplement of the group shows the same, as each would read alone.
TEST_F(StudentDocs, SupplementsOfARunReadEachGroupsMarksOnce)
{
    const int c = course("K-01", "Algebra");
    QList<int> students;
    // The groups alternate, so a cache that remembered only the last group would read five times
    // and fail the count at the end.
    for (const char* group : {"G1", "G2", "G1", "G2", "G1"}) {
        students << student("Līga", "Ābele", {{"GRUPA", group}});
        grade(students.last(), c, sem1, QLatin1String(group) == "G1" ? 8 : 10, 0, 2, 3);
    }
    // Gives the first student's group one mark that differs, so its shares are 75 and 25 percent
    // and cannot be mistaken for the other group's.
    grade(students[0], course("K-02", "Fizika"), sem1, 6, 0, 2, 3);
    int reads = 0;
    // The cache gets its reader from outside, which lets the test count the reads while the real
    // query still does the work.
    GroupMarkCache groups([&reads](kv::db::Transaction& t, int programmeIsn, int kurss, const QString& group) {
        ++reads;
        return GroupMarkPercentages(t, programmeIsn, kurss, group);
    });
    // Collects Proc_1 to Proc_10 of the first row. The list counts from zero, so the share of mark
    // 8 is at index 7. If there is no row the texts come out empty and the comparison fails
    // without reading past the end.
    const auto shares = [](const kv::db::RowSet& rs) {
        QStringList out;
        for (int k = 1; k <= 10; ++k)
            out << rs.rows.value(0).value(rs.columns.indexOf(QStringLiteral("Proc_%1").arg(k))).toString();
        return out;
    };
    const QString point = kv::documents::DocumentDecimalPoint();
    const auto percent = [&point](int whole) { return QString::number(whole) + point + "00"; };
    for (int i = 0; i < students.size(); ++i) {
        SCOPED_TRACE(i);
        // The same student is read with the shared cache and again without it. The second call
        // does not pass through the counting reader, so it serves as a reference and leaves the
        // count alone.
        const QStringList run = shares(SupplementRows(tr(), students[i], SupplementLanguage::Latvian, &groups));
        EXPECT_EQ(run, shares(SupplementRows(tr(), students[i], SupplementLanguage::Latvian)));
        // G1's marks 8, 8, 8, 6; G2's 10, 10
        const bool g1 = i % 2 == 0;
        EXPECT_EQ(run[7], percent(g1 ? 75 : 0));
        EXPECT_EQ(run[5], percent(g1 ? 25 : 0));
        EXPECT_EQ(run[9], percent(g1 ? 0 : 100));
    }
    // One read for each of the two groups, however many students they have.
    EXPECT_EQ(reads, 2);
}

// ---- filled documents ----

TEST_F(StudentDocs, ContractIsFilledFromTheTemplateFolder)
{
    const int s = student("Līga", "Ābele", {{"LIGUMA_NR", "L-9"}, {"PASE_NR", "LV123"}});
    // no template yet: said before anything is filled
    ContractDocument(request({}, s), false);
    // The missing template must be reported before any output: no file is opened, and the message
    // says that the template was not found.
    EXPECT_TRUE(prompts.lastMessage().startsWith("Nav atrodams šablona fails !!!")) << prompts.lastMessage().toStdString();
    EXPECT_TRUE(opened.isEmpty());

    writeTemplate("StudijuLigums.docx", {"Līgums Nr. <LIGUMA_NR>", "<UZVARDS> <VARDS>, <KLASIFNOS>, pase <PASE_NR>"});
    // Drops the message about the missing template, so the check for exactly one message covers
    // the second call alone.
    prompts.messages.clear();
    ContractDocument(request({}, s), false);
    ASSERT_EQ(opened.size(), 1) << prompts.lastMessage().toStdString();
    EXPECT_EQ(QFileInfo(opened[0]).dir().absolutePath(), QDir(tempPath("out")).absolutePath());
    // A file name is built from surname, first name, key and the document's own ending. The key
    // keeps students of the same name apart.
    const QString name = QStringLiteral("Ābele_Līga_%1_StudijuLigums.docx").arg(s);
    EXPECT_EQ(QFileInfo(opened[0]).fileName(), name);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].text, "Dokuments saglabāts failā :\n" + QDir(tempPath("out")).absoluteFilePath(name));
    EXPECT_EQ(paragraphsOf(opened[0]),
              (QStringList{"Līgums Nr. L-9", "Ābele Līga, Datorsistēmu tehniķis, pase LV123"}));
}

// One student's certificate is told where it is by itself; several are told
// together in one list at the end, not one message each.
TEST_F(StudentDocs, CertificatesSayWhereTheyAreOnceEach)
{
    const int a = student("Līga", "Ābele");
    const int b = student("Ivars", "Bērziņš");
    writeTemplate("AkademiskaIzzina.docx", {"<UZVARDS> <VARDS>"});
    const QString out = QDir(tempPath("out")).absolutePath();
    // The wording depends on the number of documents: "Dokuments … failā" for one, "Dokumenti …
    // failos" and a line per file for several.
    const struct {
        QList<int> students;
        QString told;
    } cases[] = {
        {{a}, "Dokuments saglabāts failā :\n" + out + QStringLiteral("/Ābele_Līga_%1_AkademiskaIzzina.docx").arg(a)},
        {{a, b},
         "Dokumenti saglabāti failos :\n" + out + QStringLiteral("/Ābele_Līga_%1_AkademiskaIzzina.docx\n").arg(a) + out
             + QStringLiteral("/Bērziņš_Ivars_%1_AkademiskaIzzina.docx").arg(b)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.students.size());
        // Both cases write a document for the first student, so the folder is emptied to keep the
        // file of the first case from passing for one of the second.
        for (const QString& file : QDir(out).entryList(QDir::Files))
            QFile::remove(QDir(out).filePath(file));
        opened.clear();
        prompts.messages.clear();
        // One queued file answers the template question for the whole run; the second case makes
        // two documents from it.
        prompts.files.push_back(QDir(tempPath("templates")).filePath("AkademiskaIzzina.docx"));
        AcademicCertificateDocuments(request(c.students));
        EXPECT_EQ(opened.size(), c.students.size());
        for (const QString& file : opened)
            EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
        ASSERT_EQ(prompts.messages.size(), 1);
        EXPECT_EQ(prompts.messages[0].text, c.told);
    }
}

TEST_F(StudentDocs, SupplementsGoOnAfterAFailureAndSayOnlyWhatWasSaved)
{
    const int a = student("Līga", "Ābele");
    // The surname holds a path on purpose. It must become part of the file name and must not lead
    // out of the report folder, which the checks of name and folder below confirm.
    const int b = student("Ivars", "../Bērziņš");
    const int c = course("K-01", "Algebra", {{"GNOS_EN", "Algebra EN"}});
    grade(a, c, sem1, 8, 0, 2, 3);
    grade(b, c, sem1, 9, 0, 2, 3);
    writeTemplate("DiplomaPielKartLV.docx", {"<UZVARDS> <VARDS>", "[<Kursa_Nos_LV> <KREDITPUNKTI> <Atz_Atsifr>; ]"});
    // the first student's file cannot be written: a folder stands in its place
    QDir().mkpath(QDir(tempPath("out")).filePath(QStringLiteral("Ābele_Līga_%1_DiplomaPielikums.docx").arg(a)));

    prompts.files.push_back(QDir(tempPath("templates")).filePath("DiplomaPielKartLV.docx"));
    SupplementDocuments(request({a, b}), false);
    // The first student's failure must not end the run: the second one's document is still made
    // and is the only one handed to the viewer.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(QFileInfo(opened[0]).fileName(), QStringLiteral("_Bērziņš_Ivars_%1_DiplomaPielikums.docx").arg(b)); // "../" made safe
    EXPECT_EQ(QFileInfo(opened[0]).dir().absolutePath(), QDir(tempPath("out")).absolutePath());
    // The block is repeated once for the single course: its name, 2 credit points, and the mark in
    // words, followed by the separator that stands inside the brackets.
    EXPECT_EQ(paragraphsOf(opened[0]).value(1), "Algebra 2 9 (teicami); ");
    // one box: what failed first, with the engine's reason, then what was saved
    ASSERT_EQ(prompts.messages.size(), 1);
    // Failures come first and the saved files after a blank line. The student whose document
    // failed is named with first name before surname, unlike in file names.
    const QString summary = prompts.lastMessage();
    EXPECT_TRUE(summary.startsWith("Nav izveidoti :\nLīga Ābele: Failu \"")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("\n\nDiploma pielikumi saglabāti failos :\n" + opened[0])) << summary.toStdString();
}

// Two students of one name each get a document of their own from every
// handler that makes one per selected student; read back by an independent
// reader, each file holds its own student. The key that tells them apart
// stays in the name however long the student's name is.
TEST_F(StudentDocs, StudentsOfOneNameEachGetAFileOfTheirOwn)
{
    // execute() returns the exit code, or a negative number if the program cannot be started, so
    // this one comparison covers both a missing interpreter and a missing module.
    if (QProcess::execute("/usr/bin/python3", {"-c", "import docx"}) != 0)
        GTEST_SKIP() << "python3-docx is not installed";
    const int a = student("Anna", "Ozola", {{"PERS_KODS", "010101-11111"}, {"GRUPA", "DS-21"}});
    const int b = student("Anna", "Ozola", {{"PERS_KODS", "020202-22222"}, {"GRUPA", "DS-22"}});
    const int algebra = course("K-01", "Algebra");
    grade(a, algebra, sem1, 8, 0, 2, 3);
    grade(b, algebra, sem1, 9, 0, 2, 3);
    // Answers the question about the semester with the one the grades belong to, so no window has
    // to be worked during the run.
    kv::affairs::SetSemesterPicker([this](QWidget*) { return QString::number(sem1); });
    const struct {
        const char* templ;
        const char* suffix;
        const char* field; // a value the two students do not share
        std::function<void(const kv::core::PrintoutRequest&)> handler;
        QStringList values;
    } cases[] = {
        {"IndividIeskLapa.docx", "_IndividIeskLapa.docx", "GRUPA", &ExamSheetDocuments, {"DS-21", "DS-22"}},
        {"IndividGrafiks.docx", "_IndividGrafiks.docx", "GRUPA", &ScheduleDocuments, {"DS-21", "DS-22"}},
        {"AkademiskaIzzina.docx", "_AkademiskaIzzina.docx", "PERS_KODS", &AcademicCertificateDocuments,
         {"010101-11111", "020202-22222"}},
        {"StudijuKarte.docx", "_StudijuKarte.docx", "PERS_KODS", &StudyCardDocuments, {"010101-11111", "020202-22222"}},
        {"DiplomaPielKartLV.docx", "_DiplomaPielikums.docx", "PERS_KODS",
         [](const kv::core::PrintoutRequest& r) { SupplementDocuments(r, false); }, {"010101-11111", "020202-22222"}},
    };
    const QDir out(tempPath("out"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.templ);
        // Removes the documents of the handler before, since the folder is compared with an exact
        // list of two names.
        for (const QString& file : out.entryList(QDir::Files))
            QFile::remove(out.filePath(file));
        // Each template prints the name, which is the same for both students, and one field that
        // is not. Were the two documents swapped or one student written twice, the texts read back
        // would differ from the expected values.
        prompts.files.push_back(writeTemplate(c.templ, {QStringLiteral("<UZVARDS> <VARDS>: <%1>").arg(c.field)}));
        c.handler(request({a, b}));
        const QStringList names{QStringLiteral("Ozola_Anna_%1%2").arg(a).arg(c.suffix),
                                QStringLiteral("Ozola_Anna_%1%2").arg(b).arg(c.suffix)};
        QStringList written = out.entryList(QDir::Files);
        written.sort();
        EXPECT_EQ(written.join(u'|'), names.join(u'|')) << prompts.lastMessage().toStdString();
        const QStringList read = kv::test::RunPython3(
            "import sys, docx\nfor f in sys.argv[1:]: print(docx.Document(f).paragraphs[0].text)",
            {out.filePath(names[0]), out.filePath(names[1])});
        EXPECT_EQ(read.join(u'|'), "Ozola Anna: " + c.values[0] + "|Ozola Anna: " + c.values[1]);
    }

    // The surname takes 60 bytes in UTF-8 but the first name 120, two for each letter. The limit
    // is checked in bytes, and what is cut has to come from the name, because the ending with the
    // key must still be whole.
    const int longName = student(QString(60, u'Ā'), QString(60, u'Z'));
    const QString name = StudentFileName(longName, QStringLiteral("_DiplomaPielikumsEN.docx"));
    EXPECT_TRUE(name.endsWith(QStringLiteral("_%1_DiplomaPielikumsEN.docx").arg(longName))) << name.toStdString();
    EXPECT_TRUE(name.startsWith(QStringLiteral("ZZZ"))) << name.toStdString();
    EXPECT_LE(name.toUtf8().size(), kv::settings::SafeFileNameBytes);
}

// A name of 60 + 60 Latvian letters takes 240 bytes in UTF-8: with the key
// and the suffix it would pass the 255 bytes a file system allows a name.
// The name is cut so that the file is made, with its key and suffix whole;
// read back, the document holds the whole name.
TEST_F(StudentDocs, ALongLatvianNameStillGetsItsDocument)
{
    if (QProcess::execute("/usr/bin/python3", {"-c", "import docx"}) != 0)
        GTEST_SKIP() << "python3-docx is not installed";
    // Eleven different letters repeated six times make 66, of which 60 are kept. Each takes two
    // bytes in UTF-8, and the changing letters show where the name was cut.
    const QString first = QStringLiteral("ŠĒĀŅČĢĪĶĻŽŪ").repeated(6).left(60);
    const QString last = QStringLiteral("ŅĀĒŠŪŽĻĶĪĢČ").repeated(6).left(60);
    const int a = student(first, last);
    // A student with a short name in the same run shows that the long name affects its own file
    // alone.
    const int b = student("Līga", "Ābele");
    const int algebra = course("K-01", "Algebra", {{"GNOS_EN", "Algebra"}});
    grade(a, algebra, sem1, 8, 0, 2, 3);
    grade(b, algebra, sem1, 9, 0, 2, 3);
    prompts.files.push_back(writeTemplate("DiplomaPielKartEN.docx", {"<UZVARDS> <VARDS>"}));
    SupplementDocuments(request({a, b}), true);

    const QDir out(tempPath("out"));
    QStringList written = out.entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(written.size(), 2) << prompts.lastMessage().toStdString();
    const QString tail = QStringLiteral("_%1_DiplomaPielikumsEN.docx").arg(a);
    // Finds the long name's file by its ending with the key. value(0) gives an empty string if
    // there is no such file, which the next check reports.
    const QString name = written.filter(tail).value(0);
    ASSERT_FALSE(name.isEmpty()) << written.join(u'|').toStdString();
    EXPECT_LE(name.toUtf8().size(), 255);
    // the name cut between two letters, the key and the suffix whole
    const QString start = name.chopped(tail.size());
    // At least 60 letters must be left before the ending, enough for the whole surname.
    EXPECT_GE(start.size(), 60);
    // What is left must be an unbroken beginning of surname, underscore and first name. A cut
    // through the two bytes of a letter would leave a character that is not in the name and fail
    // here.
    EXPECT_TRUE((last + u'_' + first).startsWith(start)) << name.toStdString();
    const QStringList read = kv::test::RunPython3("import sys, docx\nprint(docx.Document(sys.argv[1]).paragraphs[0].text)",
                                                  {out.filePath(name)});
    EXPECT_EQ(read.join(u'|'), last + u' ' + first);
    EXPECT_FALSE(prompts.lastMessage().contains("Nav izveidoti")) << prompts.lastMessage().toStdString();
}

// "Pārtraukt" in the progress of a run over a whole college stops it: the
// document being made is finished, no other is begun, and the user is told
// what was made and how many students were left.
TEST_F(StudentDocs, PartrauktStopsADocumentRunHalfway)
{
    const QList<int> keys = studentsOfOneName(1600);
    ASSERT_EQ(keys.size(), 1600);
    // Lets the progress window appear without delay, so that it is already visible when the viewer
    // looks for its button. The empty value after the run puts the usual delay back.
    kv::test::setProgressShowDelay(0);
    const int stopAt = 800;
    // The viewer is called once for each finished document, which makes it a fixed point at which
    // to press the button. It looks among the open windows for a visible progress dialog and
    // clicks the button when document 800 is handed over, in the middle of the run.
    kv::core::SetFileViewer([&](const QString& file) {
        opened << file;
        if (opened.size() == stopAt)
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible())
                    d->findChild<QPushButton*>()->click();
        return true;
    });
    prompts.files.push_back(writeTemplate("StudijuKarte.docx", {"<UZVARDS> <VARDS> <PERS_KODS>"}));
    StudyCardDocuments(request(keys));
    kv::test::setProgressShowDelay({});

    // Exactly 800: the document during which the button was pressed counts as made, and the next
    // one is not begun.
    EXPECT_EQ(opened.size(), stopAt);
    EXPECT_EQ(QDir(tempPath("out")).entryList(QDir::Files).size(), stopAt);
    // The last file belongs to the student at index 799, so the run kept the order of the keys and
    // left out nobody before the stop.
    EXPECT_EQ(QFileInfo(opened.last()).fileName(), QStringLiteral("Ozola_Anna_%1_StudijuKarte.docx").arg(keys[stopAt - 1]));
    ASSERT_FALSE(prompts.messages.isEmpty());
    // A message has two parts: what the box shows, with its counts and first files, and the
    // detail, which holds the complete list.
    const auto& told = prompts.messages.last();
    EXPECT_TRUE(told.shown.startsWith("Izveidoti dokumenti: 800\n\nDokumenti saglabāti failos :\n" + opened.first()))
        << told.shown.left(2000).toStdString();
    EXPECT_TRUE(told.shown.endsWith("Darbs pārtraukts: vēl 800 studentiem dokumenti nav veidoti."))
        << told.shown.right(2000).toStdString();
    EXPECT_EQ(told.detail, "Dokumenti saglabāti failos :\n" + opened.join(u'\n'));
}

// The students a stopped run left are counted with the word that goes with
// their number: "vēl 1 studentam", "vēl 11 studentiem", "vēl 21 studentam".
TEST(StudentDocRunSummary, TheStudentsLeftAreCountedInLatvian)
{
    // The singular goes with numbers ending in 1 except 11, so 1 and 21 take "studentam" while 2
    // and 11 take "studentiem".
    const struct {
        int left;
        const char* students;
    } cases[] = {{1, "studentam"}, {2, "studentiem"}, {11, "studentiem"}, {21, "studentam"}};
    for (const auto& c : cases) {
        // The run can end early in two ways, by the user or by a failure. Each has its own
        // sentence, and the counted word must be right in both.
        for (const bool onFailure : {false, true}) {
            DocumentRun run;
            // With one document made, the summary has a list in front of the sentence, which must
            // still be the last thing in the text.
            run.made << QStringLiteral("/out/Ozola_Anna_1_StudijuKarte.docx");
            run.notDone = c.left;
            run.stoppedOnFailure = onFailure;
            const QString said = RunSummary(QStringLiteral("Dokumenti saglabāti failos :"), run).text;
            const QString expected = onFailure ? QStringLiteral("Darbs apturēts pēc pirmās kļūdas, jo tā atkārtotos "
                                                                "katram studentam: vēl %1 %2 dokumenti nav veidoti.")
                                               : QStringLiteral("Darbs pārtraukts: vēl %1 %2 dokumenti nav veidoti.");
            EXPECT_TRUE(said.endsWith(expected.arg(c.left).arg(QString::fromUtf8(c.students))))
                << c.left << (onFailure ? " after a failure: " : ": ") << said.toStdString();
        }
    }
}

// A run over a whole college ends in one box that fits the screen: how many
// documents were made and the first few, every file behind its details. A
// desktop without a program for .docx is told once, in that box, not once
// per document; every document is made all the same.
TEST_F(StudentDocs, ARunOverACollegeIsToldInOneBox)
{
    const QList<int> keys = studentsOfOneName(1600);
    ASSERT_EQ(keys.size(), 1600);
    const QString templ = writeTemplate("StudijuKarte.docx", {"<UZVARDS> <VARDS> <PERS_KODS>"});
    const QDir out(tempPath("out"));
    // The two cases differ in the answer of the desktop. When it opens files it is asked for each
    // of the 40; when it cannot, the first refusal is enough and the other 1599 documents are made
    // without asking again.
    const struct {
        const char* what;
        int students;
        bool desktopOpens;
        kv::Prompts::Icon icon;
        int asked; // files the desktop was asked to open
    } cases[] = {
        {"the desktop opens them", 40, true, kv::Prompts::Icon::Information, 40},
        {"no program for .docx", 1600, false, kv::Prompts::Icon::Warning, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QList<int> run = keys.mid(0, c.students);
        for (const QString& file : out.entryList(QDir::Files))
            QFile::remove(out.filePath(file));
        int asked = 0;
        // Replaces the fixture's viewer: it counts the requests and answers as the case says, so
        // `opened` stays empty in this test.
        kv::core::SetFileViewer([&](const QString&) {
            ++asked;
            return c.desktopOpens;
        });
        prompts.messages.clear();
        prompts.files.push_back(templ);
        StudyCardDocuments(request(run));

        ASSERT_EQ(prompts.messages.size(), 1) << prompts.messages.value(1).text.toStdString();
        const auto& said = prompts.messages[0];
        EXPECT_EQ(said.icon, c.icon);
        EXPECT_EQ(asked, c.asked);
        // Caps the height of the box; 1600 listed files would not fit on a screen.
        EXPECT_LE(said.shown.count(u'\n'), 20) << said.shown.left(2000).toStdString();
        const QString made = QString::number(c.students);
        EXPECT_TRUE(said.shown.startsWith("Izveidoti dokumenti: " + made + "\n\nDokumenti saglabāti failos :\n"))
            << said.shown.left(2000).toStdString();
        // The box lists the first ten files and gives the number of the rest: 30 for the run of
        // 40, 1590 for the run of 1600.
        EXPECT_TRUE(said.shown.contains(QStringLiteral("\n… un vēl %1 (viss saraksts – sīkākajā informācijā)")
                                            .arg(c.students - 10)))
            << said.shown.left(2000).toStdString();
        // The sentence about the missing program must be there when the desktop refused, and only
        // then, so both sides are compared as truth values.
        EXPECT_EQ(said.shown.contains("Izveidotos dokumentus (" + made
                                      + ") neizdevās atvērt. Šajā datorā nav programmas, kas atver šāda veida failus."),
                  !c.desktopOpens)
            << said.shown.left(2000).toStdString();
        // behind the details every file, in the order of the students, each written
        const QStringList detail = said.detail.split(u'\n');
        // One heading line and then one line for each student.
        ASSERT_EQ(detail.size(), c.students + 1);
        EXPECT_EQ(detail[0], "Dokumenti saglabāti failos :");
        // Matches are counted and compared once at the end, so a general failure is reported in
        // one line and not up to 1600 times.
        int named = 0;
        for (int i = 0; i < run.size(); ++i)
            named += detail[i + 1] == out.absoluteFilePath(QStringLiteral("Ozola_Anna_%1_StudijuKarte.docx").arg(run[i]))
                && QFileInfo(detail[i + 1]).isFile();
        EXPECT_EQ(named, c.students);
        EXPECT_EQ(out.entryList(QDir::Files).size(), c.students);
    }
}

// What the Word engine has to tell of each document of a run over a whole
// college is told once, in the run's one box, with its reason: a report
// folder that takes no file stops the run after the first student (every
// other would fail alike), and so does a template that is no document at
// all, named with the reason in Latvian, the zip library's own words only
// behind the details; a faulty marker in the template is named once, with
// how many documents it was met in, and every document is made.
TEST_F(StudentDocs, ARunTellsTheEnginesReasonsOnceInItsBox)
{
    const QList<int> keys = studentsOfOneName(1600);
    ASSERT_EQ(keys.size(), 1600);
    const QDir out(tempPath("out"));
    // a file where the report folder should be: no one can write into it, root neither
    const QString notAFolder = tempPath("out-is-a-file");
    {
        // Left empty and closed at the end of the block; what matters is that the path exists and
        // is not a folder, which makes the system answer ENOTDIR.
        QFile f(notAFolder);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString firstFile = QDir(notAFolder).filePath(QStringLiteral("Ozola_Anna_%1_StudijuKarte.docx").arg(keys[0]));
    const QString unclosed =
        "Atkārtojamais bloks \"[<PERS_KODS>;\" nav noslēgts ar \"]\"; tas netika aizpildīts !!!";
    // what a clerk picks by mistake: a file named .docx that is none
    const QString broken = QDir(tempPath("templates")).filePath("Bojats.docx");
    const QString stopped = "Darbs apturēts pēc pirmās kļūdas, jo tā atkārtotos katram studentam: vēl 1599 "
                            "studentiem dokumenti nav veidoti.";
    // The case with 1600 documents has to stay last: the report folder is not emptied between the
    // cases, and the first two expect no file in it.
    const struct {
        const char* what;
        QString folder;
        QStringList paragraphs; // none: the broken template
        QString said;    // the reason the box names
        QString note;    // and what it says of the run
        int written;
        QString detail = {}; // what only the details hold
    } cases[] = {
        {"a template that is no document", out.absolutePath(), {},
         "Nav izveidoti : Anna Ozola: Veidni nevar atvērt. Fails \"" + broken + "\" nav Office Open XML dokuments !!!",
         stopped, 0, QStringLiteral("Anna Ozola: Not a zip archive")},
        {"the report folder is a file", notAFolder, {"<UZVARDS> <VARDS>"},
         "Nav izveidoti : Anna Ozola: Failu \"" + firstFile + "\" neizdevās ierakstīt ("
             + QString::fromLocal8Bit(std::strerror(ENOTDIR)) + ") !!!",
         stopped, 0},
        {"a block without its end", out.absolutePath(), {"<UZVARDS> <VARDS>", "[<PERS_KODS>;"},
         "Brīdinājumi par veidni : " + unclosed + " (dokumentos: 1600)", {}, 1600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kv::core::MainFormDati().ReportOutDir = c.folder;
        prompts.messages.clear();
        // A case without paragraphs stands for a template that is plain text under the name of a
        // Word file.
        if (c.paragraphs.isEmpty()) {
            QFile f(broken);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("Šis nav Word dokuments.\n");
            prompts.files.push_back(broken);
        } else {
            prompts.files.push_back(writeTemplate("StudijuKarte.docx", c.paragraphs));
        }
        StudyCardDocuments(request(keys));

        ASSERT_EQ(prompts.messages.size(), 1) << prompts.messages.value(1).text.left(500).toStdString();
        const auto& told = prompts.messages[0];
        EXPECT_EQ(told.icon, kv::Prompts::Icon::Warning);
        // the box breaks long lines at a blank
        EXPECT_TRUE(QString(told.shown).replace(u'\n', u' ').contains(c.said)) << told.shown.left(2000).toStdString();
        // The third case has an empty note, which any text contains, so for that one the line
        // checks nothing.
        EXPECT_TRUE(told.shown.contains(c.note)) << told.shown.right(2000).toStdString();
        EXPECT_LE(told.shown.count(u'\n'), 20) << told.shown.left(2000).toStdString();
        EXPECT_EQ(out.entryList(QDir::Files).size(), c.written);
        // The technical reason may stand in the details but not in the box. section() cuts off the
        // student's name, so "Not a zip archive" alone is looked for in the shown text.
        if (!c.detail.isEmpty()) {
            EXPECT_TRUE(told.detail.contains(c.detail)) << told.detail.left(2000).toStdString();
            EXPECT_FALSE(told.shown.contains(c.detail.section(": ", 1))) << told.shown.left(2000).toStdString();
        }
    }
}

// The two templates of the study card may each hold a picture under the
// same name in other letter case (one office program saved "Image1.png",
// another "image1.png"), which the package format takes for one name. The
// joined document holds each picture under a name of its own, as that
// format compares names: the program's own reader and python-docx open it,
// each picture shows its own bytes, and every relationship reaches a part
// of the package by its exact name.
TEST_F(StudentDocs, TwoTemplatesPicturesNamedInOtherLetterCaseEachKeepTheirOwn)
{
    const int s = student("Anna", "Ozola", {{"PERS_KODS", "010101-11111"}});
    const QString templates = tempPath("templates");
    QStringList pictures;
    // Two small pictures in different colours, so their bytes differ and a picture that ended up
    // in the other one's place is noticed.
    for (const QColor colour : {QColor(Qt::blue), QColor(Qt::red)}) {
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(colour);
        pictures << tempPath(QStringLiteral("bilde%1.png").arg(pictures.size() + 1));
        ASSERT_TRUE(image.save(pictures.last(), "PNG"));
    }
    // made by python-docx, which names the picture image1.png; the first
    // template's picture then renamed Image1.png with its relationship
    ASSERT_EQ(kv::test::RunPython3(
                  "import sys, os, zipfile, docx\n"
                  "folder, first, second = sys.argv[1:4]\n"
                  "def make(name, text, picture, media):\n"
                  "    path = os.path.join(folder, name)\n"
                  "    d = docx.Document()\n"
                  "    d.add_paragraph(text)\n"
                  "    d.add_picture(picture)\n"
                  "    d.save(path)\n"
                  "    with zipfile.ZipFile(path) as z:\n"
                  "        parts = [(i.filename, z.read(i.filename)) for i in z.infolist()]\n"
                  "    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:\n"
                  "        for part, data in parts:\n"
                  "            if part == 'word/media/image1.png':\n"
                  "                part = 'word/media/' + media\n"
                  "            if part == 'word/_rels/document.xml.rels':\n"
                  "                data = data.replace(b'media/image1.png', b'media/' + media.encode())\n"
                  "            z.writestr(part, data)\n"
                  "    print(' '.join(n for n in zipfile.ZipFile(path).namelist() if n.startswith('word/media/')))\n"
                  "make('StudijuKarte_1.docx', '<UZVARDS> <VARDS>', first, 'Image1.png')\n"
                  "make('StudijuKarte_2.docx', 'Otrā lapa', second, 'image1.png')\n",
                  {templates, pictures[0], pictures[1]})
                  .join(u'|'),
              QStringLiteral("word/media/Image1.png|word/media/image1.png"));

    // Only the first template is picked. The second, StudijuKarte_2.docx, lies beside it and has
    // to be found without a question.
    prompts.files.push_back(QDir(templates).filePath("StudijuKarte_1.docx"));
    StudyCardTwoDocument(request({}, s));

    const QString file = QDir(tempPath("out")).filePath(StudentFileName(s, QStringLiteral("_StudijuKarte.docx")));
    EXPECT_EQ(prompts.lastMessage(), kv::core::FileMadeText(QStringLiteral("Dokuments saglabāts failā :"), file));
    // Catching the reader's error turns it into a recorded failure, so the independent check after
    // it still runs and shows what is wrong with the package.
    try {
        EXPECT_EQ(paragraphsOf(file).mid(0, 1), QStringList{"Ozola Anna"});
    } catch (const kv::word::WordError& e) {
        ADD_FAILURE() << "the program's own reader: " << e.text().toStdString();
    }
    // each part once as the format compares names; every relationship's
    // target there by its exact name (as python-docx looks it up); each
    // picture of the body with its own template's bytes
    EXPECT_EQ(kv::test::RunPython3(
                  "import sys, posixpath, zipfile, docx\n"
                  "from xml.etree import ElementTree\n"
                  "path, pictures = sys.argv[1], sys.argv[2:]\n"
                  "z = zipfile.ZipFile(path)\n"
                  "names = z.namelist()\n"
                  "lowered = [n.lower() for n in names]\n"
                  "print('twice:', ' '.join(sorted({n for n in lowered if lowered.count(n) > 1})))\n"
                  "missing = []\n"
                  "for rels in (n for n in names if n.endswith('.rels')):\n"
                  "    folder = posixpath.dirname(posixpath.dirname(rels))\n"
                  "    for r in ElementTree.fromstring(z.read(rels)):\n"
                  "        target = r.get('Target')\n"
                  "        if r.get('TargetMode') == 'External':\n"
                  "            continue\n"
                  "        part = target[1:] if target.startswith('/') else posixpath.normpath(posixpath.join(folder, target))\n"
                  "        if part not in names:\n"
                  "            missing.append(rels + ' ' + target)\n"
                  "print('missing:', ' '.join(missing))\n"
                  "d = docx.Document(path)\n"
                  "print(d.paragraphs[0].text)\n"
                  "A = '{http://schemas.openxmlformats.org/drawingml/2006/main}'\n"
                  "R = '{http://schemas.openxmlformats.org/officeDocument/2006/relationships}'\n"
                  "blips = list(d.element.body.iter(A + 'blip'))\n"
                  "for blip, picture in zip(blips, pictures):\n"
                  "    print(d.part.related_parts[blip.get(R + 'embed')].blob == open(picture, 'rb').read())\n"
                  "print(len(blips), 'pictures')\n",
                  {file, pictures[0], pictures[1]})
                  .join(u'|'),
              QStringLiteral("twice: |missing: |Ozola Anna|True|True|2 pictures"));
}

// A template damaged on its way (a part the filling leaves alone with a
// wrong checksum, or one bit of its compressed data flipped), or one that
// holds a part twice (a script appended a changed copy of it with Python's
// zipfile, which unzip and python-docx take), is refused at the first
// student with the reason, naming the template and the part: no document is
// written, none is told as saved, and the run stops there.
TEST_F(StudentDocs, ADamagedTemplateStopsTheRunAtTheFirstStudent)
{
    const QList<int> keys = studentsOfOneName(3);
    kv::test::docx::Fixture f;
    f.body = kv::test::docx::p("<UZVARDS> <VARDS>");
    // The sound package is built first and then damaged byte by byte, so that each faulty template
    // differs from a good one in a single known way.
    kv::word::Package sound = f.package();
    QString settings = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:settings %1>")
                           .arg(kv::test::docx::namespaces());
    // Fills the part with 64 differing values (0, 7919, 15838 and so on, taken modulo 65536) so
    // that it stays long enough after compression to have a byte well inside its data to damage.
    for (int i = 0; i < 64; ++i)
        settings += QStringLiteral("<w:rsid w:val=\"%1\"/>").arg(i * 7919 % 65536, 8, 16, QLatin1Char('0'));
    sound.set("word/settings.xml", (settings + "</w:settings>").toUtf8());
    sound.write(tempPath("Vesels.docx"));
    QFile whole(tempPath("Vesels.docx"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    // where word/settings.xml stands: its local header and its central directory entry
    const QByteArray name("word/settings.xml");
    // Looks for a header by its four-byte signature and accepts it only if the part's name stands
    // at the given distance: 30 bytes into a local header, 46 into a central directory entry. It
    // gives -1 when none matches, which the checks below turn into a failure before the offsets
    // are used.
    const auto headerOf = [&](const QByteArray& signature, int nameAt) {
        for (qsizetype at = bytes.indexOf(signature); at >= 0; at = bytes.indexOf(signature, at + 4))
            if (bytes.mid(at + nameAt, name.size()) == name)
                return at;
        return qsizetype(-1);
    };
    const qsizetype local = headerOf("PK\x03\x04", 30);
    const qsizetype central = headerOf("PK\x01\x02", 46);
    ASSERT_GE(local, 0);
    ASSERT_GE(central, 0);
    // Zip headers store numbers with the lowest byte first, so the loop starts at the last byte:
    // the bytes 34 12 give 0x1234.
    const auto number = [&](qsizetype at, int size) {
        quint32 n = 0;
        for (int i = size - 1; i >= 0; --i)
            n = n << 8 | quint8(bytes[at + i]);
        return qsizetype(n);
    };
    // The data begin after the 30 fixed bytes of the local header, the name and the extra field.
    // The last two vary in length, so their sizes are read from offsets 26 and 28.
    const qsizetype data = local + 30 + number(local + 26, 2) + number(local + 28, 2);
    // Taken from the central directory, because the zip format allows a local header to leave the
    // size at zero and give it after the data.
    const qsizetype packed = number(central + 20, 4);
    ASSERT_GT(packed, 64);

    QByteArray wrongChecksum = bytes;
    // The checksum stands in both headers. Changing both in the same way keeps them in agreement,
    // so only the comparison with the data itself can show the damage.
    for (const qsizetype crc : {local + 14, central + 16})
        wrongChecksum[crc] = char(wrongChecksum[crc] ^ 0x5A);
    QByteArray flippedBit = bytes;
    // One bit in the middle of the compressed data, away from the headers, whose fields all stay
    // correct.
    flippedBit[data + packed / 2] = char(flippedBit[data + packed / 2] ^ 0x08);

    // the template "updated" by a script: the changed body appended as Python's zipfile appends
    kv::test::docx::Fixture changed;
    changed.body = kv::test::docx::p("<UZVARDS> <VARDS> <PERS_KODS>");
    // python-docx reads the copy appended last
    ASSERT_EQ(kv::test::RunPython3("import sys, warnings, zipfile, docx\n"
                                   "warnings.simplefilter('ignore')\n"
                                   "with zipfile.ZipFile(sys.argv[1], 'a', zipfile.ZIP_DEFLATED) as z:\n"
                                   "    z.writestr('word/document.xml', sys.argv[2])\n"
                                   "print(docx.Document(sys.argv[1]).paragraphs[0].text)",
                                   {tempPath("Vesels.docx"), QString::fromUtf8(changed.package().data("word/document.xml"))}),
              QStringList{"<UZVARDS> <VARDS> <PERS_KODS>"});
    // Read again because the script has changed the file on disk; `bytes` still holds the sound
    // template from before.
    QFile appended(tempPath("Vesels.docx"));
    ASSERT_TRUE(appended.open(QIODevice::ReadOnly));
    const QByteArray twice = appended.readAll();

    const QString damaged = QDir(tempPath("templates")).filePath("Bojats.docx");
    const QString out = tempPath("out");
    const struct {
        const char* what;
        QByteArray file;
        QString part;       // as the refusal names it
        bool unzipTakesIt;  // what unzip -t says of it
    } cases[] = {
        {"a wrong checksum", wrongChecksum, "word/settings.xml", false},
        {"one bit flipped", flippedBit, "word/settings.xml", false},
        {"word/document.xml twice", twice, "word/document.xml atkārtojas", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The inner block closes the file, and so writes it out in full, before unzip and the
            // handler read it.
            QFile templ(damaged);
            ASSERT_TRUE(templ.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(templ.write(c.file), c.file.size());
        }
        // what an independent reader says of it
        QProcess unzip;
        unzip.start("unzip", {"-tqq", damaged});
        ASSERT_TRUE(kv::test::WaitFinished(unzip));
        // unzip refuses the two damaged files but accepts the one with a part twice. This last
        // case therefore shows that the program refuses a template other tools would take.
        EXPECT_EQ(unzip.exitCode() == 0, c.unzipTakesIt);

        prompts.messages.clear();
        prompts.files.push_back(damaged);
        StudyCardDocuments(request(keys));

        ASSERT_EQ(prompts.messages.size(), 1);
        const QString told = QString(prompts.messages[0].shown).replace(u'\n', u' ');
        EXPECT_TRUE(told.contains("Nav izveidoti : Anna Ozola: Veidni nevar atvērt. Fails \"" + damaged
                                  + "\" ir bojāts (daļa " + c.part + ") !!!"))
            << told.toStdString();
        EXPECT_TRUE(told.contains("Darbs apturēts pēc pirmās kļūdas, jo tā atkārtotos katram studentam: vēl 2 "
                                  "studentiem dokumenti nav veidoti."))
            << told.toStdString();
        // No document was made, so the box may not contain the word for saved files at all.
        EXPECT_FALSE(told.contains("saglabāti")) << told.toStdString();
        EXPECT_EQ(filesIn(out).join(u'|'), QString());
    }
}

// A report disk that fills during a run: the documents written before are
// whole; the first one the disk refuses is told with the system's words and
// stops the run at once (every next one would meet the same), and nothing
// of it is left in the folder.
TEST_F(StudentDocs, AFullReportDiskStopsTheRunWithTheSystemsWords)
{
    // A file system of 256 KiB of its own, so that it can be filled without touching the disk the
    // tests run on.
    kv::test::SmallDisk disk(tempPath("pilns"), 256 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << "a small disk needs root";
    const QList<int> keys = studentsOfOneName(40);
    // The template lies in the ordinary temporary folder and takes no room on the small disk.
    const QString templ = writeTemplate("StudijuKarte.docx", {"<UZVARDS> <VARDS> <PERS_KODS>"});
    kv::core::MainFormDati().ReportOutDir = disk.path();
    ASSERT_TRUE(disk.fill(2)); // room for two documents
    prompts.files.push_back(templ);
    StudyCardDocuments(request(keys));

    const QDir out(disk.path());
    const QStringList made = filesIn(disk.path());
    // The list leaves out the disk's own filler but would show a hidden remainder, so two entries
    // mean that the refused third document left nothing behind.
    ASSERT_EQ(made.size(), 2);
    for (int i = 0; i < made.size(); ++i)
        EXPECT_EQ(made[i], QStringLiteral("Ozola_Anna_%1_StudijuKarte.docx").arg(keys[i]));
    ASSERT_EQ(prompts.messages.size(), 1);
    const QString told = QString(prompts.messages[0].shown).replace(u'\n', u' ');
    EXPECT_TRUE(told.contains("Nav izveidoti : Anna Ozola: Failu \""
                              + out.filePath(QStringLiteral("Ozola_Anna_%1_StudijuKarte.docx").arg(keys[2]))
                              + "\" neizdevās ierakstīt (" + QString::fromLocal8Bit(std::strerror(ENOSPC)) + ") !!!"))
        << told.toStdString();
    // Of 40 students two have their documents and the third failed, which leaves 37.
    EXPECT_TRUE(told.contains("Darbs apturēts pēc pirmās kļūdas, jo tā atkārtotos katram studentam: vēl 37 "
                              "studentiem dokumenti nav veidoti."))
        << told.toStdString();
    // what was written reads back whole in independent readers
    for (const QString& file : made) {
        QProcess unzip;
        // With -t unzip checks every part against its checksum without unpacking, so an exit code
        // of 0 means that the file was written to its end.
        unzip.start("unzip", {"-tqq", out.filePath(file)});
        ASSERT_TRUE(kv::test::WaitFinished(unzip));
        EXPECT_EQ(unzip.exitCode(), 0) << file.toStdString();
    }
    EXPECT_EQ(kv::test::RunPython3("import sys, docx\nfor f in sys.argv[1:]: print(docx.Document(f).paragraphs[0].text)",
                                   {out.filePath(made[0]), out.filePath(made[1])}),
              (QStringList{"Ozola Anna P-1", "Ozola Anna P-2"}));
}

// A disk that takes no file now stops a run over students at once, whatever
// the system's word for it: no room left, a used-up quota, a file-size
// limit, a disk mounted read-only; every next student's document would meet
// the same. Here it is the disk of the private temporary folder, where each
// document is written before it is placed, while the report folder takes
// files: only the system's word tells the run that no document will be
// written. The folder is named when its disk refused, the document when the
// limit on file sizes did. A quota is stood in for (no disk here has one);
// the full and the read-only disk need root.
TEST_F(StudentDocs, EveryDiskRefusalStopsTheRunAtOnce)
{
    const QList<int> keys = studentsOfOneName(3);
    kv::test::docx::Fixture f;
    f.body = kv::test::docx::p("<UZVARDS> <VARDS> <PERS_KODS>");
    // a picture that makes every document larger than the limit below
    QByteArray picture(64 * 1024, Qt::Uninitialized);
    // Random bytes hardly compress, so the finished document stays near 64 KiB, well above the
    // limit of 16 KiB. The buffer is filled in units of four bytes, hence the division.
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(picture.data()), picture.size() / 4);
    f.media = {{"foto.png", picture}};
    const QString templ = QDir(tempPath("templates")).filePath("StudijuKarte.docx");
    f.write(templ);

    kv::test::SmallDisk disk(tempPath("tmp"), 256 * 1024);
    // Moves the temporary folder onto the small disk for this test. The members keep the old value
    // before the constructor sets the new one, and the destructor puts it back, or removes the
    // variable if there was none. Declared after the disk, it is undone before the disk goes away.
    struct OwnTemp {
        QByteArray old = qgetenv("TMPDIR");
        bool had = qEnvironmentVariableIsSet("TMPDIR");
        explicit OwnTemp(const QString& folder) { qputenv("TMPDIR", QFile::encodeName(folder)); }
        ~OwnTemp() { had ? qputenv("TMPDIR", old) : qunsetenv("TMPDIR"); }
    } temp(disk.path());
    // Must be asked for after TMPDIR has changed; the check below makes sure that the folder
    // really lies on the small disk, without which the cases would prove nothing.
    const kv::settings::Checked<QString> work = kv::settings::privateTempFolder();
    ASSERT_TRUE(work);
    ASSERT_TRUE(work->startsWith(disk.path() + "/kolvara-")) << work->toStdString();
    const QString out = tempPath("out");
    const auto words = [](int code) { return QString::fromLocal8Bit(std::strerror(code)); };
    const QString folderSaid = "Mapē \"" + *work + "\" neizdevās ierakstīt failu (%1) !!!";
    // Limit and quota begin when the object is made and end when it is destroyed. An optional lets
    // a case start one in refuse and end it in giveBack.
    std::optional<kv::test::FileSizeLimit> limit;
    std::optional<kv::test::UsedUpQuota> quota;
    // Each case brings about one refusal, takes it back, and names the message expected for it.
    // Three of them name the private folder; the file-size limit names the first student's
    // document, since the folder itself still takes files.
    const struct {
        const char* what;
        bool needsDisk;
        std::function<bool()> refuse;
        std::function<void()> giveBack;
        QString said;
    } cases[] = {
        {"a full disk", true, [&] { return disk.fill(0); }, [&] { disk.release(); }, folderSaid.arg(words(ENOSPC))},
        {"a used-up quota", false,
         [&] {
             quota.emplace(*work);
             return quota->isSet();
         },
         [&] { quota.reset(); }, folderSaid.arg(words(EDQUOT))},
        {"a file-size limit", false,
         [&] {
             limit.emplace(16 * 1024);
             return limit->isSet();
         },
         [&] { limit.reset(); },
         "Failu \"" + QDir(out).filePath(QStringLiteral("Ozola_Anna_%1_StudijuKarte.docx").arg(keys[0]))
             + "\" neizdevās ierakstīt (" + words(EFBIG) + ") !!!"},
        {"a disk mounted read-only", true, [&] { return disk.remount(true); }, [&] { disk.remount(false); },
         folderSaid.arg(words(EROFS))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the cases that need a mounted disk are left out without root. The quota and the
        // size limit still run, so the test as a whole is not skipped.
        if (c.needsDisk && !disk.isMounted()) {
            std::printf("[  NOTE    ] %s left out: a small disk needs root\n", c.what);
            continue;
        }
        prompts.messages.clear();
        prompts.files.push_back(templ);
        {
            // Lifts the refusal when the block ends, even if the assertion inside returns early.
            // It has to happen before the next case starts, or that one would meet two refusals at
            // once.
            const struct Undo {
                const std::function<void()>& giveBack;
                ~Undo() { giveBack(); }
            } undo{c.giveBack};
            ASSERT_TRUE(c.refuse());
            StudyCardDocuments(request(keys));
        }

        ASSERT_EQ(prompts.messages.size(), 1);
        const QString told = QString(prompts.messages[0].shown).replace(u'\n', u' ');
        EXPECT_TRUE(told.contains("Nav izveidoti : Anna Ozola: " + c.said)) << told.toStdString();
        EXPECT_TRUE(told.contains("Darbs apturēts pēc pirmās kļūdas, jo tā atkārtotos katram studentam: vēl 2 "
                                  "studentiem dokumenti nav veidoti."))
            << told.toStdString();
        // Neither the report folder nor the private one may keep anything, a half-written hidden
        // file included.
        EXPECT_EQ(filesIn(out).join(u'|'), QString());
        EXPECT_EQ(filesIn(*work).join(u'|'), QString());
    }
}

// Each run reads through statements of its own, prepared on the database of
// the session it runs in: a second run after the session moved to another
// database reads that one.
TEST_F(StudentDocs, ASecondRunReadsTheDatabaseTheSessionHasThen)
{
    const QList<int> keys = studentsOfOneName(2);
    const QString templ = writeTemplate("StudijuKarte.docx", {"<UZVARDS> <VARDS> <PERS_KODS>"});
    const QDir out(tempPath("out"));
    // One complete run from an empty folder: it makes the documents and returns their paragraphs
    // in the order of the file names, so two runs can be compared directly.
    const auto run = [&] {
        for (const QString& file : out.entryList(QDir::Files))
            QFile::remove(out.filePath(file));
        prompts.messages.clear();
        prompts.files.push_back(templ);
        StudyCardDocuments(request(keys));
        QStringList texts;
        for (const QString& file : out.entryList(QDir::Files, QDir::Name))
            texts << paragraphsOf(out.filePath(file));
        return texts;
    };
    EXPECT_EQ(run(), (QStringList{"Ozola Anna P-1", "Ozola Anna P-2"}));

    // the same students in a second database, under other names
    auto& session = kv::core::MainFormDati();
    // The file is closed before it is copied, and the same database object is then opened on the
    // copy. The object stays the same while its contents change, so a statement kept from the
    // first run would be tied to a connection that no longer exists.
    session.STUDENTS_DB.close();
    const QString second = tempPath("otra.fdb");
    ASSERT_TRUE(QFile::copy(databaseFile(), second));
    session.STUDENTS_DB.open(second, connectionOptions());
    // Runs on the second database, as the session has moved by now. The keys are the same in both,
    // so the first name alone tells which one a run has read.
    exec("UPDATE N_STUDENTS SET VARDS = 'Ilze' WHERE PERS_KODS STARTING WITH 'P-'");
    EXPECT_EQ(run(), (QStringList{"Ozola Ilze P-1", "Ozola Ilze P-2"}))
        << (prompts.messages.isEmpty() ? std::string() : prompts.messages[0].text.toStdString());
}

TEST_F(StudentDocs, EnglishSupplementReadsBackInAnIndependentReader)
{
    // the Debian package's interpreter first: a private one may lack the module
    QString python;
    // Takes the first interpreter that exists and can import the module; once one is found, the
    // emptiness check keeps the other from being tried.
    for (const QString& candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")})
        if (python.isEmpty() && !QStandardPaths::findExecutable(candidate).isEmpty()
            && QProcess::execute(candidate, {"-c", "import docx"}) == 0)
            python = candidate;
    if (python.isEmpty())
        GTEST_SKIP() << "python3-docx is not installed";
    // The thesis title in English comes from a column of its own and must follow the English
    // course name in the finished document.
    const int a = student("Līga", "Ābele", {{"DIPLOMD_TEMA_EN", "Network security"}});
    const int c = course("K-09", "Diplomdarbs", {{"GNOS_EN", "Diploma thesis"}, {"IZVELE", 4}});
    grade(a, c, sem1, 9, 0, 2, 3);
    writeTemplate("DiplomaPielKartEN.docx", {"<VARDS> <UZVARDS>", "<Kursa_Nos_EN>: <Atz_Atsifr>"});
    prompts.files.push_back(QDir(tempPath("templates")).filePath("DiplomaPielKartEN.docx"));
    SupplementDocuments(request({a}), true);
    ASSERT_EQ(opened.size(), 1) << prompts.lastMessage().toStdString();
    // Read by a separate program, so a mistake shared by the program's writer and its reader
    // cannot hide. The line break after the last print is trimmed off before comparing.
    QProcess py;
    py.start(python, {"-c", "import sys, docx\nfor p in docx.Document(sys.argv[1]).paragraphs: print(p.text)",
                         opened[0]});
    ASSERT_TRUE(kv::test::WaitFinished(py));
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(),
              "Līga Ābele\nDiploma thesis Network security: 9 (excellent)");
}

TEST_F(StudentDocs, ClosingTheSemesterPickerStopsTheExamSheets)
{
    const int s = student("Līga", "Ābele");
    writeTemplate("IndividIeskLapa.docx", {"<UZVARDS>", "[<KURSA_NOS> <KONTR_VEIDS>; ]"});
    // The answer "0" is what the handler gets when no semester was chosen. It must stop with a
    // message before any document is made.
    kv::affairs::SetSemesterPicker([](QWidget*) { return QStringLiteral("0"); });
    ExamSheetDocuments(request({s}));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(prompts.lastMessage(), "Semestris nav izvēlēts, dokumenti netiek veidoti !!!");

    // The same student now has a grade in the semester the picker gives. The second call shows
    // that the earlier refusal leaves nothing behind that would stop a later run.
    grade(s, course("K-01", "Algebra"), sem1, 8, 0, 2, 3);
    kv::affairs::SetSemesterPicker([this](QWidget*) { return QString::number(sem1); });
    prompts.files.push_back(QDir(tempPath("templates")).filePath("IndividIeskLapa.docx"));
    ExamSheetDocuments(request({s}));
    ASSERT_EQ(opened.size(), 1) << prompts.lastMessage().toStdString();
    EXPECT_EQ(paragraphsOf(opened[0]).value(1), "Algebra Eksāmens; ");
}

// ---- final grades file ----

TEST_F(StudentDocs, FinalGradesFileMatchesTheGoldenFile)
{
    const int a = student("Līga", "Ābele", {{"PERS_KODS", "010101-11111"}});
    const int b = student("Juris", "Čakste", {{"PERS_KODS", "020202-22222"}});
    const int same = student("Juris", "Čakste", {{"PERS_KODS", "030303-33333"}});
    // A student without any grade goes into the list on purpose, both among the others and alone
    // further down.
    const int none = student("Bez", "Atzīmēm");
    // The names hold a semicolon, which the file uses between its columns, and in the next course
    // quotation marks, so the golden file also covers how such characters are written.
    const int alg = course("K-01", "Algebra; pamati", {{"KREDITPUNKTI", 2}});
    const int fiz = course("K-02", "Fizika \"A\"", {{"KREDITPUNKTI", 3.5}});
    const int pr = course("K-03", "Prakse", {{"KREDITPUNKTI", 1}});
    course("K-04", "Sports", {{"KREDITPUNKTI", 1}, {"NAVUZDIPLOMA", "T"}});
    grade(a, alg, sem1, 4, 0, 2, 3, QDate(2023, 1, 10));
    grade(a, alg, sem2, 7, 0, 2, 3, QDate(2023, 6, 10)); // the retake is the final grade
    grade(a, fiz, sem1, 9, 1, 3.5, 5);
    grade(a, pr, sem1, 0, 3, 1, 1);
    // The key is kept so that this grade can be marked for the diploma below. The mark makes the 6
    // final, although a later 9 exists for the same course.
    const int marked = grade(b, alg, sem1, 6, 0, 2, 3, QDate(2023, 1, 10));
    grade(b, alg, sem2, 9, 0, 2, 3, QDate(2023, 6, 10));
    exec("UPDATE O_ATZIMES SET ATZ_UZ_DIPLOMA = 'T' WHERE ISN = :I", {{"I", marked}});
    grade(b, pr, sem1, 4, 3, 1, 1);
    grade(same, pr, sem1, 1, 3, 1, 1);

    // The students are passed in an order that is neither that of their keys nor that of their
    // names, and two of them share a name.
    const QByteArray bytes = FinalGradesCsv(tr(), {none, b, a, same}, u',');
    QFile golden(kv::test::fixturePath(QStringLiteral("affairs/GalaAtzimesStudijuKursos.csv")));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    // The decoded texts are compared first because a difference is then readable in the report.
    // The bytes are compared afterwards, after going back to the start of the file, so that the
    // code page is checked as well.
    EXPECT_EQ(kv::cp1257::decode(bytes).toStdString(), kv::cp1257::decode(golden.readAll()).toStdString());
    golden.seek(0);
    EXPECT_EQ(bytes, golden.readAll());

    // nothing graded: the four heading lines only
    const QStringList lines = kv::cp1257::decode(FinalGradesCsv(tr(), {none}, u',')).split("\r\n");
    // Four lines that each end in a line break give five pieces when split, the last one empty.
    EXPECT_EQ(lines.size(), 5);
    EXPECT_EQ(lines.value(2), ";;");
    EXPECT_EQ(lines.value(4), "");

    // the menu's handler writes it to the report folder
    FinalGradesFile(request({a, b}));
    EXPECT_TRUE(QFileInfo::exists(QDir(tempPath("out")).filePath("GalaAtzimesStudijuKursos.csv")));
    EXPECT_TRUE(prompts.lastMessage().startsWith("Atskaites fails GalaAtzimesStudijuKursos.csv izveidots !!!"));
}

// A final grades file the system will not write is told in the box by the
// system's reason; the earlier file stays as it was and nothing is left
// beside it.
TEST_F(StudentDocs, AFinalGradesFileNotWrittenIsToldByTheSystemsReason)
{
    const int a = student("Līga", "Ābele", {{"PERS_KODS", "010101-11111"}});
    // Runs the same three steps for each kind of refused write: point the report folder at the
    // prepared stage and clear the messages, try to write the file, then check the box. The
    // handler gives back an empty string when no file was written.
    kv::test::eachRefusedWrite(
        tempPath("atteikts"), QStringLiteral("GalaAtzimesStudijuKursos.csv"),
        [&](kv::test::RefusedWriteStage& stage) {
            kv::core::MainFormDati().ReportOutDir = stage.folder();
            prompts.messages.clear();
        },
        [&](kv::test::RefusedWriteStage&) { EXPECT_EQ(FinalGradesFile(request({a})), QString()); },
        [&](const kv::test::RefusedWrite&, kv::test::RefusedWriteStage& stage) {
            kv::test::expectToldOnce(prompts, stage.said());
        });
}

// Checks which of several grades in one course counts as final. A grade marked for the diploma
// wins; otherwise the latest with a real mark, and if all are pass/fail, the latest of those.
TEST(FinalGradeRule, DiplomaMarkElseLatestGradedElseLatest)
{
    struct Case {
        const char* what;
        QList<CourseGrade> rows;
        int isn;
    };
    const QDate d1(2023, 1, 1), d2(2023, 6, 1);
    // A row reads key, mark, kind, credit points, diploma mark, date. In the first case grade 3 is
    // the newest but of the pass/fail kind 3, so the choice is between 1 and 2, and 1 has the
    // later date. Equal dates are decided by the higher key, 4 over 3, and a missing date counts
    // as earlier than any other.
    const Case cases[] = {
        {"latest graded", {{1, 5, 0, 2, false, d2}, {2, 7, 0, 2, false, d1}, {3, 1, 3, 2, false, QDate(2024, 1, 1)}}, 1},
        {"diploma mark", {{1, 5, 0, 2, true, d1}, {2, 7, 0, 2, false, d2}}, 1},
        {"same date: later key", {{4, 5, 0, 2, false, d1}, {3, 7, 0, 2, false, d1}}, 4},
        {"no date is earliest", {{1, 5, 0, 2, false, QVariant()}, {2, 7, 1, 2, false, d1}}, 2},
        {"pass/fail only", {{1, 0, 3, 2, false, d1}, {2, 1, 3, 2, false, d2}}, 2},
    };
    for (const Case& c : cases) {
        const auto f = FinalCourseGrade(c.rows);
        ASSERT_TRUE(f.has_value()) << c.what;
        EXPECT_EQ(f->isn, c.isn) << c.what;
    }
    // Without any grade there is no final one, so callers have to test the result before using it.
    EXPECT_FALSE(FinalCourseGrade({}).has_value());
}
