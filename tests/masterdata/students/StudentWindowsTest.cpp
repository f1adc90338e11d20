/*
 * Drives the student list, the student card and the selection dialog through their real widgets,
 * then checks what reached the database. Windows opened as modal dialogs block their caller, so a
 * test first hands whenModal() a callback that plays the user and then makes the call that opens
 * the window. Replies to questions and file choosers are queued in prompts before the step that
 * asks for them. Windows come from shared accessors, so a pointer taken early in a test is the
 * same window that a later call opens. Rows are mostly written through fixture helpers and
 * committed before a window reads them.
 */
#include "masterdata/students/StudentFixture.h"

#include "core/Passwords.h"
#include "core/ui/KeyedGrid.h"
#include "platform/db/Query.h"
#include "masterdata/imports/StudentPhotoImport.h"
#include "masterdata/students/PictureBox.h"
#include "masterdata/students/TShowScan.h"
#include "masterdata/students/Pictures.h"
#include "masterdata/students/RegisterStudents.h"
#include "masterdata/students/StudentCard.h"
#include "masterdata/students/TStudentuAtlase.h"
#include "masterdata/students/TStudentuKlasif.h"
#include "masterdata/students/Tn_students.h"
#include "core/WindowIds.h"
#include "core/Registry.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QHeaderView>
#include <QListWidget>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QHeaderView>
#include <QTest>
#include <QTimer>

using namespace kv::masterdata;

using kv::test::onModal;
using kv::test::whenModal;

namespace {


// Adds to the database fixture the means to find widgets by name, type into them, fill a card and
// read back a stored column.
class StudentWindowsTest : public kv::test::StudentDbTest {
protected:
    // The shared windows are deleted before the base class tears down its own part, so no window
    // outlives what the base fixture set up.
    void TearDown() override
    {
        delete SharedStudentList(nullptr);
        delete SharedStudentCard(nullptr);
        delete SharedStudentSelection(nullptr);
        kv::test::StudentDbTest::TearDown();
    }
    // Finds a widget of the given type by object name, at any depth below w. A missing name is
    // recorded as a failure with that name. EXPECT is used since the ASSERT macros need a function
    // returning void.
    template <typename T>
    static T* child(QWidget* w, const QString& name)
    {
        T* c = w->findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name.toStdString();
        return c;
    }
    static void type(QWidget* card, const QString& column, const QString& text)
    {
        // as typed: insert() goes through the same edit path as keys (Latvian letters included)
        auto* e = child<QLineEdit>(card, column);
        // With the whole text selected, both branches replace the old value: insert() overwrites
        // the selection, and del() removes it when the new text is empty.
        e->selectAll();
        if (text.isEmpty())
            e->del();
        else
            e->insert(text);
    }
    // Fills in enough for a new card to be saved. The programme and district are looked up by the
    // fixture's keys held as item data, so the test does not depend on their position or wording.
    void fillRequired(Tn_students* card, const QString& first, const QString& surname)
    {
        type(card, "VARDS", first);
        type(card, "UZVARDS", surname);
        card->form().programme->setCurrentIndex(card->form().programme->findData(programme));
        // Entries count from 0, so index 1 is the second course; the create test reads it back
        // from KURSS as "2".
        card->form().course->setCurrentIndex(1);
        auto* group = child<QComboBox>(card, "GRUPA");
        // The group is typed rather than picked, so it need not be among the entries yet.
        group->setEditText(QStringLiteral("IT2"));
        card->form().district->setCurrentIndex(card->form().district->findData(district));
    }
    // The selection dialog narrowed to one programme, course and group, the rows written so far committed.
    static TStudentuAtlase* narrowedSelection()
    {
        commit();
        TStudentuAtlase* dlg = SharedStudentSelection(nullptr);
        // setChecked() does not emit clicked(), unlike the click() calls other tests make on these
        // boxes. The dialog returned is the shared one, which SelectStudents() opens later.
        dlg->allProgrammes()->setChecked(false);
        dlg->allCourses()->setChecked(false);
        dlg->allGroups()->setChecked(false);
        return dlg;
    }
    // Reads one column of one student as text, so numbers and flags are compared as strings such
    // as "2", and NULL comes back empty. The column name is pasted into the SQL because a name
    // cannot be a bound parameter; the key is bound.
    QString column(int id, const char* col)
    {
        return scalar(QStringLiteral("SELECT %1 FROM N_STUDENTS WHERE ISN=:K").arg(col), {{"K", id}}).toString();
    }
};

TEST_F(StudentWindowsTest, StudentCreatedEditedCopiedAndDeletedThroughTheWindows)
{
    TStudentuKlasif* list = SharedStudentList(nullptr);
    list->show();
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Studentu saraksts"));
    EXPECT_EQ(list->grid()->count(), 0) << "the placeholder student is never listed";

    // new
    whenModal([&](QDialog* d) {
        // The cast proves that the dialog which opened is the student card. A failing ASSERT
        // leaves only this lambda, not the test around it.
        auto* card = qobject_cast<Tn_students*>(d);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->windowTitle(), QStringLiteral("Studenta dati"));
        // A new card does not start blank: programme key 1 and the country are already chosen
        // before anything is typed.
        EXPECT_EQ(card->form().programme->currentData().toInt(), 1);
        EXPECT_EQ(child<QComboBox>(card, "IEPR_VALSTS")->currentText(), "Latvija");
        fillRequired(card, "Jānis", "Bērziņš");
        type(card, "PERS_KODS", "010101-11111");
        EXPECT_TRUE(card->Edited);
        EXPECT_TRUE(card->windowTitle().endsWith(" - Laboti dati"));
        EXPECT_TRUE(card->saveCard());
    });
    list->newRecord();
    // The new row has the highest key. Key 1 belongs to the placeholder student, so a save that
    // stored nothing would give 1 and stop the test here.
    const int created = scalar("SELECT MAX(ISN) FROM N_STUDENTS").toInt();
    ASSERT_GT(created, 1);
    // After the card closes, the list has been read anew and stands on the new student; the edit,
    // copy and delete steps below work from that current row.
    EXPECT_EQ(list->grid()->currentKey(), created);
    EXPECT_EQ(column(created, "GRUPA"), "IT2");
    EXPECT_EQ(column(created, "KURSS"), "2");
    EXPECT_EQ(column(created, "ISRAJONS").toInt(), district);

