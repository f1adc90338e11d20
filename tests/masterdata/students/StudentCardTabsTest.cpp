/*
 * Opens the shared student card on rows stored by the fixture and works its tabs from inside the
 * card's own modal loop. Once the card has closed, the tests check the tables, the change log and
 * the questions and messages the prompts recorded. Answers and file names have to be queued before
 * the action that asks for them, because the question is put and answered within that one call.
 * The card, the file viewer and the registry outlive a single test body, so whatever a test
 * installs there has to be taken out again.
 */
#include "masterdata/students/StudentFixture.h"

#include "core/GradeEditor.h"
#include "core/WindowIds.h"
#include "core/Registry.h"
#include "core/ui/KeyedGrid.h"
#include "core/FileViewing.h"
#include "masterdata/students/PictureBox.h"
#include "masterdata/students/RegisterStudents.h"
#include "masterdata/students/ArchiveEditor.h"
#include "masterdata/students/StudentArchiveTab.h"
#include "support/Workstation.h"
#include "masterdata/students/StudentAutoInvoiceTab.h"
#include "masterdata/students/StudentRecordTabs.h"
#include "masterdata/students/TStudentuAtlase.h"
#include "masterdata/students/Tn_students.h"
#include "platform/clock/Clock.h"
#include "platform/db/Query.h"
#include "core/Session.h"
#include "masterdata/students/StudentTabs.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

using namespace kv::masterdata;
using kv::db::Query;

using kv::test::onModal;
using kv::test::whenModal;

namespace {

// Notes the files the desktop would open.
struct RecordingOpener {
    // Paths in the order they were handed to the viewer, so a test can check both how many files
    // were opened and which came first.
    QStringList opened;
};

// Fixture with one student, one course, one semester and two grades. The grades differ in mark and
// in credits, so a filtered list can be told from a full one by its sum alone.
class StudentCardTabsTest : public kv::test::StudentDbTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first: the rows below are inserted into its database and refer to
        // its programme.
        StudentDbTest::SetUp();
        student = addStudent("Anna", "Ābele");
        course = insertRow("INSERT INTO N_STUDKURSS (ISSTUDPROGR, GNOS) VALUES (:P, 'Ķīmija') RETURNING ISN",
                                           {{"P", programme}});
        const int teacher = insertRow("INSERT INTO N_PASNIEDZEJS (VARDS, UZVARDS) VALUES ('Ilze', 'Kalna') RETURNING ISN");
        semester = addSemester(programme, "2023/2024", 1, "Rudens");
        // Grade 8 carries 2 credits and grade 2 carries 3, so all grades add up to 5 credits and
        // the failed one alone to 3.
        for (const auto& [grade, credits] : QList<QPair<int, double>>{{8, 2}, {2, 3}})
            exec("INSERT INTO O_ATZIMES (ISSTUDENTS, ISSTUDKURSS, ISPASNIEDZEJS, ISSEMESTRIS, ATZIME, VEIDS, KREDITPUNKTI) "
                 "VALUES (:S, :C, :T, :SEM, :A, 0, :K)",
                 {{"S", student}, {"C", course}, {"T", teacher}, {"SEM", semester}, {"A", grade}, {"K", credits}});
        commit();
        // Stands in for the desktop's viewer, so no outside program starts during a test. The
        // lambda holds this fixture's pointer and must be removed again before the fixture is
        // gone.
        kv::core::SetFileViewer([this](const QString& path) {
            opener.opened << path;
            return true;
        });
    }
    // The viewer is reset first because its lambda points into this object. The shared card and
    // selection window go next, before the base class takes down what they were working on, so
    // that neither carries its state into the following test.
    void TearDown() override
    {
        kv::core::SetFileViewer({});
        delete SharedStudentCard(nullptr);
        delete SharedStudentSelection(nullptr);
        StudentDbTest::TearDown();
    }
    // Opens the card on the student, shows the tab and runs `inside`.
    void onTab(const QString& caption, const std::function<void(Tn_students*)>& inside)
    {
        Tn_students* card = SharedStudentCard(nullptr);
        // The key is set before exec() so that the card opens on this student.
        card->EditKey = student;
        // Has to be arranged before exec(), which blocks until the dialog closes. The references
        // captured here stay valid because exec() returns before this method does. If no tab has
        // the caption, the current tab simply stays in front and `inside` still runs.
        whenModal([&](QDialog*) {
            for (int i = 0; i < card->tabs()->count(); ++i)
                if (card->tabs()->tabText(i) == caption)
                    card->tabs()->setCurrentIndex(i);
            inside(card);
        });
        card->exec();
    }
    // Keys of the rows stored by SetUp(); 0 until then.
    int student = 0, course = 0, semester = 0;
    RecordingOpener opener;
};

