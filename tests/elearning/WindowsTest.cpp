/*
 * Drives the e-learning windows the way a user does, with clicks, keys and actions, and then
 * checks the tables, the log rows and the messages shown. Rights are read from the session, so a
 * test sets them before it shows the window. The prompts object hands out prepared answers and
 * keeps what was asked and told. A modal dialog holds up the call that opens it, so its handler is
 * registered beforehand and runs while that call waits. Time moves through direct ticks or a fixed
 * clock, which is reset at the end.
 */
#include "ElearningFixture.h"

#include "core/AssignmentPicker.h"
#include "core/FileViewing.h"
#include "core/Registry.h"
#include "core/admin/PickCombo.h"
#include "core/ui/DateField.h"
#include "core/ui/KeyedGrid.h"
#include "elearning/RegisterElearning.h"
#include "elearning/TMoodleExchange.h"
#include "elearning/TO_Materiali.h"
#include "elearning/QuestionEditor.h"
#include "elearning/TJautajumuSkaits.h"
#include "elearning/TO_Tests.h"
#include "elearning/GrantEditor.h"
#include "elearning/TPiekluveTestiemMaterialiem.h"
#include "elearning/TTestsProcess.h"
#include "elearning/TTestuRezultati.h"

#include "core/WindowGuard.h"
#include "core/ui/WriteFailure.h"
#include "platform/clock/Clock.h"
#include "platform/clock/Ticker.h"
#include "platform/db/Connection.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <memory>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>

using namespace kv::elearning;
using Answer = kv::Prompts::Answer;

namespace {
// Compared letter for letter with what the window shows, so the two texts can only change
// together.
const char* kBeyond = "Beidzies piekļuves laiks kādam no materiāliem, tiks pārlasīts sarakstss !!!";
}

TEST_F(ElearningTest, MaterialsWindowChargesTheOpenMaterialAndDropsItWhenSpent)
{
    const int student = logIn("JĀNIS");
    kv::core::MainFormDati().UserRights = "05_TFFF";
    const int read = addMaterial("Lasāmais");
    const int other = addMaterial("Nākamais");
    const int g = grant(student, 0, read, 0, 0, 3);
    const int g2 = grant(student, 0, other, 0, 0, 60);
    TO_Materiali w;
    w.show(); // the first minute counts at once
    ASSERT_EQ(w.grid()->count(), 2);
    ASSERT_TRUE(w.grid()->selectKey(read));
    // The window charges whichever material is current as it opens, and that may be either one.
    // Only the sum is certain here.
    EXPECT_EQ(used(g).toInt() + used(g2).toInt(), 1);
    const int afterOpen = used(g).toInt();
    w.tick();
    w.tick();
    // read needs three minutes to be spent. If the opening minute went to it, 1 + 2 ticks are
    // enough; if it went to the other material, a third tick is needed.
    if (afterOpen == 0)
        w.tick();
    EXPECT_EQ(used(g).toInt(), 3);
    EXPECT_EQ(prompts.lastMessage(), kBeyond);
    EXPECT_EQ(w.grid()->count(), 1);
    // The spent material is gone from the list, and the selection has moved to the one that is
    // left.
    EXPECT_EQ(w.grid()->currentKey(), other);

    // a hidden window reads nothing and charges nothing
    const QVariant before = used(g2);
    w.hide();
    w.tick();
    EXPECT_EQ(used(g2), before);

    // another workstation of the same student charging the grant this very
    // moment: no message, and the next minute counts again
    w.show();
    const int shownBefore = prompts.messages.size();
    // Read after show(), since showing the window can charge a minute of its own.
    const int usedBefore = used(g2).toInt();
    {
        kv::db::Connection workstation;
        workstation.open(databasePath(), connectionOptions());
        kv::db::UnitOfWork theirs(workstation);
        // The update stays uncommitted during the tick below, so the grant row is locked at the
        // moment the window wants to charge it.
        kv::db::Query::execute(theirs.transaction(),
                               "UPDATE O_ACCESS_TESTMAT SET IZMANTOTS = COALESCE(IZMANTOTS, 0) + 1 WHERE ISN = :K", {{"K", g2}});
        w.tick();
        EXPECT_EQ(prompts.messages.size(), shownBefore);
        theirs.commit();
    }
    w.tick();
    // The two minutes are the other workstation's and that of the second tick. The tick that met
    // the lock is not made up for later.
    EXPECT_EQ(used(g2).toInt(), usedBefore + 2);
    EXPECT_EQ(prompts.messages.size(), shownBefore);
}