    // edit
    whenModal([&](QDialog* d) {
        auto* card = static_cast<Tn_students*>(d);
        EXPECT_EQ(child<QLineEdit>(card, "VARDS")->text(), "Jānis");
        type(card, "ADRESE", "Brīvības iela 1");
        EXPECT_TRUE(card->saveCard());
    });
    list->editRecord();
    EXPECT_EQ(column(created, "ADRESE"), QStringLiteral("Brīvības iela 1"));
    EXPECT_EQ(list->CurrentIsn, created);

    // copy: the personal code stays behind, nothing is stored until the save
    whenModal([&](QDialog* d) {
        auto* card = static_cast<Tn_students*>(d);
        EXPECT_EQ(count("N_STUDENTS", "ISN>1"), 1);
        EXPECT_TRUE(child<QLineEdit>(card, "PERS_KODS")->text().isEmpty());
        EXPECT_EQ(child<QLineEdit>(card, "ADRESE")->text(), QStringLiteral("Brīvības iela 1"));
        // Only the first name changes, so the copy keeps the surname Bērziņš, which the delete
        // question below shows as "Bērziņš Anna".
        type(card, "VARDS", "Anna");
        EXPECT_TRUE(card->saveCard());
    });
    list->copyRecord();
    // The copy must have a key of its own. If the save had overwritten the source, the maximum
    // would still be the first student's key.
    const int copy = scalar("SELECT MAX(ISN) FROM N_STUDENTS").toInt();
    ASSERT_NE(copy, created);
    EXPECT_EQ(column(copy, "VARDS"), "Anna");
    EXPECT_EQ(column(copy, "ADRESE"), QStringLiteral("Brīvības iela 1"));
    EXPECT_TRUE(column(copy, "PERS_KODS").isEmpty());
    EXPECT_EQ(list->grid()->currentKey(), copy);

    // a copy closed without saving leaves nothing
    whenModal([&](QDialog* d) { d->done(QDialog::Rejected); });
    // The callback ends the dialog with done() directly, not with reject(), which is the call that
    // asks about unsaved changes. The count stays at the two students already stored.
    list->copyRecord();
    EXPECT_EQ(count("N_STUDENTS", "ISN>1"), 2);

    // delete: refused while grades refer to the student, then done
    exec("INSERT INTO O_ATZIMES (ISSTUDENTS) VALUES (:S)", {{"S", copy}});
    // The grade must be committed, since other transactions do not see uncommitted rows.
    commit();
    list->grid()->selectKey(copy);
    // The user agrees to the delete, and it is still refused: the question comes first, and a Yes
    // does not override the check for related rows.
    prompts.answers = {kv::Prompts::Answer::Yes};
    list->deleteRecord();
    EXPECT_TRUE(prompts.questions.last().startsWith(QStringLiteral("Vai tiešām vēlaties dzēst Bērziņš Anna ?")));
    EXPECT_TRUE(prompts.lastMessage().startsWith(QStringLiteral("Atrasti ieraksti saistītajās tabulās, dzēst nedrīkst !!! ")));
    EXPECT_TRUE(prompts.lastMessage().contains(QStringLiteral("Studentam ir ievadītas sekmes")));
    EXPECT_EQ(count("N_STUDENTS", "ISN>1"), 2);
    exec("DELETE FROM O_ATZIMES");
    commit();
    // A new answer is queued for the second attempt. The row is still selected, and with the grade
    // gone the same call removes it, taking the count from 2 to 1.
    prompts.answers = {kv::Prompts::Answer::Yes};
    list->deleteRecord();
    EXPECT_EQ(count("N_STUDENTS", "ISN>1"), 1);
    EXPECT_EQ(list->grid()->count(), 1);
    // The pattern keeps only log lines that start with D and a bar. None may be there, although a
    // student has just been deleted.
    EXPECT_TRUE(logRows("N_STUDENTS").filter(QRegularExpression("^D\\|")).isEmpty()) << "deleting is not logged";
}

