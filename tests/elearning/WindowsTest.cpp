#include "ElearningFixture.h"

#include "core/AssignmentPicker.h"
#include "core/Registry.h"
#include "core/ui/DateField.h"
#include "core/ui/KeyedGrid.h"
#include "elearning/RegisterElearning.h"
#include "elearning/TMoodleExchange.h"
#include "elearning/TO_Materiali.h"
#include "elearning/TO_Tests.h"
#include "elearning/TPiekluveTestiemMaterialiem.h"
#include "elearning/TTestsProcess.h"
#include "elearning/TTestuRezultati.h"

#include <QAbstractItemView>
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
    EXPECT_EQ(used(g).toInt() + used(g2).toInt(), 1);
    const int afterOpen = used(g).toInt();
    w.tick();
    w.tick();
    if (afterOpen == 0)
        w.tick();
    EXPECT_EQ(used(g).toInt(), 3);
    EXPECT_EQ(prompts.lastMessage(), kBeyond);
    EXPECT_EQ(w.grid()->count(), 1);
    EXPECT_EQ(w.grid()->currentKey(), other);

    // a hidden window reads nothing and charges nothing
    const QVariant before = used(g2);
    w.hide();
    w.tick();
    EXPECT_EQ(used(g2), before);
}

TEST_F(ElearningTest, MaterialsWindowKeepsUnsavedEditsAndOwnFiles)
{
    logIn("SKOLOTĀJS", 3);
    kv::core::MainFormDati().UserRights = "05_TTTT";
    const int a = addMaterial("A");
    const int b = addMaterial("B");
    exec("UPDATE O_MATERIALS SET ATTACH_FILE = '/f/a1.pdf|/f/a2.pdf|' WHERE ISN = :K", {{"K", a}});
    exec("UPDATE O_MATERIALS SET ATTACH_FILE = '/f/b.pdf|' WHERE ISN = :K", {{"K", b}});
    TO_Materiali w;
    w.show();
    ASSERT_TRUE(w.grid()->selectKey(a));
    EXPECT_EQ(w.attachments(), QStringList({"/f/a1.pdf", "/f/a2.pdf"}));
    ASSERT_TRUE(w.grid()->selectKey(b));
    EXPECT_EQ(w.attachments(), QStringList({"/f/b.pdf"}));

    // an edit of B's title: the clock and the grid leave it alone unasked;
    // the description takes typing only while editing
    auto* text = w.findChild<QPlainTextEdit*>("edTeksts");
    EXPECT_TRUE(text->isReadOnly());
    w.editRow();
    EXPECT_FALSE(text->isReadOnly());
    auto* title = w.findChild<QLineEdit*>("edGnos");
    title->setText("B labots");
    w.tick();
    EXPECT_EQ(w.state(), HeaderListWindow::State::Editing);
    EXPECT_EQ(title->text(), "B labots");
    prompts.answers = {Answer::Cancel};
    EXPECT_FALSE(w.LoadList(a));
    EXPECT_EQ(title->text(), "B labots");
    prompts.answers = {Answer::Yes};
    EXPECT_TRUE(w.LoadList(b));
    EXPECT_EQ(scalar("SELECT GNOS FROM O_MATERIALS WHERE ISN = :K", {{"K", b}}).toString(), "B labots");
    EXPECT_EQ(scalar("SELECT ATTACH_FILE FROM O_MATERIALS WHERE ISN = :K", {{"K", b}}).toString(), "/f/b.pdf|");

    // attachments open only as documents
    w.addAttachment(tempPath("palaid.sh"));
    EXPECT_FALSE(w.viewAttachment(1));
    EXPECT_EQ(prompts.lastMessage(), "Šāda veida failus neatver (atver tikai dokumentus un attēlus) !!!");
}

// Picks `text` in the combo's open list the way a user does (the list hides
// before the pick lands); the combo's current key afterwards.
static int pickInList(QComboBox* combo, const QString& text)
{
    combo->showPopup();
    const int row = combo->findText(text);
    combo->view()->setCurrentIndex(combo->model()->index(row, combo->modelColumn()));
    QTest::keyClick(combo->view(), Qt::Key_Return);
    QCoreApplication::processEvents();
    return combo->currentData().toInt();
}

TEST_F(ElearningTest, ChoosingACourseInTheListOffersItsTopics)
{
    logIn("SKOLOTĀJS", 3);
    kv::core::MainFormDati().UserRights = "05_TTTT";
    TO_Materiali w;
    w.show();
    w.newRow();
    auto* topics = w.findChild<QComboBox*>("cmbTema");
    ASSERT_EQ(pickInList(w.findChild<QComboBox*>("cmbKurss"), "Matemātika"), course);
    EXPECT_EQ(topics->count(), 2);
    EXPECT_GE(topics->findData(topic), 0);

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
    ASSERT_EQ(w.chosenTest(), 0);
    w.btStartClick();
    ASSERT_TRUE(w.answering());
    EXPECT_EQ(w.timeLabel(), "Atlikušais laiks : 10 min (1/10)");
    EXPECT_EQ(w.currentQuestion(), "2+2");
    EXPECT_EQ(w.currentOptions(), QStringList({"3", "4"}));
    w.show(); // activation during the attempt keeps the chosen test
    EXPECT_EQ(w.chosenTest(), test);
    w.tmrLaiksTimer();
    EXPECT_EQ(w.timeLabel(), "Atlikušais laiks : 9 min (2/10)");
    w.answer(2);
    w.answer(0);
    EXPECT_FALSE(w.answering());
    EXPECT_LT(w.height(), 150); // back to the picker alone
    EXPECT_EQ(used(g).toInt(), 2);
    EXPECT_EQ(scalar("SELECT LIST(ATBILDE, ',') FROM (SELECT ATBILDE FROM O_TEST_RESULT ORDER BY ISN)").toString(), "2,0");
    // the spent grant opens the test no more
    w.btStartClick();
    EXPECT_EQ(prompts.lastMessage(), "Nav izvēlēts tests, ko pildīt !!!");

    // a grant running out ends the attempt with its message
    exec("DELETE FROM O_ACCESS_TESTMAT");
    const int short1 = grant(student, test, 0, 0, 0, 1);
    w.LoadAccessibleTests();
    w.btStartClick();
    ASSERT_TRUE(w.answering());
    w.tmrLaiksTimer();
    EXPECT_FALSE(w.answering());
    EXPECT_EQ(prompts.lastMessage(), "Testa pildīšanas laiks beidzies !!!");
    EXPECT_EQ(used(short1).toInt(), 1);
}