// Follows the two grades through the tab: 5,0 credits unfiltered, 3,0 with only the failed grade
// shown, then one grade and one log row left after the delete.
TEST_F(StudentCardTabsTest, GradesTabFiltersAndSumsAndDeletesByRight)
{
    // the credit sum as the workstation writes decimals
    const kv::test::WorkstationPoint workstation(u',');
    onTab("Sekmes", [&](Tn_students* card) {
        StudentGradesTab* tab = card->gradesTab();
        EXPECT_EQ(tab->grid()->count(), 2);
        EXPECT_EQ(tab->creditSum()->text(), "5,0");
        EXPECT_EQ(tab->grid()->currentValue("GRADE_TEXT").toString().isEmpty(), false);
        // Only the grade 2 row remains listed, which makes it the one the delete below acts on.
        tab->filter()->button(GradesFailed)->click();
        EXPECT_EQ(tab->grid()->count(), 1);
        EXPECT_EQ(tab->creditSum()->text(), "3,0");
        EXPECT_TRUE(tab->deleteAction()->isEnabled());
        prompts.answers = {kv::Prompts::Answer::Yes};
        tab->deleteAction()->trigger();
        EXPECT_EQ(prompts.questions.last(), QStringLiteral("Vai tiešām vēlaties dzēst Ķīmija ?"));
        // The filter is still on, so the list is empty although the grade 8 row is still stored;
        // the count after the card closes shows that one.
        EXPECT_EQ(tab->grid()->count(), 0);
        // no one-grade editor is provided here: its buttons stay off
        EXPECT_FALSE(tab->newAction()->isEnabled());
        EXPECT_FALSE(tab->copyAction()->isEnabled());
        EXPECT_FALSE(tab->editAction()->isEnabled());
    });
    EXPECT_EQ(count("O_ATZIMES"), 1);
    EXPECT_EQ(logRows("O_ATZIMES").size(), 1);

    // Opens the same tab again under a user with different rights, for whom deleting must be off.
    actAs("SKATITAJS", "03_TFFF17_TFFF");
    onTab("Sekmes", [&](Tn_students* card) { EXPECT_FALSE(card->gradesTab()->deleteAction()->isEnabled()); });
}

TEST_F(StudentCardTabsTest, OrdersAndPlanTabs)
{
    exec("INSERT INTO N_PAVELES (ISN, GNOS) VALUES (40, 'Imatrikulācija')");
    exec("INSERT INTO O_PAVELE_HD (ISN, DATUMS, NUMURS, ISPAVELE, DZESTS) VALUES (600, '2023-09-01', 'R-9', 40, 0)");
    // The order is split into a header and a line per student. The tab is expected to give the
    // header's key, 600, as the current key, not the key of this line.
    exec("INSERT INTO O_PAVELE_DT (ISPAVELE_HD, ISSTUDENTS, DZESTS) VALUES (600, :S, 0)", {{"S", student}});
    exec("INSERT INTO O_STUDPLANI (ISSTUDENTS, ISSTUDKURSS, SEMESTRIS, ISSEMESTRIS, MAC_GADS, KONTR_VEIDS) "
         "VALUES (:S, :C, 2, :SEM, '2024/2025', 1)", {{"S", student}, {"C", course}, {"SEM", semester}});
    commit();
    // The find button depends on what is registered, so an entry left by another test would turn
    // it on and break the check below.
    kv::core::Registry::instance().clear();
    onTab("Rīkojumi", [&](Tn_students* card) {
        EXPECT_EQ(card->ordersTab()->grid()->count(), 1);
        EXPECT_EQ(card->ordersTab()->grid()->currentKey(), 600);
        // the orders window belongs to student affairs and is not registered here
        EXPECT_FALSE(card->ordersTab()->findButton()->isEnabled());
    });
    onTab("Studiju plāns", [&](Tn_students* card) {
        StudentPlanTab* tab = card->planTab();
        // A failed ASSERT leaves only this lambda; the card still closes and the checks after
        // onTab() still run.
        ASSERT_EQ(tab->grid()->count(), 1);
        // The first click is made with nothing selected and must only bring up the message. The
        // second, with the row selected, creates the grade.
        tab->grid()->clearSelection();
        tab->examButton()->click();
        EXPECT_EQ(prompts.lastMessage(), QStringLiteral("Lūdzu atlasat vismaz vienu studiju kursu !!!"));
        tab->grid()->selectAll();
        tab->examButton()->click();
    });
    // The set-up gives its grades no MAC_GADS, so the one match is the grade made from the plan
    // row. A count of exactly 1 also shows that the click without a selection stored nothing.
    EXPECT_EQ(count("O_ATZIMES", "MAC_GADS='2024/2025' AND ISSTUDENTS=:S", {{"S", student}}), 1);
}