TEST_F(ElearningTest, MaterialsWindowEditsInItsEditorAndShowsEachMaterialsOwnFiles)
{
    logIn("SKOLOTĀJS", 3);
    kv::core::MainFormDati().UserRights = "05_TTTT";
    const int a = addMaterial("A");
    const int b = addMaterial("B");
    // Two files and a text for A, one file for B: moving between the rows has to exchange both
    // without a trace of the other material.
    exec("UPDATE O_MATERIALS SET ATTACH_FILE = '/f/a1.pdf|/f/a2.pdf|', TEKSTS = 'par A' WHERE ISN = :K", {{"K", a}});
    exec("UPDATE O_MATERIALS SET ATTACH_FILE = '/f/b.pdf|' WHERE ISN = :K", {{"K", b}});
    TO_Materiali w;
    w.show();
    ASSERT_TRUE(w.grid()->selectKey(a));
    w.pages()->setCurrentIndex(1);
    EXPECT_EQ(w.attachments(), QStringList({"/f/a1.pdf", "/f/a2.pdf"}));
    EXPECT_EQ(w.findChild<QPlainTextEdit*>("edTeksts")->toPlainText(), "par A");
    // The window only shows the text. Changes go through the editor, even for a user with full
    // rights.
    EXPECT_TRUE(w.findChild<QPlainTextEdit*>("edTeksts")->isReadOnly());
    w.pages()->setCurrentIndex(0);
    ASSERT_TRUE(w.grid()->selectKey(b));
    EXPECT_EQ(w.attachments(), QStringList({"/f/b.pdf"}));

    // B's title changed in the editor while the clock ticks: the edit stays
    // and is saved; B keeps its own files
    kv::test::onModal([&](QWidget* ed) {
        // A tick inside the open editor must not reload its fields, or the title typed next would
        // be mixed with a fresh read.
        w.tick();
        auto* title = ed->findChild<QLineEdit*>("GNOS");
        title->setText("B labots");
        QTest::mouseClick(ed->findChild<QPushButton*>("btSave"), Qt::LeftButton);
    });
    w.editRecord();
    EXPECT_EQ(scalar("SELECT GNOS FROM O_MATERIALS WHERE ISN = :K", {{"K", b}}).toString(), "B labots");
    EXPECT_EQ(scalar("SELECT ATTACH_FILE FROM O_MATERIALS WHERE ISN = :K", {{"K", b}}).toString(), "/f/b.pdf|");
    EXPECT_EQ(w.grid()->currentKey(), b);
    // The updates that set up the test went straight to the table, so the one row is from the save
    // in the editor.
    EXPECT_EQ(logRows("O_MATERIALS").size(), 1);

    // closing the editor with a change asks first; "No" drops it, nothing written
    kv::test::onModal([&](QWidget* ed) {
        ed->findChild<QLineEdit*>("GNOS")->setText("B atkal");
        // The answer has to be in place before the click, because the question is asked and
        // answered within it.
        prompts.answers = {Answer::No};
        QTest::mouseClick(ed->findChild<QPushButton*>("btClose"), Qt::LeftButton);
    });
    w.editRecord();
    // One question in all so far, so the earlier save and close asked nothing.
    EXPECT_EQ(prompts.questions.size(), 1);
    EXPECT_EQ(scalar("SELECT GNOS FROM O_MATERIALS WHERE ISN = :K", {{"K", b}}).toString(), "B labots");

    // a new material: the topic first, then the title; saved with its log row
    kv::test::onModal([&](QWidget* ed) {
        auto* editor = static_cast<HeaderEditor*>(ed);
        // The first save is refused and leaves the editor open, so the same handler can go on,
        // choose the topic and save again with the title kept.
        ed->findChild<QLineEdit*>("GNOS")->setText("Jauns");
        QTest::mouseClick(ed->findChild<QPushButton*>("btSave"), Qt::LeftButton);
        EXPECT_EQ(prompts.lastMessage(), "Nav izvēlēta mācību tēma !!!");
        // The course comes before the topic, because the topics on offer are those of the chosen
        // course.
        editor->chooseCourse(course);
        ed->findChild<QComboBox*>("ISTEMA")->setCurrentIndex(ed->findChild<QComboBox*>("ISTEMA")->findData(topic));
        QTest::mouseClick(ed->findChild<QPushButton*>("btSave"), Qt::LeftButton);
    });
    w.newRecord();
    const int fresh = w.grid()->currentKey();
    EXPECT_EQ(w.grid()->currentValue("GNOS").toString(), "Jauns");
    // No date was entered: a new material is dated today.
    EXPECT_EQ(scalar("SELECT DATUMS FROM O_MATERIALS WHERE ISN = :K", {{"K", fresh}}).toDate(), today);
    EXPECT_EQ(logRows("O_MATERIALS").last(), "J:" + today.toString("dd.MM.yyyy") + ":" + QString::number(fresh));
    EXPECT_TRUE(w.attachments().isEmpty());

    // deleting asks its own question and only marks the row
    prompts.answers = {Answer::Cancel};
    w.deleteRecord();
    EXPECT_EQ(prompts.questions.last(), "Vai vēlaties dzēst ievadīto mācību materiālu Jauns ?");
    prompts.answers = {Answer::Ok};
    w.deleteRecord();
    EXPECT_EQ(scalar("SELECT DZESTS FROM O_MATERIALS WHERE ISN = :K", {{"K", fresh}}).toInt(), 1);
    // A and B are left. The deleted material is out of the list although its row is still in the
    // table.
    EXPECT_EQ(w.grid()->count(), 2);

    // attachments open only as documents
    ASSERT_TRUE(w.grid()->selectKey(b));
    // The refusal goes by the kind of file its name shows; the test does not create a file of that
    // name.
    exec("UPDATE O_MATERIALS SET ATTACH_FILE = :F WHERE ISN = :K", {{"F", tempPath("palaid.sh") + "|"}, {"K", b}});
    // The update went past the window, so the list has to be read again, with b kept as the
    // current row.
    w.refreshList(b);
    EXPECT_FALSE(w.viewAttachment(0));
    EXPECT_EQ(prompts.lastMessage(), "Šāda veida failus neatver (atver tikai dokumentus un attēlus) !!!");
}

TEST_F(ElearningTest, AnAttachedFileIsStoredWithTheMaterialAtOnce)
{
    logIn("SKOLOTĀJS", 3);
    kv::core::MainFormDati().UserRights = "05_TTTT";
    const int m = addMaterial("Ar pielikumu");
    const QString first = tempPath("lekcija.pdf");
    const QString second = tempPath("attels.jpg");
    {
        TO_Materiali w;
        w.show();
        w.pages()->setCurrentIndex(1);
        // This is the choice the file dialog will return. It has to be set before the button is
        // clicked.
        prompts.files = {first};
        QTest::mouseClick(w.findChild<QPushButton*>("btPievienot"), Qt::LeftButton);
        // stored at once, with its log row: no later save is needed
        EXPECT_EQ(scalar("SELECT ATTACH_FILE FROM O_MATERIALS WHERE ISN = :K", {{"K", m}}).toString(), first + "|");
        EXPECT_EQ(w.attachments(), QStringList({first}));
        EXPECT_EQ(logRows("O_MATERIALS"), QStringList({"L:" + today.toString("dd.MM.yyyy") + ":" + QString::number(m)}));

        // another workstation attached a file meanwhile: both stay
        exec("UPDATE O_MATERIALS SET ATTACH_FILE = ATTACH_FILE || '/cits/fails.doc|' WHERE ISN = :K", {{"K", m}});
        // The new path is added to what is stored now and not to the list the window read earlier.
        // Otherwise the other workstation's file would be lost.
        ASSERT_TRUE(w.addAttachment(second));
        EXPECT_EQ(scalar("SELECT ATTACH_FILE FROM O_MATERIALS WHERE ISN = :K", {{"K", m}}).toString(),
                  first + "|/cits/fails.doc|" + second + "|");

        // removing is stored at once too
        w.findChild<QListWidget*>("lstFiles")->setCurrentRow(0);
        QTest::mouseClick(w.findChild<QPushButton*>("btDzestFailu"), Qt::LeftButton);
        EXPECT_EQ(scalar("SELECT ATTACH_FILE FROM O_MATERIALS WHERE ISN = :K", {{"K", m}}).toString(),
                  "/cits/fails.doc|" + second + "|");
    }
    // reopened (a new window, as at the next session): the files are there
    TO_Materiali again;
    again.show();
    ASSERT_TRUE(again.grid()->selectKey(m));
    EXPECT_EQ(again.attachments(), QStringList({"/cits/fails.doc", second}));

    // while another workstation is saving the material, the file is not
    // stored and the user is told so, naming the file
    kv::db::Connection other;
    other.open(databasePath(), connectionOptions());
    kv::db::UnitOfWork theirs(other);
    // The transaction stays open to the end of the test, so the row is locked while addAttachment
    // tries to write.
    kv::db::Query::execute(theirs.transaction(), "UPDATE O_MATERIALS SET GNOS = 'Cits' WHERE ISN = :K", {{"K", m}});
    EXPECT_FALSE(again.addAttachment(first));
    EXPECT_TRUE(prompts.lastMessage().contains("to tieši tagad saglabā cits lietotājs")) << prompts.lastMessage().toStdString();
    EXPECT_TRUE(prompts.lastMessage().contains(first));
    // The refused file must not appear in the window either; the list stays equal to what is
    // stored.
    EXPECT_EQ(again.attachments(), QStringList({"/cits/fails.doc", second}));
}