TEST_F(ElearningTest, AccessPeriodsWindowGrantsAndWithdraws)
{
    logIn("ADMIN");
    const int student = addUser("JĀNIS", {});
    const int test = addTest("Pirmais");
    ASSERT_EQ(test, 1);
    TPiekluveTestiemMaterialiem w;
    w.show();
    ASSERT_TRUE(w.groups()->selectKey(1));
    ASSERT_TRUE(w.users()->selectKey(student));
    w.btDzestClick(); // no grant listed: nothing asked, nothing done
    EXPECT_TRUE(prompts.questions.isEmpty());
    w.chooseTest(1);
    w.minutes()->setText("abc");
    EXPECT_FALSE(w.btAddClick());
    w.minutes()->setText("10");
    w.from()->setDate(today);
    w.to()->setDate(today);
    ASSERT_TRUE(w.btAddClick());
    ASSERT_EQ(w.grants()->count(), 1);
    EXPECT_EQ(w.grants()->currentValue("SHTESTS").toString(), "Pirmais");
    prompts.answers = {Answer::Cancel};
    w.btDzestClick();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM O_ACCESS_TESTMAT").toInt(), 1);
    prompts.answers = {Answer::Ok};
    w.btDzestClick();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM O_ACCESS_TESTMAT").toInt(), 0);
}

TEST_F(ElearningTest, WindowsRefuseUsersWithoutTheirRight)
{
    logIn("JĀNIS");
    kv::core::MainFormDati().UserRights = "05_FFFF06_FFFF07_FFFF08_FFFF13_FFFF";
    TO_Materiali materials;
    TO_Tests tests;
    TTestsProcess taking;
    TPiekluveTestiemMaterialiem periods;
    TTestuRezultati results;
    TMoodleExchange moodle;
    for (QWidget* w : std::initializer_list<QWidget*>{&materials, &tests, &taking, &periods, &results, &moodle}) {
        prompts.messages.clear();
        w->show();
        QCoreApplication::processEvents();
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
        EXPECT_FALSE(prompts.messages.isEmpty()) << w->objectName().toStdString();
    }
}

TEST_F(ElearningTest, MoodleWindowAndPicker)
{
    logIn("ADMIN");
    ensureRow("N_ISI", 1);
    TMoodleExchange w;
    w.show();
    w.userName()->setText("moodle");
    w.password()->setText("p@ss");
    w.btCloseClick();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(scalar("SELECT MOODLE_USERNAME FROM N_ISI").toString(), "moodle");
    EXPECT_TRUE(scalar("SELECT MOODLE_PASWORD FROM N_ISI").toString().startsWith("kvs1:"));

    kv::core::Registry::instance().clear();
    RegisterElearning(kv::core::Registry::instance());
    kv::core::AssignmentPicker* picker = kv::core::AssignmentPickers();
    ASSERT_NE(picker, nullptr);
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
        first = first ? first : q;
    }
    const int empty = addTest("Tukšais");
    TO_Tests w;
    w.show();
    ASSERT_TRUE(w.grid()->selectKey(empty));
    w.pages()->setCurrentIndex(1);
    w.composeTest("4");
    EXPECT_EQ(w.questionGrid()->count(), 4); // exactly the whole pool
    w.newQuestion();
    w.findChild<QLineEdit*>("edJautajums")->setText("Papildus");
    w.findChild<QLineEdit*>("edPareiza")->setText("3");
    w.findChild<QPlainTextEdit*>("edAtbildes")->setPlainText("x\ny");
    EXPECT_FALSE(w.saveQuestion());
    w.findChild<QLineEdit*>("edPareiza")->setText("2");
    EXPECT_TRUE(w.saveQuestion());
    EXPECT_EQ(w.questionGrid()->count(), 5);
    EXPECT_EQ(w.questionGrid()->currentValue("JAUTAJUMS").toString(), "Papildus");
    EXPECT_EQ(w.grid()->currentKey(), empty);

    // answers stay listed after their question is deleted
    const int student = addUser("JĀNIS", {});
    exec("INSERT INTO O_TEST_RESULT (ISTESTS_DT, ISUSER, DATUMS, ATBILDE) VALUES (:Q, :U, CURRENT_TIMESTAMP, -1)",
         {{"Q", first}, {"U", student}});
    exec("UPDATE O_TEST_DT SET DZESTS = 1 WHERE ISN = :Q", {{"Q", first}});
    w.pages()->setCurrentIndex(0);
    ASSERT_TRUE(w.grid()->selectKey(pool));
    w.pages()->setCurrentIndex(2);
    ASSERT_EQ(w.answerGrid()->count(), 1);
    EXPECT_EQ(w.answerGrid()->currentValue("JAUTAJUMS").toString(), "J1");
    EXPECT_EQ(w.answerGrid()->currentValue("IR_PAREIZI").toInt(), 0);
}