// Takes an archive document through its states: an untouched addition dropped silently, a changed
// one dropped after a question, a refused save, a completed save and the display of the stored
// scan.
TEST_F(StudentCardTabsTest, ArchiveDocumentAddedCancelledAndShown)
{
    const QString scanFile = pictureFile("scan.jpg", "JPEG", Qt::cyan);
    onTab("Arhīva dokumenti", [&](Tn_students* card) {
        StudentArchiveTab* tab = card->archiveTab();
        ArchiveEditor* e = tab->editor();
        // Finds the entry field bound to a column. The cast gives null for a widget that is not a
        // line edit, so it is used here for text columns only.
        auto field = [&](const char* column) { return qobject_cast<QLineEdit*>(e->binder().widget(column)); };
        EXPECT_EQ(tab->grid()->count(), 0);
        // an addition left untouched is dropped by going back to the list
        tab->newAction()->trigger();
        EXPECT_TRUE(e->isEditing());
        // Today's date is filled in by the editor itself and does not count as typed: leaving the
        // entry right after this asks nothing.
        EXPECT_EQ(field("DAT_PIENEM")->text(), kv::clock::today().toString("dd.MM.yyyy"));
        kv::test::clickInto(tab->grid());
        EXPECT_FALSE(e->isEditing());
        EXPECT_TRUE(prompts.questions.isEmpty());
        // one with something typed is never dropped unasked
        tab->newAction()->trigger();
        field("KODS")->setText("K-1");
        // No discards the addition, so editing ends after exactly one question and without a
        // stored row.
        prompts.answers = {kv::Prompts::Answer::No};
        kv::test::clickInto(tab->grid());
        EXPECT_EQ(prompts.questions.size(), 1);
        EXPECT_FALSE(e->isEditing());

        tab->newAction()->trigger();
        EXPECT_FALSE(tab->newAction()->isEnabled());
        EXPECT_TRUE(tab->saveAction()->isEnabled());
        EXPECT_TRUE(tab->linkAction()->isEnabled());
        // A refused save leaves the editor open, which is why the missing fields can be filled in
        // below without starting a new addition.
        EXPECT_FALSE(tab->saveEditing());
        EXPECT_EQ(prompts.lastMessage(), QStringLiteral("Nav aizpildīts dokumenta veids !!!"));
        field("DOK_VEIDS")->setText("Diploms");
        field("DOK_NOS")->setText("Vidusskolas diploms");
        field("NUMURS")->setText("D-17");
        // The file prompts take these in order: loadScan() gets the picture and the link action
        // gets the document, so swapping the two calls below would swap the files.
        prompts.files = {scanFile, QStringLiteral("/dati/ligums.docx")};
        e->loadScan();
        tab->linkAction()->trigger();
        EXPECT_EQ(field("LINKS")->text(), QStringLiteral("/dati/ligums.docx"));
        EXPECT_TRUE(tab->saveEditing());
        EXPECT_FALSE(e->isEditing());
        EXPECT_FALSE(tab->linkAction()->isEnabled());
        EXPECT_EQ(tab->grid()->count(), 1);
        // the entry shows the saved document, scan included, read-only
        EXPECT_FALSE(e->scan()->isEmpty());
        EXPECT_TRUE(field("DOK_VEIDS")->isReadOnly());
        EXPECT_EQ(field("NUMURS")->text(), QStringLiteral("D-17"));
        tab->showScanAction()->trigger();
    });
    EXPECT_EQ(count("O_DOCARHIVS", "ISSTUDENTS=:S AND LINKS='/dati/ligums.docx' AND DOK_SCAN IS NOT NULL", {{"S", student}}), 1);
    ASSERT_EQ(opener.opened.size(), 1);
    // The file name is built from the document's key, so a document with key 1 would be shown as
    // BILDE_1.JPG.
    EXPECT_TRUE(opener.opened[0].endsWith(QStringLiteral("BILDE_%1.JPG").arg(scalar("SELECT ISN FROM O_DOCARHIVS").toInt())));
    // The shown scan is a real file on disk, so the test removes it itself.
    QFile::remove(opener.opened[0]);
}