TEST_F(ElearningTest, EditorsWriteOnlyTheChangedColumnsWhileTheyHoldWhatWasRead)
{
    logIn("SKOLOTĀJS", 3);
    kv::core::MainFormDati().UserRights = "05_TTTT06_TTTT";
    const int material = addMaterial("Materiāls");
    const int test = addTest("Tests");
    const int question = addQuestion(test, "Jautājums", "a\r\nb", 1);
    TO_Materiali materials;
    TO_Tests tests;
    QuestionEditor questions(nullptr);
    // The question editor is used here without its window, so the test it belongs to has to be
    // given by hand.
    questions.TestIsn = test;
    struct Case {
        const char* what;
        kv::ui::RecordEditor* editor;
        int key;
        QString table, mine, theirs; // the column this user changes, the one the other changes
    } cases[] = {
        {"material", materials.headerEditor(), material, "O_MATERIALS", "GNOS", "NUMURS"},
        {"test", tests.headerEditor(), test, "O_TEST_HD", "GNOS", "NUMURS"},
        {"question", &questions, question, "O_TEST_DT", "JAUTAJUMS", "ATBILDES"},
    };
    auto stored = [](const Case& c, const QString& column) {
        return scalar(QString("SELECT %1 FROM %2 WHERE ISN = :K").arg(column, c.table), {{"K", c.key}}).toString();
    };
    for (const Case& c : cases) {
        auto field = [&](const QString& column) { return c.editor->findChild<QLineEdit*>(column); };
        // another workstation changes another column meanwhile: both stay
        c.editor->EditKey = c.key;
        ASSERT_TRUE(c.editor->prepare()) << c.what;
        exec(QString("UPDATE %1 SET %2 = 'viņu' WHERE ISN = :K").arg(c.table, c.theirs), {{"K", c.key}});
        field(c.mine)->setText("mans");
        // The two columns differ, so there is no conflict. A save that wrote all fields would put
        // the old value back over the other user's.
        EXPECT_TRUE(c.editor->trySave()) << c.what;
        EXPECT_EQ(stored(c, c.mine), "mans") << c.what;
        EXPECT_EQ(stored(c, c.theirs), "viņu") << c.what;

        // both change the same column: refused and told, the other's value kept
        c.editor->EditKey = c.key;
        ASSERT_TRUE(c.editor->prepare());
        // This time the column is the one edited below. The stored value no longer matches what
        // prepare() read, and the save has to stop.
        exec(QString("UPDATE %1 SET %2 = 'viņu 2' WHERE ISN = :K").arg(c.table, c.mine), {{"K", c.key}});
        field(c.mine)->setText("mans 2");
        EXPECT_FALSE(c.editor->trySave()) << c.what;
        EXPECT_EQ(prompts.lastMessage(), kv::ui::ChangedMeanwhileMessage) << c.what;
        EXPECT_EQ(stored(c, c.mine), "viņu 2") << c.what;

        // a workstation saving the row right now: told as such, nothing written
        c.editor->EditKey = c.key;
        ASSERT_TRUE(c.editor->prepare());
        kv::db::Connection other;
        other.open(databasePath(), connectionOptions());
        {
            kv::db::UnitOfWork theirs(other);
            // The value is most likely the one already there; what counts is the uncommitted
            // update, which holds the row locked.
            kv::db::Query::execute(theirs.transaction(), QString("UPDATE %1 SET DZESTS = 0 WHERE ISN = :K").arg(c.table),
                                   {{"K", c.key}});
            field(c.mine)->setText("mans 3");
            EXPECT_FALSE(c.editor->trySave()) << c.what;
            // This is another message than for a finished change: the other save is still under
            // way, so it is not known yet what it will leave.
            EXPECT_TRUE(prompts.lastMessage().contains("to tieši tagad saglabā cits lietotājs")) << c.what;
        }
        EXPECT_EQ(stored(c, c.mine), "viņu 2") << c.what;
        c.editor->hide();
    }
}

// Picks `text` in the combo's open list the way a user does (the list hides
// before the pick lands); the combo's current key afterwards.
static int pickInList(QComboBox* combo, const QString& text)
{
    combo->showPopup();
    const int row = combo->findText(text);
    // Setting the index in the view only moves the highlight. The pick itself is made by the
    // Return key below.
    combo->view()->setCurrentIndex(combo->model()->index(row, combo->modelColumn()));
    QTest::keyClick(combo->view(), Qt::Key_Return);
    // The pick lands after the list has hidden, so pending events have to run before the current
    // key is read.
    QCoreApplication::processEvents();
    return combo->currentData().toInt();
}

TEST_F(ElearningTest, ChoosingACourseInTheListOffersItsTopics)
{
    logIn("SKOLOTĀJS", 3);
    kv::core::MainFormDati().UserRights = "05_TTTT";
    TO_Materiali w;
    w.show();
    HeaderEditor* ed = w.headerEditor();
    // Key 0 opens the editor for a new material.
    ed->EditKey = 0;
    ASSERT_TRUE(ed->prepare());
    auto* topics = ed->findChild<QComboBox*>("ISTEMA");
    EXPECT_EQ(topics->currentIndex(), -1); // a new material has no topic yet
    ASSERT_EQ(pickInList(ed->findChild<QComboBox*>("cmbKurss"), "Matemātika"), course);
    // Both topics of the fixture belong to this course. Choosing the course offers them but picks
    // none, so the user still has to choose.
    EXPECT_EQ(topics->count(), 2);
    EXPECT_GE(topics->findData(topic), 0);
    EXPECT_EQ(topics->currentIndex(), -1);

    // The results window goes by another right than the materials window, so the rights are
    // exchanged before it is shown.
    kv::core::MainFormDati().UserRights = "08_TFFF";
    TTestuRezultati results;
    results.show();
    auto* resultTopics = results.findChild<QComboBox*>("cmbTema");
    ASSERT_EQ(pickInList(results.findChild<QComboBox*>("cmbPrieksmets"), "Matemātika"), course);
    EXPECT_EQ(resultTopics->count(), 2);
}