TEST_F(StudentWindowsTest, CardAsksBeforeClosingAndStaysOpenWhenTheSaveStops)
{
    // The values are ones a card could easily lose: a study year outside the list, a ticked flag
    // and a level other than the first. They are checked on the open card and again after the
    // save.
    const int id = addStudent("Ilze", "Kalna", {{"MAC_GADS", "1999/2000"}, {"ARZEMNIEKS", "1"}, {"IEPR_IZGLIT", 3}});
    addSemester(programme, "2023/2024", 1, "Rudens");
    commit();
    Tn_students* card = SharedStudentCard(nullptr);
    // EditKey tells the card which student to load and has to be set before exec(). The rights
    // test below uses 0 for a new student.
    card->EditKey = id;
    whenModal([&](QDialog*) {
        // a study year missing from the list is shown as stored
        EXPECT_EQ(card->form().studyYear->currentText(), "1999/2000");
        EXPECT_EQ(card->form().level->currentIndex(), 3);
        EXPECT_TRUE(card->form().charFlags.value("ARZEMNIEKS")->isChecked());
        // Loading a student must not count as a change, or closing an untouched card would ask
        // whether to save.
        EXPECT_FALSE(card->Edited);
        // any change marks the card, a click on a radio button too
        child<QRadioButton>(card, "DZIMUMS_1")->click();
        EXPECT_TRUE(card->Edited);
        // The first name is required, so emptying it makes the save that follows the Yes stop with
        // a message.
        type(card, "VARDS", "");
        prompts.answers = {kv::Prompts::Answer::Yes};
        // reject() on a changed card asks first. Yes runs the save, and as the save stops, the
        // card must not close.
        card->reject();
        EXPECT_EQ(prompts.questions.last(), QStringLiteral("Ir veiktas korekcijas studenta kartiņā.\n Vai saglabāt izmaiņas ?"));
        EXPECT_EQ(prompts.lastMessage(), QStringLiteral("Nav ievadīts vārds !!!"));
        EXPECT_TRUE(card->isVisible()) << "the card stays open with the user's input";
        // The focus is put on the field that stopped the save, so the user can go straight on
        // typing.
        EXPECT_EQ(card->focusWidget(), child<QWidget>(card, "VARDS"));
        // Second round with the same open card: now the name is there, so the same Yes saves and
        // closes.
        type(card, "VARDS", "Inga");
        prompts.answers = {kv::Prompts::Answer::Yes};
        card->reject();
        EXPECT_FALSE(card->isVisible());
    });
    card->exec();
    // exec() has returned, so the save is finished. Besides the two edited columns, the year, flag
    // and level that nobody touched must have come through unchanged.
    EXPECT_EQ(column(id, "VARDS"), "Inga");
    EXPECT_EQ(column(id, "MAC_GADS"), "1999/2000");
    EXPECT_EQ(column(id, "DZIMUMS"), "1");
    EXPECT_EQ(column(id, "ARZEMNIEKS"), "1");
    EXPECT_EQ(column(id, "IEPR_IZGLIT"), "3");

    // answering No closes without saving
    card->EditKey = id;
    whenModal([&](QDialog*) {
        // The card is the same shared object, loaded again. After a No the stored name must still
        // be "Inga" from the first round.
        type(card, "VARDS", "Cita");
        prompts.answers = {kv::Prompts::Answer::No};
        card->reject();
        EXPECT_FALSE(card->isVisible());
    });
    card->exec();
    EXPECT_EQ(column(id, "VARDS"), "Inga");
}

TEST_F(StudentWindowsTest, DuplicatePersonalCodeIsAskedAndNoKeepsTheCardOpen)
{
    // This student already holds the code that the second one is about to be given; the second
    // starts without one.
    addStudent("Ilze", "Kalna", {{"PERS_KODS", "123456-12345"}});
    const int id = addStudent("Inga", "Kalna");
    commit();
    Tn_students* card = SharedStudentCard(nullptr);
    card->EditKey = id;
    whenModal([&](QDialog*) {
        type(card, "PERS_KODS", "123456-12345");
        prompts.answers = {kv::Prompts::Answer::No};
        // A No to the duplicate question makes saveCard() return false and leaves the card open
        // with the typed code.
        EXPECT_FALSE(card->saveCard());
        EXPECT_EQ(prompts.questions.last(), QStringLiteral("Atkārtojas personas kodi !\n Vai tiešām vēlaties saglabāt ?"));
        EXPECT_TRUE(card->isVisible());
        // A duplicate is a warning, not a ban: the same unchanged input is saved once the user
        // answers Yes.
        prompts.answers = {kv::Prompts::Answer::Yes};
        EXPECT_TRUE(card->saveCard());
    });
    card->exec();
    EXPECT_EQ(column(id, "PERS_KODS"), "123456-12345");
}