TEST_F(StudentCardTabsTest, ArchiveDocumentBeingEnteredIsOfferedWhenTheCardCloses)
{
    onTab("Arhīva dokumenti", [&](Tn_students* card) {
        StudentArchiveTab* tab = card->archiveTab();
        tab->newAction()->trigger();
        // The three text fields are filled so that the save behind the Yes answer is not refused
        // for a missing entry.
        const QList<QPair<const char*, QString>> typed = {
            {"DOK_VEIDS", "Izziņa"}, {"DOK_NOS", "Darba izziņa"}, {"NUMURS", "7"}};
        for (const auto& [column, text] : typed)
            qobject_cast<QLineEdit*>(tab->editor()->binder().widget(column))->setText(text);
        // Yes saves the document before the card closes
        prompts.answers = {kv::Prompts::Answer::Yes};
        // Closing asks once about the open entry; the answer has to be queued by then.
        card->closeButton()->click();
    });
    EXPECT_EQ(prompts.questions.size(), 1);
    EXPECT_EQ(count("O_DOCARHIVS", "ISSTUDENTS=:S AND DOK_NOS='Darba izziņa'", {{"S", student}}), 1);
}

TEST_F(StudentCardTabsTest, ArchiveTabOfAStudentNotYetStoredAddsNothing)
{
    Tn_students* card = SharedStudentCard(nullptr);
    // Key 0 opens the card for a new student, who has no key yet that a document could refer to.
    card->EditKey = 0;
    whenModal([&](QDialog*) {
        card->tabs()->setCurrentWidget(card->archiveTab());
        EXPECT_FALSE(card->archiveTab()->newAction()->isEnabled());
        // Calls the method directly, past the disabled action, to show that the method refuses by
        // itself and does not rely on the button being off.
        card->archiveTab()->newRecord();
        EXPECT_FALSE(card->archiveTab()->editor()->isEditing());
    });
    card->exec();
    EXPECT_EQ(count("O_DOCARHIVS"), 0);
}