TEST_F(ElearningTest, StudentTakesATestAgainstTheClock)
{
    const int student = logIn("JĀNIS");
    kv::core::MainFormDati().UserRights = "07_TFFF";
    const int test = addTest("Algebra");
    addQuestion(test, "2+2", "3\r\n4", 2);
    addQuestion(test, "3+3", "6\r\n7", 1);
    const int g = grant(student, test, 0, 0, 0, 10);
    TTestsProcess w;
    w.show();
    // Nothing counts as chosen before the start. The start takes the test on offer, and
    // chosenTest() then gives its key.
    ASSERT_EQ(w.chosenTest(), 0);
    w.btStartClick();
    ASSERT_TRUE(w.answering());
    EXPECT_EQ(w.timeLabel(), "Atlikušais laiks : 10 min (1/10)");
    EXPECT_EQ(w.currentQuestion(), "2+2");
    EXPECT_EQ(w.currentOptions(), QStringList({"3", "4"}));
    w.show(); // activation during the attempt keeps the chosen test
    EXPECT_EQ(w.chosenTest(), test);
    // The tick is called by hand. It charges the second minute, after the one charged by the
    // start.
    w.tmrLaiksTimer();
    EXPECT_EQ(w.timeLabel(), "Atlikušais laiks : 9 min (2/10)");
    w.answer(2);
    // Options count from 1, so 0 names none of them. It is stored as it is, and as the answer to
    // the last question it ends the attempt.
    w.answer(0);
    EXPECT_FALSE(w.answering());
    EXPECT_LT(w.height(), 150); // back to the picker alone
    EXPECT_EQ(used(g).toInt(), 2);
    // The inner query puts the answers in the order of their keys, so the joined text follows the
    // order of the questions.
    EXPECT_EQ(scalar("SELECT LIST(ATBILDE, ',') FROM (SELECT ATBILDE FROM O_TEST_RESULT ORDER BY ISN)").toString(), "2,0");
    // the spent grant opens the test no more
    w.btStartClick();
    EXPECT_EQ(prompts.lastMessage(), "Nav izvēlēts tests, ko pildīt !!!");

    // a grant running out ends the attempt with its message
    exec("DELETE FROM O_ACCESS_TESTMAT");
    const int short1 = grant(student, test, 0, 0, 0, 1);
    // The window read its list before this grant existed, so the list has to be loaded again.
    w.LoadAccessibleTests();
    w.btStartClick();
    ASSERT_TRUE(w.answering());
    // The start used the only minute, so the first tick finds nothing left. It ends the attempt
    // and the count stays at 1.
    w.tmrLaiksTimer();
    EXPECT_FALSE(w.answering());
    EXPECT_EQ(prompts.lastMessage(), "Testa pildīšanas laiks beidzies !!!");
    EXPECT_EQ(used(short1).toInt(), 1);
}

TEST_F(ElearningTest, TwoTakingWindowsOnOneGrantStartOneAttempt)
{
    const int student = logIn("JĀNIS");
    kv::core::MainFormDati().UserRights = "07_TFFF";
    const int test = addTest("Algebra");
    addQuestion(test, "2+2", "3\r\n4", 2);
    const int g = grant(student, test, 0, 0, 0, 10);
    TTestsProcess first;
    TTestsProcess second;
    first.show();
    second.show(); // both offer the test: its grant is unused
    first.btStartClick();
    ASSERT_TRUE(first.answering());
    // The second window still has the test in a list read before the first start. The grant has to
    // be checked again at the start, not taken from that list.
    second.btStartClick();
    EXPECT_FALSE(second.answering());
    EXPECT_TRUE(prompts.lastMessage().startsWith("Šo testu jūs vairs nevarat pildīt")) << prompts.lastMessage().toStdString();
    EXPECT_EQ(attemptsOf(student), 1);
    EXPECT_EQ(used(g).toInt(), 1);
    // The refusal also reads the list again, and with the only grant in use nothing is left to
    // offer.
    EXPECT_EQ(second.findChild<QComboBox*>("cmbTestaIzvele")->count(), 0); // the list followed
}