TEST_F(StudentWindowsTest, SavingAnExistingStudentNeedsTheEditRight)
{
    const int id = addStudent("Ilze", "Kalna");
    commit();
    // One login and one way of opening the card. editKey is the student to change, 0 for a new
    // one; canSave is what the save button and the fields must show.
    struct Case {
        const char* rights;
        int editKey;
        bool canSave;
    };
    // Comparing the cases shows which letter counts: in 03_TFTF the third is T and a new student
    // can be saved but not an existing one, while 03_TTFF, with the second T, gives the reverse.
    // So the second goes with changing and the third with adding.
    const QList<Case> cases = {
        {"03_TFTF", id, false}, // new only: may create, not change
        {"03_TFTF", 0, true},
        {"03_TTFF", id, true},
        {"03_TTFF", 0, false},
        {"03_TFFF", -id, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The cases share the same assertions, so the trace adds the rights string to a failure
        // message to tell which case broke.
        SCOPED_TRACE(c.rights);
        // n gives each case its own login, LIETOTAJS0 to LIETOTAJS4, so no user carries rights
        // over from the case before.
        actAs(QStringLiteral("LIETOTAJS%1").arg(n++), c.rights);
        Tn_students* card = SharedStudentCard(nullptr);
        card->EditKey = c.editKey;
        whenModal([&](QDialog*) {
            // The button and the field's read-only state must agree with the rights, so the user
            // sees the limit before typing anything.
            EXPECT_EQ(card->saveButton()->isEnabled(), c.canSave);
            EXPECT_EQ(child<QLineEdit>(card, "VARDS")->isReadOnly(), !c.canSave);
            // a new one is not filled in; an allowed edit saves the row as it is
            EXPECT_EQ(card->saveCard(), c.canSave && c.editKey > 0);
        });
        card->exec();
    }
    // Only the {"03_TTFF", id} case saves, and it saves what it loaded, so the name must be the
    // original after all the cases.
    EXPECT_EQ(column(id, "VARDS"), "Ilze");
}

TEST_F(StudentWindowsTest, TheCardNeverSavesOverAPhoneNumberAnotherWorkstationCommitted)
{
    const int id = addStudent("Ilze", "Kalna", {{"TELEFONS", "20000000"}, {"E_MAIL", "ilze@skola.lv"}});
    commit();
    // Plays a second user: it opens its own connection, runs one statement on this student and
    // commits before returning. The card that is open at that moment gets no notice of it.
    auto otherWorkstation = [&](const char* sql) {
        kv::db::Connection other;
        other.open(databasePath());
        kv::db::Transaction tr(other);
        kv::db::Query::execute(tr, QString::fromLatin1(sql), {{"K", id}});
        tr.commit();
    };
    Tn_students* card = SharedStudentCard(nullptr);
    card->EditKey = id;
    whenModal([&](QDialog*) {
        // the other workstation changes the phone; this card changes the phone and the e-mail
        otherWorkstation("UPDATE N_STUDENTS SET TELEFONS = '29999999' WHERE ISN = :K");
        type(card, "TELEFONS", "21111111");
        type(card, "E_MAIL", "ilze.kalna@skola.lv");
        // The phone was loaded as 20000000, is now stored as 29999999 and was typed as 21111111.
        // Both sides changed it, so the save is refused instead of overwriting the other value.
        EXPECT_FALSE(card->saveCard());
        EXPECT_EQ(prompts.lastMessage(), kv::ui::ChangedMeanwhileMessage);
        EXPECT_TRUE(card->isVisible());
        // the card shows the number now stored, and still the user's e-mail
        EXPECT_EQ(child<QLineEdit>(card, "TELEFONS")->text(), "29999999");
        EXPECT_EQ(child<QLineEdit>(card, "E_MAIL")->text(), "ilze.kalna@skola.lv");
        // The refused save must not have written anything over the other workstation's number.
        EXPECT_EQ(column(id, "TELEFONS"), "29999999");
        // saving what is shown keeps the other's number and stores the e-mail
        EXPECT_TRUE(card->saveCard());
    });
    card->exec();
    EXPECT_EQ(column(id, "TELEFONS"), "29999999");
    EXPECT_EQ(column(id, "E_MAIL"), "ilze.kalna@skola.lv");

    // a change to a field nobody else touched is saved beside the other's change
    card->EditKey = id;
    whenModal([&](QDialog*) {
        // Here the user changes only the address. The card was opened while the phone was
        // 29999999, so a save that wrote back untouched fields would undo 28888888.
        otherWorkstation("UPDATE N_STUDENTS SET TELEFONS = '28888888' WHERE ISN = :K");
        type(card, "ADRESE", "Rīgas iela 2");
        EXPECT_TRUE(card->saveCard());
    });
    card->exec();
    EXPECT_EQ(column(id, "TELEFONS"), "28888888");
    EXPECT_EQ(column(id, "ADRESE"), QStringLiteral("Rīgas iela 2"));
}

TEST_F(StudentWindowsTest, AViewOnlyUsersCardIsReadOnlyThroughout)
{
    const int id = addStudent("Ilze", "Kalna");
    commit();
    // The rights are switched before the card is opened, so the card sets up its fields for the
    // view-only user.
    actAs(QStringLiteral("SKATITAJS"), QStringLiteral("03_TFFF"));
    Tn_students* card = SharedStudentCard(nullptr);
    card->EditKey = id;
    whenModal([&](QDialog*) {
        QWidget* page = card->tabs()->widget(0);
        const auto edits = page->findChildren<QLineEdit*>();
        // Without this check the loop below would pass on a page where no line edits were found.
        ASSERT_FALSE(edits.isEmpty());
        for (QLineEdit* e : edits) {
            // a drop-down's own line is covered by the drop-down being disabled
            if (qobject_cast<QComboBox*>(e->parentWidget()))
                continue;
            EXPECT_TRUE(e->isReadOnly() || !e->isEnabled()) << e->objectName().toStdString();
            // A read-only field also has to look it: its background takes the window's colour
            // instead of the usual input colour.
            EXPECT_EQ(e->palette().color(QPalette::Base), e->palette().color(QPalette::Window))
                << e->objectName().toStdString();
        }
        for (QComboBox* c : page->findChildren<QComboBox*>())
            EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
        for (QPlainTextEdit* m : page->findChildren<QPlainTextEdit*>())
            EXPECT_TRUE(m->isReadOnly() || !m->isEnabled()) << m->objectName().toStdString();
        card->reject();
    });
    card->exec();
    // Nothing could be changed, so closing the card must not have asked whether to save.
    EXPECT_TRUE(prompts.questions.isEmpty());
}

TEST_F(StudentWindowsTest, PhotoIsShownLoadedAndStoredAsJpeg)
{
    // The photo is stored as a bitmap on purpose, to show that the card can still display one
    // although it saves JPEG. Only the passport scan is added, so its button must differ from the
    // education document's.
    const int id = addStudent("Ilze", "Kalna", {{"FOTO_SCAN", pictureBytes("BMP", Qt::blue)},
                                                {"PASE_SCAN", pictureBytes("JPEG")}});
    commit();
    const QString file = pictureFile("foto.png", "PNG", Qt::green);
    Tn_students* card = SharedStudentCard(nullptr);
    card->EditKey = id;
    whenModal([&](QDialog*) {
        PictureBox* photo = card->form().photo;
        ASSERT_FALSE(photo->isEmpty());
        EXPECT_EQ(photo->image().pixelColor(2, 2), QColor(Qt::blue));
        EXPECT_FALSE(photo->pixmap().isNull());
        // The buttons carry a kv_stored property that tells whether a scan exists, so the card can
        // be checked without opening the viewer.
        EXPECT_TRUE(child<QPushButton>(card, "btPasesKop")->property("kv_stored").toBool());
        EXPECT_FALSE(child<QPushButton>(card, "btIzglDok")->property("kv_stored").toBool());
        // The queued file stands in for the user's choice once the click on the photo asks for
        // one.
        prompts.files = {file};
        QTest::mouseClick(photo, Qt::LeftButton);
        EXPECT_TRUE(card->Edited);
        // JPEG is lossy, so pure green may come back slightly off: 247 to 255 passes, where the
        // bitmap above had to match exactly.
        EXPECT_NEAR(photo->image().pixelColor(2, 2).green(), 255, 8);
        EXPECT_TRUE(card->saveCard());
    });
    card->exec();
    const QByteArray stored = scalar("SELECT FOTO_SCAN FROM N_STUDENTS WHERE ISN=:K", {{"K", id}}).toByteArray();
    // FF D8 are the two bytes every JPEG starts with. The chosen file was a PNG, so this shows
    // that the picture was converted and not stored as read.
    EXPECT_TRUE(stored.startsWith("\xFF\xD8"));
    EXPECT_FALSE(IsBitmap(stored));
    // The folder of the chosen file is remembered as the photo folder.
    EXPECT_EQ(StudentPhotoFolder(), QFileInfo(file).absolutePath());
}

TEST_F(StudentWindowsTest, ScanViewerReplacesAScanWithTheCardsSave)
{
    const int id = addStudent("Ilze", "Kalna");
    commit();
    const QString file = pictureFile("pase.bmp", "BMP", Qt::yellow);
    Tn_students* card = SharedStudentCard(nullptr);
    card->EditKey = id;
    whenModal([&](QDialog*) {
        // Two dialogs are nested here. This inner callback is registered while the card is open
        // and plays the user in the viewer, which the click on the button below opens.
        whenModal([&](QDialog* viewer) {
            EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Pases kopija"));
            prompts.files = {file};
            card->scanViewer()->loadFile();
        });
        QTest::mouseClick(child<QPushButton>(card, "btPasesKop"), Qt::LeftButton);
        // The button already reports a scan before the card is saved, and the card counts as
        // edited, so closing it without saving would ask first.
        EXPECT_TRUE(child<QPushButton>(card, "btPasesKop")->property("kv_stored").toBool());
        EXPECT_TRUE(card->Edited);
        EXPECT_TRUE(card->saveCard());
    });
    card->exec();
    // The scan was picked as a bitmap; the stored bytes begin with the JPEG marker, so scans are
    // converted just as the photo is.
    EXPECT_TRUE(scalar("SELECT PASE_SCAN FROM N_STUDENTS WHERE ISN=:K", {{"K", id}}).toByteArray().startsWith("\xFF\xD8"));
}

TEST_F(StudentWindowsTest, WebPasswordButtonOnlyFillsAnEmptyField)
{
    // The column holds a hash, not the password itself, so the field shows the hash when the card
    // opens.
    const int id = addStudent("Ilze", "Kalna", {{"WWW_PASWORD", kv::core::HashPassword("111111", {})}});
    commit();
    Tn_students* card = SharedStudentCard(nullptr);
    card->EditKey = id;
    whenModal([&](QDialog*) {
        // With the field filled, the button only shows a message, and the old value must still be
        // there afterwards. Once the field is cleared, the same click fills in six characters,
        // hidden by the password echo mode.
        QTest::mouseClick(card->form().webPasswordButton, Qt::LeftButton);
        EXPECT_EQ(prompts.lastMessage(), ClearOldPasswordMessage);
        EXPECT_EQ(card->form().webPassword->text(), kv::core::HashPassword("111111", {}));
        card->form().webPassword->clear();
        QTest::mouseClick(card->form().webPasswordButton, Qt::LeftButton);
        EXPECT_EQ(card->form().webPassword->text().size(), 6);
        EXPECT_EQ(card->form().webPassword->echoMode(), QLineEdit::Password);
    });
    card->exec();
}

TEST_F(StudentWindowsTest, ListFiltersSearchesAndPicks)
{
    // Anna and Juris have only an IMATRIK_NR, while Ilze also has an EKSMATRIK_NR; the status
    // buttons tell them apart by this.
    const int anna = addStudent("Anna", "Ābele", {{"IMATRIK_NR", "1"}, {"PERS_KODS", "300000-1"}});
    const int ilze = addStudent("Ilze", "Bērziņa", {{"IMATRIK_NR", "2"}, {"EKSMATRIK_NR", "E"}});
    const int juris = addStudent("Juris", "Cīrulis", {{"IMATRIK_NR", "3"}});
    commit();
    TStudentuKlasif* list = SharedStudentList(nullptr);
    list->show();
    EXPECT_EQ(list->grid()->count(), 3);
    // Button 0 leaves Anna and Juris, button 1 leaves Ilze, and button 3 is pressed last to list
    // all three again for the search.
    QTest::mouseClick(list->statusGroup()->button(0), Qt::LeftButton);
    EXPECT_EQ(list->grid()->count(), 2);
    QTest::mouseClick(list->statusGroup()->button(1), Qt::LeftButton);
    EXPECT_EQ(list->grid()->currentKey(), ilze);
    QTest::mouseClick(list->statusGroup()->button(3), Qt::LeftButton);

    // the quick search moves to the best match that is listed
    QTest::keyClicks(list->searchField(), "jur");
    // "jur" finds Juris by first name, since his surname is Cīrulis. Below, "3000" finds Anna by
    // the start of her personal code 300000-1.
    EXPECT_EQ(list->grid()->currentKey(), juris);
    list->searchField()->clear();
    QTest::keyClicks(list->searchField(), "3000");
    EXPECT_EQ(list->grid()->currentKey(), anna);

    // sorting by first name, then a column that keeps the order; the heading
    // of the column the list is sorted by shows the indicator
    QHeaderView* header = list->grid()->horizontalHeader();
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    list->sortByColumn(1);
    // Rows count from 0, so row 2 is the last of Anna, Ilze and Juris.
    EXPECT_EQ(list->grid()->rows()->valueOf(list->grid()->rows()->index(2, 0), "VARDS").toString(), "Juris");
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // Kept to compare with: the click on the personal code heading must leave it as it is, and the
    // click on the course heading must change it.
    const QString order = list->SortOrder;
    // a real click on a heading that does not sort leaves order and indicator
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(2) + 4, 4)); // "Pers.kods"
    EXPECT_EQ(list->SortOrder, order);
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // and one on the course heading sorts by it
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(4) + 4, 4));
    EXPECT_EQ(header->sortIndicatorSection(), 4) << list->SortOrder.toStdString();
    EXPECT_NE(list->SortOrder, order);

    // the selection dialog narrows the list; ticking nothing lifts it again
    whenModal([&](QDialog* d) {
        auto* dlg = static_cast<TStudentuAtlase*>(d);
        QListWidget* items = dlg->students();
        // Students are ticked by the start of their text, so the test does not rely on their row
        // in the dialog.
        for (int i = 0; i < items->count(); ++i)
            if (items->item(i)->text().startsWith(QStringLiteral("Ābele")) || items->item(i)->text().startsWith(QStringLiteral("Cīrulis")))
                items->item(i)->setCheckState(Qt::Checked);
        dlg->collectSelection();
    });
    list->chooseSelection();
    // The keys are joined by commas without blanks, in the order the dialog lists the students,
    // not the order of ticking.
    EXPECT_EQ(list->FilterIsnList, QStringLiteral("%1,%2").arg(anna).arg(juris));
    EXPECT_EQ(list->grid()->count(), 2);
    // Nothing is ticked this time, so the empty result has to clear the filter left by the first
    // round, and the three students are listed again.
    whenModal([&](QDialog* d) { static_cast<TStudentuAtlase*>(d)->collectSelection(); });
    list->chooseSelection();
    EXPECT_TRUE(list->FilterIsnList.isEmpty());
    EXPECT_EQ(list->grid()->count(), 3);
    list->hide();

    // the picker: positioned on the preset, Enter chooses, closing keeps the choice
    whenModal([&](QDialog* d) {
        auto* picker = static_cast<TStudentuKlasif*>(d);
        EXPECT_EQ(picker->grid()->currentKey(), ilze);
        picker->grid()->selectKey(juris);
        QTest::keyClick(picker->grid(), Qt::Key_Return);
    });
    // The preset ilze only places the cursor; the result is the row on which Enter was pressed.
    EXPECT_EQ(PickStudent(nullptr, ilze), juris);
    whenModal([&](QDialog* d) {
        // Without a preset the picker opens on the student chosen last, and closing it returns
        // that student again.
        EXPECT_EQ(static_cast<TStudentuKlasif*>(d)->grid()->currentKey(), juris);
        d->close();
    });
    EXPECT_EQ(PickStudent(nullptr), juris);
}