// Copies one student's invoice template to another student picked in the selection window, then
// checks that a user with other rights can neither copy nor delete.
TEST_F(StudentCardTabsTest, AutoInvoicesCopiedToChosenStudentsWithTheInvoiceRight)
{
    const int target = addStudent("Ilze", "Bērziņa");
    const int fee = kv::test::DbTest::insertRow("INSERT INTO N_PRECE (GNOS) VALUES ('Maksa') RETURNING ISN");
    exec("INSERT INTO O_AUTOREKINI (ISSTUDENTS, ISPRECE, SUMMA, MENESIS_1) VALUES (:S, :P, 120, 1)",
         {{"S", student}, {"P", fee}});
    commit();
    onTab("Automātiskie rēķini", [&](Tn_students* card) {
        StudentAutoInvoiceTab* tab = card->autoInvoiceTab();
        EXPECT_EQ(tab->grid()->count(), 1);
        EXPECT_FALSE(tab->newAction()->isEnabled()) << "the template editor is not part of the program yet";
        EXPECT_FALSE(tab->editAction()->isEnabled());
        ASSERT_TRUE(tab->copyTemplatesAction()->isEnabled());
        // Arranged while the card's own dialog is already running, and before the trigger below
        // opens the second dialog on top of it.
        whenModal([&](QDialog* d) {
            // The cast is unchecked and relies on the selection window being the next modal dialog
            // to open.
            auto* dlg = static_cast<TStudentuAtlase*>(d);
            dlg->allProgrammes()->setChecked(true);
            dlg->allCourses()->setChecked(true);
            dlg->allGroups()->setChecked(true);
            // The list is filled after the three filters are opened wide, so the target student is
            // in it whatever programme, course or group she has. The ticks can only be set once
            // the items exist.
            dlg->fillStudentList();
            for (int i = 0; i < dlg->students()->count(); ++i)
                if (dlg->students()->item(i)->text().startsWith(QStringLiteral("Bērziņa")))
                    dlg->students()->item(i)->setCheckState(Qt::Checked);
            // Comes after the ticking, since it gathers the students ticked at that moment.
            dlg->collectSelection();
        });
        tab->copyTemplatesAction()->trigger();
    });
    EXPECT_EQ(count("O_AUTOREKINI", "ISSTUDENTS=:S AND SUMMA=120", {{"S", target}}), 1);

    actAs("BEZ_REKINIEM", "03_TTTT27_TFFF");
    onTab("Automātiskie rēķini", [&](Tn_students* card) {
        EXPECT_FALSE(card->autoInvoiceTab()->copyTemplatesAction()->isEnabled());
        EXPECT_FALSE(card->autoInvoiceTab()->deleteAction()->isEnabled());
    });
}

} // namespace

namespace {

// Records how the card opens the one-grade editor and "saves" by returning a key.
struct RecordingGradeEditor : kv::core::GradeEditor {
    struct Call {
        int editKey, programme, student;
        QString name;
    };
    QList<Call> calls;
    // Notes the arguments and writes no row, so consecutive actions in a test meet the same stored
    // grades.
    int editGrade(QWidget*, int editKey, int programmeIsn, int studentIsn, const QString& studentName) override
    {
        calls << Call{editKey, programmeIsn, studentIsn, studentName};
        return 0;
    }
};

} // namespace

// The tab tells the editor what to do through the sign of the key: 0 adds, a negative key copies
// and a positive key edits. With grade 2 selected, the three calls carry 0, -2 and 2.
TEST_F(StudentCardTabsTest, GradesTabOpensTheOneGradeEditorWhenProvided)
{
    RecordingGradeEditor editor;
    // Provided before the card opens, so that the three actions are enabled. The registry keeps a
    // pointer to this local object, so it is set back to null before the test returns; a failed
    // ASSERT inside the lambda does not skip that.
    kv::core::Registry::instance().provide<kv::core::GradeEditor>(&editor);
    int current = 0;
    onTab("Sekmes", [&](Tn_students* card) {
        StudentGradesTab* tab = card->gradesTab();
        ASSERT_TRUE(tab->newAction()->isEnabled());
        ASSERT_TRUE(tab->copyAction()->isEnabled());
        ASSERT_TRUE(tab->editAction()->isEnabled());
        ASSERT_TRUE(tab->grid()->selectKey(scalar("SELECT MAX(ISN) FROM O_ATZIMES").toInt()));
        current = tab->grid()->currentKey();
        tab->newAction()->trigger();
        tab->copyAction()->trigger();
        tab->editAction()->trigger();
    });
    kv::core::Registry::instance().provide<kv::core::GradeEditor>(nullptr);
    ASSERT_EQ(editor.calls.size(), 3);
    EXPECT_GT(current, 0);
    EXPECT_EQ(editor.calls[0].editKey, 0);
    EXPECT_EQ(editor.calls[1].editKey, -current);
    EXPECT_EQ(editor.calls[2].editKey, current);
    for (const auto& c : editor.calls) {
        EXPECT_EQ(c.student, student);
        EXPECT_EQ(c.programme, programme);
        EXPECT_EQ(c.name, QStringLiteral("Anna Ābele"));
    }
}