// The taking clock runs on the clock seam: a test moves the clock on by
// minutes without waiting, and the window's ticker fires for each minute.
TEST_F(ElearningTest, AHiddenOrMinimisedAttemptIsChargedAndEndsWhenItsMinutesRunOut)
{
    const int student = logIn("JĀNIS");
    kv::core::MainFormDati().UserRights = "07_TFFF";
    const int test = addTest("Algebra");
    addQuestion(test, "2+2", "3\r\n4", 2);
    const struct {
        const char* what;
        void (*leave)(QWidget*);
    } cases[] = {
        {"minimised", [](QWidget* w) { w->showMinimized(); }},
        {"hidden", [](QWidget* w) { w->hide(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        exec("DELETE FROM O_ACCESS_TESTMAT");
        const int g = grant(student, test, 0, 0, 0, 3);
        // The clock is fixed before the window is made, so the attempt starts at 10:00 exactly and
        // its minutes can be counted.
        kv::clock::setFixed(QDateTime(today, QTime(10, 0)));
        TTestsProcess w;
        w.show();
        w.btStartClick();
        ASSERT_TRUE(w.answering());
        EXPECT_EQ(w.timeLabel(), "Atlikušais laiks : 3 min (1/3)");
        c.leave(&w);
        // away for almost four minutes: no pause, the three granted minutes are charged
        kv::clock::advance(std::chrono::minutes(2));
        EXPECT_EQ(used(g).toInt(), 3);
        EXPECT_TRUE(w.answering());
        // It is now 10:03:59. At 10:03 the next charge found the grant spent and ended the
        // attempt, so the count stays at 3.
        kv::clock::advance(std::chrono::seconds(119));
        EXPECT_FALSE(w.answering());
        EXPECT_EQ(prompts.lastMessage(), "Testa pildīšanas laiks beidzies !!!");
        EXPECT_EQ(used(g).toInt(), 3);
        EXPECT_FALSE(w.clockRunning());
        // The fixed time belongs to the whole process and would otherwise go on into the next case
        // and the tests after it.
        kv::clock::reset();
    }
}

// Two grants of one test, the first with 3 minutes used: the second attempt
// takes the untouched grant, and each minute is charged to it alone, one a
// minute, until its ten minutes are out.
TEST_F(ElearningTest, EachMinuteIsChargedToTheGrantTheAttemptStartedOn)
{
    const int student = logIn("JĀNIS");
    kv::core::MainFormDati().UserRights = "07_TFFF";
    const int test = addTest("Algebra");
    addQuestion(test, "2+2", "3\r\n4", 2);
    // This grant still has seven minutes, yet it must neither be taken for the new attempt nor be
    // charged during it.
    const int used3 = grant(student, test, 0, 0, 0, 10, 3);
    const int fresh = grant(student, test, 0, 0, 0, 10);
    kv::clock::setFixed(QDateTime(today, QTime(10, 0)));
    TTestsProcess w;
    w.show();
    w.btStartClick();
    ASSERT_TRUE(w.answering());
    EXPECT_EQ(used(fresh).toInt(), 1);
    EXPECT_EQ(w.timeLabel(), "Atlikušais laiks : 10 min (1/10)");

    // the clock's minute is a minute: nothing before it is up, one charge when it is
    kv::clock::advance(std::chrono::seconds(59));
    EXPECT_EQ(used(fresh).toInt(), 1);
    kv::clock::advance(std::chrono::seconds(1));
    EXPECT_EQ(used(fresh).toInt(), 2);
    EXPECT_EQ(w.timeLabel(), "Atlikušais laiks : 9 min (2/10)");
    // The ticker fires for each of the eight minutes, not once for the whole step: 2 + 8 makes 10.
    kv::clock::advance(std::chrono::minutes(8));
    EXPECT_EQ(used(fresh).toInt(), 10);
    EXPECT_EQ(w.timeLabel(), "Atlikušais laiks : 1 min (10/10)");
    EXPECT_EQ(used(used3).toInt(), 3);
    EXPECT_TRUE(w.answering());
    // the tenth minute after the start ends the attempt
    kv::clock::advance(std::chrono::minutes(1));
    EXPECT_FALSE(w.answering());
    EXPECT_EQ(prompts.lastMessage(), "Testa pildīšanas laiks beidzies !!!");
    EXPECT_EQ(used(fresh).toInt(), 10);
    EXPECT_EQ(used(used3).toInt(), 3);
    kv::clock::reset();
}

// The materials clock charges a minute a minute of reading, and nothing
// while nobody can read (the window hidden).
TEST_F(ElearningTest, TheMaterialsClockChargesEachMinuteOfReading)
{
    const int student = logIn("JĀNIS");
    kv::core::MainFormDati().UserRights = "05_TFFF";
    // With a single material there is no doubt where the opening minute goes, unlike in a window
    // that lists two.
    const int read = addMaterial("Lasāmais");
    const int g = grant(student, 0, read, 0, 0, 30);
    kv::clock::setFixed(QDateTime(today, QTime(10, 0)));
    TO_Materiali w;
    w.show(); // the first minute counts at once
    ASSERT_TRUE(w.grid()->selectKey(read));
    EXPECT_EQ(used(g).toInt(), 1);
    kv::clock::advance(std::chrono::seconds(59));
    EXPECT_EQ(used(g).toInt(), 1);
    kv::clock::advance(std::chrono::seconds(1));
    EXPECT_EQ(used(g).toInt(), 2);
    // Three minutes in one step are three charges: 2 + 3 makes 5.
    kv::clock::advance(std::chrono::minutes(3));
    EXPECT_EQ(used(g).toInt(), 5);
    w.hide();
    // As many minutes again with the window hidden add nothing, unlike in the test window, where
    // an attempt is charged while hidden.
    kv::clock::advance(std::chrono::minutes(3));
    EXPECT_EQ(used(g).toInt(), 5);
    kv::clock::reset();
}

TEST_F(ElearningTest, AnUnrestrictedUsersAttemptIsTimedFromTheFirstTick)
{
    // The teacher link makes this user unrestricted: the start takes no grant and charges nothing,
    // which the empty time label shows.
    const int teacher = logIn("SKOLOTĀJS", 3);
    kv::core::MainFormDati().UserRights = "07_TFFF";
    const int test = addTest("Algebra");
    addQuestion(test, "2+2", "3\r\n4", 2);
    addQuestion(test, "3+3", "6\r\n7", 1);
    const int g = grant(teacher, test, 0, 0, 0, 5);
    TTestsProcess w;
    w.show();
    w.btStartClick();
    ASSERT_TRUE(w.answering());
    EXPECT_FALSE(used(g).isValid()); // no minute at the start
    EXPECT_EQ(w.timeLabel(), "");
    EXPECT_TRUE(w.clockRunning());
    w.tmrLaiksTimer();
    // The first tick looks for a grant of the user and charges it, and only then can the label
    // show 5 minutes with 1 of 5 used.
    EXPECT_EQ(used(g).toInt(), 1);
    EXPECT_EQ(w.timeLabel(), "Atlikušais laiks : 5 min (1/5)");
    w.answer(2);
    w.answer(1);
    EXPECT_FALSE(w.answering());

    // without a grant with minutes the first tick ends the attempt
    exec("DELETE FROM O_ACCESS_TESTMAT");
    // An unrestricted user can start without a grant, so the lack of one shows only when the clock
    // first ticks.
    w.btStartClick();
    ASSERT_TRUE(w.answering());
    w.tmrLaiksTimer();
    EXPECT_FALSE(w.answering());
    EXPECT_EQ(prompts.lastMessage(), "Testa pildīšanas laiks beidzies !!!");
    // The attempt that was cut off counts as well, since its rows were stored at the start.
    EXPECT_EQ(attemptsOf(teacher), 2);
}

TEST_F(ElearningTest, AccessPeriodsWindowGrantsAndWithdraws)
{
    logIn("ADMIN");
    const int student = addUser("JĀNIS", {});
    const int test = addTest("Pirmais");
    const int material = addMaterial("Lasāmviela");
    // The log row expected further down is written with the test's key as 1.
    ASSERT_EQ(test, 1);
    TPiekluveTestiemMaterialiem w;
    w.show();
    // The group comes first, then the user, because the users shown belong to the selected group
    // and the grants to the selected user.
    ASSERT_TRUE(w.groups()->selectKey(1));
    ASSERT_TRUE(w.users()->selectKey(student));
    // groups and users are only looked at, their user's grants added and
    // deleted; a grant is never changed or copied
    EXPECT_TRUE(w.newAction()->isEnabled());
    EXPECT_TRUE(w.deleteAction()->isEnabled());
    EXPECT_FALSE(w.editAction()->isVisible());
    EXPECT_FALSE(w.copyAction()->isVisible());
    // The click makes the grants the current list, the one the actions then work on.
    kv::test::clickInto(w.grants());
    ASSERT_EQ(w.currentList(), 2);
    w.deleteAction()->trigger(); // no grant listed: told, nothing asked
    EXPECT_TRUE(prompts.questions.isEmpty());
    EXPECT_EQ(prompts.lastMessage(), kv::ui::NothingToDeleteMessage);

    GrantEditor* e = w.grantEditor();
    ASSERT_TRUE(w.newAction()->isEnabled());
    w.newAction()->trigger();
    ASSERT_TRUE(e->isEditing());
    // A first entry comes filled in: 60 minutes, from today to tomorrow.
    EXPECT_EQ(e->minutes()->text(), "60");
    EXPECT_EQ(e->from()->date(), today);
    EXPECT_EQ(e->to()->date(), today.addDays(1));
    // the checks in their order, each stopping the save with its message
    EXPECT_FALSE(w.saveEditing());
    EXPECT_EQ(prompts.lastMessage(), "Jāizvēlas tests vai materiāls !!!");
    e->chooseMaterial(material);
    // A grant opens either a test or a material. Choosing the test drops the material chosen just
    // before, and ISMATERIALS is null after the save.
    e->chooseTest(test); // the last pick wins
    e->minutes()->setText("abc");
    EXPECT_FALSE(w.saveEditing());
    EXPECT_EQ(prompts.lastMessage(), "Piekļuves laikam jābūt veselam minūšu skaitam, lielākam par 0 !!!");
    e->minutes()->setText("10");
    // The minutes are valid now, so the check goes on to the dates, and a start tomorrow with an
    // end today is refused.
    e->from()->setDate(today.addDays(1));
    e->to()->setDate(today);
    EXPECT_FALSE(w.saveEditing());
    EXPECT_EQ(prompts.lastMessage(), "Sākuma datums nevar būt liekāks par beigu datumu !!!");
    // None of the three refused saves has written a row.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM O_ACCESS_TESTMAT").toInt(), 0);
    e->from()->setDate(today);
    ASSERT_TRUE(w.saveEditing());
    EXPECT_FALSE(e->isEditing());
    ASSERT_EQ(w.grants()->count(), 1);
    const int first = w.grants()->currentKey();
    EXPECT_EQ(w.grants()->currentValue("SHTESTS").toString(), "Pirmais");
    EXPECT_EQ(scalar("SELECT ISUSER FROM O_ACCESS_TESTMAT").toInt(), student);
    EXPECT_EQ(scalar("SELECT PERIODS FROM O_ACCESS_TESTMAT").toInt(), 10);
    EXPECT_FALSE(scalar("SELECT ISMATERIALS FROM O_ACCESS_TESTMAT").isValid());
    EXPECT_EQ(logRows("O_ACCESS_TESTMAT"), QStringList({"J:1:" + QString::number(first)}));

    // the next grant starts from the last one; going back to the list with a
    // change asks first, and No drops the entry
    w.newAction()->trigger();
    EXPECT_EQ(e->tests()->key(), test);
    EXPECT_EQ(e->minutes()->text(), "10");
    EXPECT_EQ(e->to()->date(), today);
    e->minutes()->setText("20");
    prompts.answers = {Answer::No};
    // The click into the list leaves the entry. With a change in it that asks first, and the No
    // prepared above drops the 20 minutes.
    kv::test::clickInto(w.grants());
    EXPECT_EQ(prompts.questions.size(), 1);
    EXPECT_FALSE(e->isEditing());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM O_ACCESS_TESTMAT").toInt(), 1);

    // Cancel keeps the grant. The answers are set anew before each delete, because each one asks
    // again.
    prompts.answers = {Answer::Cancel};
    w.deleteAction()->trigger();
    EXPECT_EQ(prompts.questions.last(), "Vai tiešām vēlaties dzēst ?");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM O_ACCESS_TESTMAT").toInt(), 1);
    prompts.answers = {Answer::Ok};
    w.deleteAction()->trigger();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM O_ACCESS_TESTMAT").toInt(), 0);
    EXPECT_EQ(w.grants()->count(), 0);
    // The middle part is empty when a grant of a test is deleted, whereas deleting a grant of a
    // material logs the material's key there.
    EXPECT_EQ(logRows("O_ACCESS_TESTMAT").last(), "D::" + QString::number(first));
}

TEST_F(ElearningTest, AccessPeriodsWindowFollowsTheRightsAndAnotherWorkstation)
{
    logIn("VADĪTĀJS");
    const int student = addUser("JĀNIS", {});
    const int test = addTest("Pirmais");
    const int key = grant(student, test, 0, 0, 1, 30);
    // view and delete, but no new grants
    kv::core::MainFormDati().UserRights = "13_TFFT";
    TPiekluveTestiemMaterialiem w;
    w.show();
    ASSERT_TRUE(w.groups()->selectKey(1));
    ASSERT_TRUE(w.users()->selectKey(student));
    kv::test::clickInto(w.grants());
    ASSERT_EQ(w.grants()->currentKey(), key);
    EXPECT_FALSE(w.newAction()->isEnabled());
    EXPECT_TRUE(w.deleteAction()->isEnabled());
    // the entry shows the current grant and takes no typing
    EXPECT_EQ(w.grantEditor()->tests()->key(), test);
    EXPECT_EQ(w.grantEditor()->minutes()->text(), "30");
    EXPECT_TRUE(w.grantEditor()->minutes()->isReadOnly());

    // a clock of another workstation charging the grant right now: the
    // delete is told as that, and nothing is deleted
    kv::db::Connection other;
    other.open(databasePath(), connectionOptions());
    {
        kv::db::UnitOfWork theirs(other);
        // The uncommitted update keeps the grant locked while the delete is tried, as a charge
        // under way would.
        kv::db::Query::execute(theirs.transaction(), "UPDATE O_ACCESS_TESTMAT SET IZMANTOTS = 1 WHERE ISN = :K",
                               {{"K", key}});
        prompts.answers = {Answer::Ok};
        w.deleteAction()->trigger();
        EXPECT_TRUE(prompts.lastMessage().contains("to tieši tagad labo cits lietotājs")) << prompts.lastMessage().toStdString();
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM O_ACCESS_TESTMAT").toInt(), 1);
    // A delete that failed must not be logged, so the table has no log rows at all.
    EXPECT_TRUE(logRows("O_ACCESS_TESTMAT").isEmpty());
}

// Choosing a user (a click into the users) readies "Pievienot" and "Dzēst"
// for that user's grants as the rights allow, with no click into the grants
// first; and they act on the grants.
TEST_F(ElearningTest, AccessPeriodsWindowReadiesItsButtonsOnceAUserIsChosen)
{
    logIn("VADĪTĀJS");
    const int student = addUser("JĀNIS", {});
    const int test = addTest("Pirmais");
    const int key = grant(student, test, 0, 0, 1, 30);
    // The cases go through the third and fourth letters, adding and deleting, in all four
    // combinations. The second letter is set only in the last case and enables neither.
    const struct {
        const char* rights;
        bool add, remove;
    } cases[] = {
        {"13_TFTT", true, true}, {"13_TFTF", true, false}, {"13_TFFT", false, true}, {"13_TTFF", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rights);
        kv::core::MainFormDati().UserRights = c.rights;
        // A new window for each case, made after the rights have been set, so nothing carries over
        // from the one before.
        TPiekluveTestiemMaterialiem w;
        w.show();
        // A widget has the focus only in the active window, and the check of hasFocus() below
        // depends on it.
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(w.groups()->selectKey(1));
        const QModelIndex cell = w.users()->cellOf(student, "GNOS");
        ASSERT_TRUE(cell.isValid());
        // The click goes to the viewport, as visualRect() gives the cell's place in the viewport's
        // coordinates.
        QTest::mouseClick(w.users()->viewport(), Qt::LeftButton, {}, w.users()->visualRect(cell).center());
        ASSERT_EQ(w.users()->currentKey(), student);
        ASSERT_TRUE(w.users()->hasFocus());
        EXPECT_EQ(w.grants()->currentKey(), key);
        EXPECT_EQ(w.newAction()->isEnabled(), c.add);
        EXPECT_EQ(w.deleteAction()->isEnabled(), c.remove);
        // A grant is never changed, so the edit action stays off in each case, also with the
        // second letter set.
        EXPECT_FALSE(w.editAction()->isEnabled());
    }

    kv::core::MainFormDati().UserRights = "13_TFTT";
    TPiekluveTestiemMaterialiem w;
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(w.groups()->selectKey(1));
    QTest::mouseClick(w.users()->viewport(), Qt::LeftButton, {},
                      w.users()->visualRect(w.users()->cellOf(student, "GNOS")).center());
    prompts.answers = {Answer::Ok};
    // The users still have the focus here. That the grant disappears, and not the user, shows that
    // the action works on the grants.
    w.deleteAction()->trigger();
    EXPECT_EQ(prompts.questions, QStringList({"Vai tiešām vēlaties dzēst ?"}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM O_ACCESS_TESTMAT").toInt(), 0);
    w.newAction()->trigger();
    EXPECT_TRUE(w.grantEditor()->isEditing());
}

TEST_F(ElearningTest, EachWindowOpensByItsOwnRightOnly)
{
    logIn("JĀNIS");
    struct Case {
        // The window is made by a function because each check needs a new one, made under the
        // rights being tested.
        std::function<QWidget*()> make;
        QStringList codes; // the rights whose view flag opens it (any one)
    } cases[] = {
        {[] { return new TO_Materiali; }, {"05"}},
        {[] { return new TO_Tests; }, {"06"}},
        {[] { return new TTestsProcess; }, {"07"}},
        {[] { return new TTestuRezultati; }, {"08", "09", "10"}},
        {[] { return new TPiekluveTestiemMaterialiem; }, {"13"}},
        {[] { return new TMoodleExchange; }, {"44"}},
    };
    const QStringList all = {"05", "06", "07", "08", "09", "10", "13", "44"};
    // Joins one group for each code: with only "06" open the text begins "05_FFFF06_TFFF07_FFFF".
    // The T in first place is the view flag.
    auto rightsString = [&](const QStringList& open) {
        QString r;
        for (const QString& code : all)
            r += code + (open.contains(code) ? "_TFFF" : "_FFFF");
        return r;
    };
    for (const Case& c : cases) {
        // every right but its own: refused, and told so
        QStringList others = all;
        for (const QString& code : c.codes)
            others.removeAll(code);
        kv::core::MainFormDati().UserRights = rightsString(others);
        std::unique_ptr<QWidget> refused(c.make());
        // Cleared so that the last message can only come from the window shown next.
        prompts.messages.clear();
        refused->show();
        // What the window does after show() has returned has to run before its visibility is
        // checked.
        QCoreApplication::processEvents();
        EXPECT_FALSE(refused->isVisible()) << refused->objectName().toStdString();
        EXPECT_EQ(prompts.lastMessage(), kv::core::NoRightMessage()) << refused->objectName().toStdString();

        // any one of its own rights alone: it opens
        for (const QString& code : c.codes) {
            kv::core::MainFormDati().UserRights = rightsString({code});
            std::unique_ptr<QWidget> opened(c.make());
            prompts.messages.clear();
            opened->show();
            QCoreApplication::processEvents();
            EXPECT_TRUE(opened->isVisible()) << opened->objectName().toStdString() << " " << code.toStdString();
            // Other messages may come up while a window opens; only the refusal must not be among
            // them as the last one.
            EXPECT_NE(prompts.lastMessage(), kv::core::NoRightMessage()) << opened->objectName().toStdString();
        }
    }
}

TEST_F(ElearningTest, MoodleWindowAndPicker)
{
    logIn("ADMIN");
    // The window's settings go into a row of this table, so there has to be one.
    ensureRow("N_ISI", 1);
    TMoodleExchange w;
    w.show();
    w.userName()->setText("moodle");
    w.password()->setText("p@ss");
    // There is no save button in this test: closing the window stores what was entered.
    w.btCloseClick();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(scalar("SELECT MOODLE_USERNAME FROM N_ISI").toString(), "moodle");
    // The stored text starts with a prefix that was not typed, so the password is not kept as it
    // was entered.
    EXPECT_TRUE(scalar("SELECT MOODLE_PASWORD FROM N_ISI").toString().startsWith("kvs1:"));

    // The registry is shared by the whole process. It is emptied before and after, so this test
    // sees only its own registration and leaves none behind.
    kv::core::Registry::instance().clear();
    RegisterElearning(kv::core::Registry::instance());
    kv::core::AssignmentPicker* picker = kv::core::AssignmentPickers();
    ASSERT_NE(picker, nullptr);
    // Registered before pickAssignment(), which does not return while its dialog is open.
    // Accepting an empty list gives the keys 0 and 0, the same as no choice.
    kv::test::whenModal([](QDialog* d) { d->accept(); }); // "Izvēlēties" with nothing listed
    const kv::core::AssignmentChoice choice = picker->pickAssignment(nullptr);
    EXPECT_EQ(choice.gradeId, 0);
    EXPECT_EQ(choice.assignId, 0);
    kv::core::Registry::instance().clear();
}

TEST_F(ElearningTest, AuthoringWindowQuestionsAndComposition)
{
    logIn("SKOLOTĀJS", 3);
    kv::core::MainFormDati().UserRights = "06_TTTT";
    const int pool = addTest("Krājums");
    int first = 0;
    for (int i = 1; i <= 4; ++i) {
        const int q = addQuestion(pool, QString("J%1").arg(i), "a\r\nb", 1);
        // Keeps the key of the first question, J1, which is answered and deleted at the end of the
        // test.
        first = first ? first : q;
    }
    const int empty = addTest("Tukšais");
    TO_Tests w;
    w.show();
    ASSERT_TRUE(w.grid()->selectKey(empty));
    w.pages()->setCurrentIndex(w.pageOfList(w.questionList()));
    EXPECT_EQ(w.currentList(), w.questionList());
    EXPECT_TRUE(w.composeAction()->isVisible());
    EXPECT_TRUE(w.windowTitle().endsWith("Tukšais"));
    // With the count passed in there is no dialog. The pool has exactly four questions on the same
    // topic, so the highest count that can be met must be met in full.
    w.composeTest("4");
    EXPECT_EQ(w.questionGrid()->count(), 4); // exactly the whole pool

    // a question whose correct number names no option is refused; then saved
    kv::test::onModal([&](QWidget* ed) {
        ed->findChild<QLineEdit*>("JAUTAJUMS")->setText("Papildus");
        ed->findChild<QLineEdit*>("PAREIZAATBILDE")->setText("3");
        // Two options, so the answer number 3 is out of range and the message names 2 as the
        // limit. The editor stays open and the second save goes through.
        ed->findChild<QPlainTextEdit*>("ATBILDES")->setPlainText("x\ny");
        QTest::mouseClick(ed->findChild<QPushButton*>("btSave"), Qt::LeftButton);
        EXPECT_EQ(prompts.lastMessage(), "Pareizās atbildes numuram jābūt no 1 līdz 2 (atbilžu variantu skaits) !!!");
        ed->findChild<QLineEdit*>("PAREIZAATBILDE")->setText("2");
        QTest::mouseClick(ed->findChild<QPushButton*>("btSave"), Qt::LeftButton);
    });
    w.newRecord();
    EXPECT_EQ(w.questionGrid()->count(), 5);
    EXPECT_EQ(w.questionGrid()->currentValue("JAUTAJUMS").toString(), "Papildus");
    // Adding a question reloads the question list but must not move the selection among the tests.
    EXPECT_EQ(w.grid()->currentKey(), empty);
    // Each composed question is logged like one entered by hand, and the fifth row is the question
    // just added.
    EXPECT_EQ(logRows("O_TEST_DT").size(), 4 + 1);

    // a question is deleted after its own question, only marked
    prompts.answers = {Answer::Ok};
    w.deleteRecord();
    EXPECT_EQ(prompts.questions.last(), "Vai vēlaties dzēst ievadīto jautājumu : Papildus ?");
    EXPECT_EQ(w.questionGrid()->count(), 4);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM O_TEST_DT WHERE ISTESTS_HD = :T AND DZESTS = 1", {{"T", empty}}).toInt(), 1);

    // answers stay listed after their question is deleted; that page only shows them
    const int student = addUser("JĀNIS", {});
    // The answer -1 matches no option number, so the list has to show it as not right.
    exec("INSERT INTO O_TEST_RESULT (ISTESTS_DT, ISUSER, DATUMS, ATBILDE) VALUES (:Q, :U, CURRENT_TIMESTAMP, -1)",
         {{"Q", first}, {"U", student}});
    exec("UPDATE O_TEST_DT SET DZESTS = 1 WHERE ISN = :Q", {{"Q", first}});
    // The test can only be changed on the first page, where the title also no longer names one.
    w.pages()->setCurrentIndex(0);
    EXPECT_EQ(w.windowTitle(), "Testu sastādīšana");
    ASSERT_TRUE(w.grid()->selectKey(pool));
    w.pages()->setCurrentIndex(w.pageOfList(w.answerList()));
    ASSERT_EQ(w.answerGrid()->count(), 1);
    EXPECT_EQ(w.answerGrid()->currentValue("JAUTAJUMS").toString(), "J1");
    EXPECT_EQ(w.answerGrid()->currentValue("IR_PAREIZI").toInt(), 0);
    // The user has full rights, so it is the page itself that turns these actions off.
    EXPECT_FALSE(w.newAction()->isEnabled());
    EXPECT_FALSE(w.deleteAction()->isEnabled());
}

TEST_F(ElearningTest, CompositionRefusesATestWithQuestionsBeforeAskingTheCount)
{
    logIn("SKOLOTĀJS", 3);
    kv::core::MainFormDati().UserRights = "06_TTTT";
    const int pool = addTest("Krājums");
    for (int i = 1; i <= 3; ++i)
        addQuestion(pool, QString("J%1").arg(i), "a\r\nb", 1);
    const int filled = addTest("Ar jautājumu");
    addQuestion(filled, "Savs", "a\r\nb", 1);
    const int empty = addTest("Tukšais");
    TO_Tests w;
    w.show();
    w.pages()->setCurrentIndex(w.pageOfList(w.questionList()));

    // asked says whether the count dialog is expected. For the test that already has a question
    // the refusal has to come before it.
    struct Case {
        int test;
        bool asked;
        QString message;
    } cases[] = {
        {filled, false, "Jums jau ir savadīti jautājumi, automātiski aizpildīt nevar !!!"},
        {empty, true, ""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(w.grid()->selectKey(c.test));
        prompts.messages.clear();
        bool asked = false;
        // the count dialog, if it comes, is answered with 2
        QTimer::singleShot(0, [&] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                asked = true;
                d->findChild<QLineEdit*>("edSkaits")->setText("2");
                d->accept();
            }
        });
        w.composeTest();
        // If no dialog came, the timer is still waiting. It has to fire here, while the variables
        // it refers to still exist.
        QCoreApplication::processEvents();
        EXPECT_EQ(asked, c.asked) << c.test;
        EXPECT_EQ(prompts.lastMessage(), c.message) << c.test;
    }
    // The refused test keeps just its own question, and the empty one gets the two that were asked
    // for.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM O_TEST_DT WHERE ISTESTS_HD = :T", {{"T", filled}}).toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM O_TEST_DT WHERE ISTESTS_HD = :T", {{"T", empty}}).toInt(), 2);
    // the dialog keeps the last number typed
    EXPECT_EQ(w.countDialog()->count()->text(), "2");
}

TEST_F(ElearningTest, AClosedQuestionCountComposesNothingAndSaysNothing)
{
    logIn("SKOLOTĀJS", 3);
    kv::core::MainFormDati().UserRights = "06_TTTT";
    const int pool = addTest("Krājums");
    for (int i = 1; i <= 12; ++i) // room for the 10 the box holds at first
        addQuestion(pool, QString("J%1").arg(i), "a\r\nb", 1);
    const int empty = addTest("Tukšais");
    TO_Tests w;
    w.show();
    ASSERT_TRUE(w.grid()->selectKey(empty));
    w.pages()->setCurrentIndex(w.pageOfList(w.questionList()));

    // The order matters: the dialog comes only for a test without questions, so the case that
    // fills the test with 10 stands last.
    const struct {
        const char* how;
        std::function<void(QDialog*)> close;
        int questions; // in the test afterwards
    } cases[] = {
        {"Escape", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, 0},
        {"the window's close", [](QDialog* d) { d->close(); }, 0},
        {"OK", [](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>(), Qt::LeftButton); }, 10},
    };
    for (const auto& c : cases) {
        prompts.messages.clear();
        bool asked = false;
        kv::test::whenModal([&](QDialog* d) {
            // Compared with the window's own dialog, so that a message box or another modal window
            // would not pass for it.
            asked = d == w.countDialog();
            c.close(d);
        });
        w.composeTest();
        EXPECT_TRUE(asked) << c.how;
        EXPECT_TRUE(prompts.messages.isEmpty()) << c.how << ": " << prompts.lastMessage().toStdString();
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM O_TEST_DT WHERE ISTESTS_HD = :T", {{"T", empty}}).toInt(), c.questions)
            << c.how;
        // The grid is checked as well as the table, so the window has to show the composed
        // questions without being reopened.
        EXPECT_EQ(w.questionGrid()->count(), c.questions) << c.how;
    }
}

TEST_F(ElearningTest, AnAttachmentTheDesktopCannotOpenIsTold)
{
    logIn("SKOLOTĀJS", 3);
    kv::core::MainFormDati().UserRights = "05_TTTT";
    const int m = addMaterial("Ar pielikumu");
    const QString file = tempPath("lekcija.pdf");
    {
        // The file is really there, so in the second case only the desktop's lack of a program can
        // be the reason for the message.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n");
    }
    exec("UPDATE O_MATERIALS SET ATTACH_FILE = :F WHERE ISN = :K", {{"F", file + "|"}, {"K", m}});
    TO_Materiali w;
    w.show();
    ASSERT_TRUE(w.grid()->selectKey(m));
    w.pages()->setCurrentIndex(1);
    // The view button opens the current row of the list, so one has to be selected first.
    w.findChild<QListWidget*>("lstFiles")->setCurrentRow(0);

    const struct {
        const char* desktop;
        bool opens;
        QString told;
    } cases[] = {
        {"has a program for PDF", true, {}},
        {"has none", false,
         "Failu neizdevās atvērt !!!\n" + file + "\nŠajā datorā nav programmas, kas atver šāda veida failus."},
    };
    for (const auto& c : cases) {
        QStringList asked;
        // The viewer put in here takes the desktop's place, so no program is started. It notes the
        // path it gets and answers as the case says.
        kv::core::SetFileViewer([&](const QString& path) {
            asked << path;
            return c.opens;
        });
        prompts.messages.clear();
        QTest::mouseClick(w.findChild<QPushButton*>("btApskatit"), Qt::LeftButton);
        // The viewer refers to variables of this pass of the loop, so it has to be taken out
        // before they are gone.
        kv::core::SetFileViewer({});
        // In both cases the viewer was asked exactly once and with the full path, so the message
        // comes from its answer and not from an earlier check.
        EXPECT_EQ(asked, QStringList{file}) << c.desktop;
        EXPECT_EQ(prompts.lastMessage(), c.told) << c.desktop;
    }
}