// A whole college in the student list: the user ticks every student but two,
// a message box (or another window) takes the focus and the list is activated
// again; meanwhile another workstation deleted three ticked students. The
// list, read anew, keeps the rest ticked and the current row.
TEST_F(StudentWindowsTest, TicksStayWhenTheListIsActivatedAgain)
{
    // Large enough that reading the list anew and restoring nearly 20000 ticks is tested at a
    // realistic size.
    const int college = 20000;
    committed([&](kv::db::Transaction& tr) {
        kv::db::Query q(tr, QStringLiteral("INSERT INTO N_STUDENTS (VARDS, UZVARDS, KURSS, GRUPA, ISRAJONS, ISSTUDPROGR) "
                                           "VALUES (:V, :U, 1, 'A', 1, :P)"));
        for (int i = 0; i < college; ++i) {
            // One query object is reused for the 20000 rows; only the bound values change from row
            // to row. The number is padded to five digits, so that Students00007 sorts before
            // Students00010.
            q.clearBindings();
            q.bind({{QStringLiteral("V"), QStringLiteral("Anna")},
                    {QStringLiteral("U"), QStringLiteral("Students%1").arg(i, 5, 10, QChar(u'0'))},
                    {QStringLiteral("P"), programme}});
            q.exec();
        }
    });
    TStudentuKlasif* list = SharedStudentList(nullptr);
    list->show();
    // The clicks below use on-screen cell positions, so the window must really be shown first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    kv::ui::KeyedGrid* grid = list->grid();
    ASSERT_EQ(grid->count(), college);
    const auto keyAt = [grid](int row) { return grid->rows()->keyOf(grid->rows()->index(row, 0)); };

    // every row ticked, then two taken out again by Ctrl and a click; the cursor on the last of them
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
    // A Ctrl-click takes one row out of the selection and makes it current. Row 5 comes last, so
    // the cursor ends on a row that is not ticked, which keeps the current row and the ticks
    // distinguishable.
    for (const int row : {2, 5})
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          grid->visualRect(grid->rows()->index(row, 0)).center());
    const int current = keyAt(5);
    ASSERT_EQ(grid->currentKey(), current);
    QList<int> ticked = grid->selectedKeys();
    ASSERT_EQ(ticked.size(), college - 2);
    ASSERT_FALSE(ticked.contains(current));

    // First, middle and last row. Rows 0 and 3 lie above the cursor, so its student moves from row
    // 5 to row 3: restoring by row number would land on someone else, restoring by key does not.
    const QList<int> deleted = {keyAt(0), keyAt(3), keyAt(college - 1)};
    {
        kv::db::Connection other;
        other.open(databasePath(), connectionOptions());
        kv::db::Transaction tr(other);
        for (const int key : deleted)
            kv::db::Query::execute(tr, QStringLiteral("DELETE FROM N_STUDENTS WHERE ISN=:K"), {{QStringLiteral("K"), key}});
        tr.commit();
    }
    QApplication::setActiveWindow(list);
    // The event is sent by hand, so the test does not depend on the window system reporting the
    // activation. sendEvent() returns only after the list has handled it.
    QEvent activation(QEvent::ActivationChange);
    QApplication::sendEvent(list, &activation);

    ASSERT_EQ(grid->count(), college - 3);
    for (const int key : deleted)
        ticked.removeOne(key);
    // The deleted students were all ticked, so 19998 keys become 19995. The comparison also covers
    // the order of the keys, not just which ones are there.
    EXPECT_EQ(grid->selectedKeys(), ticked);
    EXPECT_EQ(grid->currentKey(), current);
}