// Grades have no placeholder row: the first grade of a new database (key 1)
// is opened and deleted from the tab like any other, never called a system row.
TEST_F(StudentCardTabsTest, GradesTabEditsAndDeletesTheGradeWithKeyOne)
{
    ASSERT_EQ(scalar("SELECT MIN(ISN) FROM O_ATZIMES").toInt(), 1);
    RecordingGradeEditor editor;
    kv::core::Registry::instance().provide<kv::core::GradeEditor>(&editor);
    onTab("Sekmes", [&](Tn_students* card) {
        StudentGradesTab* tab = card->gradesTab();
        ASSERT_TRUE(tab->grid()->selectKey(1));
        tab->editAction()->trigger();
        // Selects the row again so that the delete acts on key 1 whatever the edit did to the
        // current row.
        ASSERT_TRUE(tab->grid()->selectKey(1));
        prompts.answers = {kv::Prompts::Answer::Yes};
        tab->deleteAction()->trigger();
    });
    kv::core::Registry::instance().provide<kv::core::GradeEditor>(nullptr);
    ASSERT_EQ(editor.calls.size(), 1);
    EXPECT_EQ(editor.calls[0].editKey, 1);
    EXPECT_EQ(prompts.questions.value(0), QStringLiteral("Vai tiešām vēlaties dzēst Ķīmija ?"));
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.lastMessage().toStdString();
    EXPECT_EQ(count("O_ATZIMES", "ISN = 1"), 0);
    EXPECT_EQ(count("O_ATZIMES"), 1);
    EXPECT_EQ(logRows("O_ATZIMES").size(), 1);
}

// The penalty percent (the balance statement charges it per day) is read by
// the one number reader: what is no number is refused at the field with its
// name and never stored, as NaN or infinity would be in its floating column.
TEST_F(StudentCardTabsTest, APenaltyPercentThatIsNoNumberIsRefusedAndNeverStored)
{
    // A known value to start from, so that each refused entry can be seen to have left the column
    // alone.
    exec("UPDATE N_STUDENTS SET SODPROC = 0.1 WHERE ISN = :S", {{"S", student}});
    commit();
    Tn_students* card = SharedStudentCard(nullptr);
    card->EditKey = student;
    // No modal loop is needed here: prepare() loads the card and saveCard() is called on it
    // directly.
    ASSERT_TRUE(card->prepare());
    auto* penalty = qobject_cast<QLineEdit*>(card->binder().widget("SODPROC"));
    ASSERT_TRUE(penalty);
    // Two different refusals: the first four are not made of plain digits, even 1e300, which a
    // general number parser would accept; 0.125 is a number but has three decimals where two are
    // allowed.
    const struct {
        const char* typed;
        const char* message;
    } cases[] = {
        {"nan", "Maksas kavējuma soda %: \"nan\" nav skaitlis (atļauti tikai cipari ar vienu komatu vai punktu) !!!"},
        {"inf", "Maksas kavējuma soda %: \"inf\" nav skaitlis (atļauti tikai cipari ar vienu komatu vai punktu) !!!"},
        {"-inf", "Maksas kavējuma soda %: \"-inf\" nav skaitlis (atļauti tikai cipari ar vienu komatu vai punktu) !!!"},
        {"1e300", "Maksas kavējuma soda %: \"1e300\" nav skaitlis (atļauti tikai cipari ar vienu komatu vai punktu) !!!"},
        {"0.125", "Maksas kavējuma soda %: \"0.125\" ir pārāk daudz ciparu aiz komata (ne vairāk kā 2) !!!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Cleared so that the message checked below comes from this case and not from the one
        // before.
        prompts.messages.clear();
        penalty->setText(QString::fromUtf8(c.typed));
        EXPECT_FALSE(card->saveCard());
        EXPECT_EQ(prompts.lastMessage(), QString::fromUtf8(c.message));
        EXPECT_DOUBLE_EQ(scalar("SELECT SODPROC FROM N_STUDENTS WHERE ISN = :S", {{"S", student}}).toDouble(), 0.1);
    }
    // The comma is accepted as decimal sign and two decimals are within the limit, so this is
    // stored as 0.15.
    penalty->setText("0,15");
    ASSERT_TRUE(card->saveCard()) << prompts.lastMessage().toStdString();
    EXPECT_DOUBLE_EQ(scalar("SELECT SODPROC FROM N_STUDENTS WHERE ISN = :S", {{"S", student}}).toDouble(), 0.15);
}