// A name with control characters (a line feed, 0x01, a vertical tab) shows in
// the student picker with the blanks printouts give it, on one line.
TEST_F(StudentWindowsTest, ThePickerShowsControlCharactersAsBlanks)
{
    const int ozola = addStudent(QStringLiteral("Anna\x01" "Marija"), QStringLiteral("Ozola\nKalna\vLiepa"));
    commit();
    whenModal([&](QDialog* d) {
        auto* picker = static_cast<TStudentuKlasif*>(d);
        // Each control character becomes exactly one blank, so the words stay apart and nothing is
        // dropped.
        EXPECT_EQ(picker->grid()->cellOf(ozola, QStringLiteral("UZVARDS")).data().toString(), "Ozola Kalna Liepa");
        EXPECT_EQ(picker->grid()->cellOf(ozola, QStringLiteral("VARDS")).data().toString(), "Anna Marija");
        d->close();
    });
    PickStudent(nullptr);
}

// Names, programmes and groups with control characters (a line feed, 0x01, a
// vertical tab) show in the selection dialog's boxes and list as the blanks
// printouts give them, each student on one line; the filter, the keys and
// the texts it hands back are the values as stored.
TEST_F(StudentWindowsTest, SelectionDialogShowsControlCharactersAsBlanksAndKeepsTheStoredValues)
{
    // The short name DB comes before the fixture's IT, so the dialog opens on this programme
    // without the test choosing it.
    const int odd = addProgramme(QStringLiteral("Datu\nbāzes\x01sistēmas\vII"), QStringLiteral("DB")); // first by short name
    const int ozola = addStudent(QStringLiteral("Anna\x01Marija"), QStringLiteral("Ozola\nKalna\vLiepa"),
                                 {{"ISSTUDPROGR", odd}, {"KURSS", 2}, {"GRUPA", QStringLiteral("B\nC\x01")}});
    addStudent("Ilze", "Ābele", {{"ISSTUDPROGR", odd}, {"KURSS", 2}, {"GRUPA", "A"}});
    TStudentuAtlase* dlg = narrowedSelection();
    whenModal([&](QDialog*) {
        QComboBox* programmes = dlg->programmeBox();
        ASSERT_EQ(programmes->currentData().toInt(), odd);
        EXPECT_EQ(programmes->currentText(), QStringLiteral("DB  –  Datu bāzes sistēmas II"));
        QComboBox* groups = dlg->groupBox();
        ASSERT_EQ(groups->count(), 2);
        // The blank at the end stands for the trailing 0x01: the shown text is not trimmed.
        EXPECT_EQ(groups->itemText(1), QStringLiteral("B C "));
        groups->setCurrentIndex(1);
        // Setting the index from code does not emit activated() as a user's choice does, so the
        // test calls the handler itself.
        dlg->groupChanged();

        // the group's own students, found by the group as stored
        QListWidget* list = dlg->students();
        ASSERT_EQ(list->count(), 1);
        const QString shown = list->item(0)->text();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Ozola Kalna Liepa Anna Marija"))) << shown.toStdString();
        for (const QChar c : shown)
            EXPECT_NE(c.category(), QChar::Other_Control) << shown.toStdString();
        // one line tall, as a student with a plain name
        dlg->allGroups()->click();
        ASSERT_EQ(list->count(), 2);
        // A line break left in the text would make that row's size hint taller than the plain
        // name's.
        EXPECT_EQ(list->sizeHintForRow(1), list->sizeHintForRow(0)) << list->item(1)->text().toStdString();
        // Clicking the box again brings back the group filter, so only the student with the odd
        // name is listed and ticked.
        dlg->allGroups()->click();

        ASSERT_EQ(list->count(), 1);
        list->item(0)->setCheckState(Qt::Checked);
        dlg->collectSelection();
    });
    const StudentSelection chosen = SelectStudents(nullptr);
    EXPECT_EQ(chosen.IsnList, QString::number(ozola));
    // Only the short name is handed back, although the box shows the short and the full one.
    EXPECT_EQ(chosen.ProgrammeText, "DB");
    EXPECT_EQ(chosen.CourseText, "2");
    EXPECT_EQ(chosen.GroupText, QStringLiteral("B\nC\x01"));
}

TEST_F(StudentWindowsTest, SelectionDialogOpensOnTheCallersProgrammeYearAndGroup)
{
    const int other = addProgramme("Datorsistēmas", "ZZ"); // listed after the fixture's programme
    addStudent("Anna", "Ābele");
    addStudent("Ilze", "Zeltiņa", {{"ISSTUDPROGR", other}, {"KURSS", 2}, {"GRUPA", "B"}});
    addStudent("Juris", "Kalns", {{"ISSTUDPROGR", other}, {"KURSS", 2}, {"GRUPA", "C"}});
    TStudentuAtlase* dlg = SharedStudentSelection(nullptr);
    dlg->activate();
    // The dialog must start on a different programme, or the preset below could pass without
    // moving anything.
    ASSERT_NE(dlg->programmeBox()->currentData().toInt(), other);
    const struct {
        int programme;
        const char* year;
        const char* group;
    } presets[] = {
        {other, "2", "C"},
        {0, "9", "Z"}, // entries the lists do not hold leave the boxes as they are
    };
    for (const auto& p : presets) {
        // The first preset moves the boxes to ZZ, course 2, group C. The second names entries that
        // do not exist, so the same expectations must still hold after it.
        dlg->presetFilter(p.programme, p.year, p.group);
        EXPECT_EQ(dlg->programmeBox()->currentData().toInt(), other);
        EXPECT_EQ(dlg->courseBox()->currentText(), "2");
        EXPECT_EQ(dlg->groupBox()->currentText(), "C");
        // Both ZZ students are in course 2, so the group alone decides: C leaves Kalns, while
        // Zeltiņa is in B.
        ASSERT_EQ(dlg->students()->count(), 1);
        EXPECT_TRUE(dlg->students()->item(0)->text().startsWith(QStringLiteral("Kalns"))) << dlg->students()->item(0)->text().toStdString();
    }
}

TEST_F(StudentWindowsTest, PickerListsStudentsForAUserWithoutStudentRights)
{
    addStudent("Anna", "Ābele");
    commit();
    // This login has no 03 rights at all, only 27, yet it still has to be able to pick a student.
    actAs("KASIERIS", "27_TTTT");
    whenModal([&](QDialog* d) {
        auto* picker = static_cast<TStudentuKlasif*>(d);
        EXPECT_EQ(picker->grid()->count(), 1);
        EXPECT_FALSE(picker->newAction()->isEnabled());
        EXPECT_FALSE(picker->deleteAction()->isEnabled());
    });
    PickStudent(nullptr);
    // as the main student window the same user sees nothing
    TStudentuKlasif* list = SharedStudentList(nullptr);
    list->show();
    EXPECT_EQ(list->grid()->count(), 0);
    EXPECT_FALSE(list->csvImportAction()->isEnabled());
    list->hide();

    // the imports follow the rights to add and to change students
    actAs("IMPORTETAJS", "03_TFTF");
    list->show();
    EXPECT_EQ(list->grid()->count(), 1);
    EXPECT_TRUE(list->csvImportAction()->isEnabled());
    EXPECT_FALSE(list->photoImportAction()->isEnabled());
    EXPECT_TRUE(list->editAction()->isEnabled()) << "view opens the card to look at";
    EXPECT_FALSE(list->deleteAction()->isEnabled());
}

TEST_F(StudentWindowsTest, SelectionDialogResultsAndReset)
{
    const int other = addProgramme("Ekonomika", "EK");
    addStudent("Anna", "Ābele", {{"KURSS", 1}, {"GRUPA", "A"}});
    addStudent("Ilze", "Bērziņa", {{"KURSS", 2}, {"GRUPA", "B"}});
    addStudent("Juris", "Cīrulis", {{"ISSTUDPROGR", other}, {"KURSS", 1}, {"GRUPA", "E"}});
    TStudentuAtlase* dlg = narrowedSelection();
    whenModal([&](QDialog*) {
        // the first programme by short name, its first course and group
        // the box shows the short and the full name
        EXPECT_TRUE(dlg->programmeBox()->currentText().startsWith("EK  –  ")) << dlg->programmeBox()->currentText().toStdString();
        // EK sorts before IT, so the dialog opens on Ekonomika, where Juris is the only student.
        EXPECT_EQ(dlg->students()->count(), 1);
        dlg->programmeBox()->setCurrentIndex(dlg->programmeBox()->findText("IT  –  Informācijas tehnoloģijas"));
        dlg->programmeChanged();
        // Changing the programme resets the course and group to its first entries, 1 and A, which
        // leaves only Anna.
        EXPECT_EQ(dlg->courseBox()->currentText(), "1");
        EXPECT_EQ(dlg->students()->count(), 1);
        // Nothing is ticked yet, so inverting ticks the one listed student, Anna.
        dlg->invertTicks();
        dlg->collectSelection();
    });
    const StudentSelection chosen = SelectStudents(nullptr);
    EXPECT_EQ(chosen.IsnList, QString::number(scalar("SELECT ISN FROM N_STUDENTS WHERE VARDS='Anna'").toInt()));
    EXPECT_EQ(chosen.ProgrammeText, "IT");
    EXPECT_EQ(chosen.CourseText, "1");
    EXPECT_EQ(chosen.GroupText, "A");

    // closing with "Aizvērt" after ticking hands back nothing
    whenModal([&](QDialog*) {
        // A student is ticked before closing, so an empty result shows that the ticks were
        // dropped. The texts fall back to "Visas" and "Visi" instead of the filter last shown.
        dlg->invertTicks();
        child<QPushButton>(dlg, "btClose")->click();
    });
    const StudentSelection closed = SelectStudents(nullptr);
    EXPECT_TRUE(closed.IsnList.isEmpty());
    EXPECT_EQ(closed.ProgrammeText, "Visas");
    EXPECT_EQ(closed.CourseText, "Visi");
    EXPECT_EQ(closed.GroupText, "Visas");
}

// The "not chosen" student (key 1, "Noteikts Nav") is nobody to tick:
// ticking everything hands back the real students only.
TEST_F(StudentWindowsTest, SelectionNeverOffersThePlaceholderStudent)
{
    // Checks that the placeholder is in the table; otherwise its absence from the list would prove
    // nothing.
    ASSERT_EQ(count("N_STUDENTS", "ISN = 1 AND UZVARDS = 'Noteikts'"), 1);
    const int anna = addStudent("Anna", "Ābele");
    const int ilze = addStudent("Ilze", "Bērziņa", {{"KURSS", 2}, {"GRUPA", "B"}});
    commit();
    TStudentuAtlase* dlg = SharedStudentSelection(nullptr);
    whenModal([&](QDialog*) {
        // every programme, course and group, whatever the status
        for (QCheckBox* all : {dlg->allProgrammes(), dlg->allCourses(), dlg->allGroups()})
            if (!all->isChecked())
                all->click();
        dlg->statusGroup()->button(3)->click(); // "Visi"
        QStringList listed;
        // Keeps the first two words of the entry, the surname and the first name, and leaves out
        // whatever follows them.
        for (int i = 0; i < dlg->students()->count(); ++i)
            listed << dlg->students()->item(i)->text().section(u' ', 0, 1);
        // The extra parentheses keep the macro from splitting the list at its comma.
        EXPECT_EQ(listed, (QStringList{"Ābele Anna", "Bērziņa Ilze"}));
        // With nothing ticked, reversing ticks each listed student, which is the quickest way a
        // user could catch the placeholder by mistake.
        child<QPushButton>(dlg, "btReverss")->click();
        child<QPushButton>(dlg, "btAtlasit")->click();
    });
    const StudentSelection chosen = SelectStudents(nullptr);
    EXPECT_EQ(chosen.IsnList, QStringLiteral("%1,%2").arg(anna).arg(ilze));
}

TEST_F(StudentWindowsTest, RegisteredAsTheStudentsWindow)
{
    // The registry is one object for the whole program. It is emptied first so that the window
    // found comes from this registration, and again at the end so that no entry is left for other
    // tests.
    kv::core::Registry::instance().clear();
    RegisterStudentWindows(kv::core::Registry::instance());
    QWidget* w = kv::core::Registry::instance().window(QString::fromLatin1(kv::ids::Students), nullptr);
    // The registry must return the shared list, not a second window, so TearDown() deletes it
    // along with the others.
    EXPECT_EQ(w, SharedStudentList(nullptr));
    kv::core::Registry::instance().clear();
}

} // namespace
