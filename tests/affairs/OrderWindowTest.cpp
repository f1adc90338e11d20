/*
 * Drives the order register window the way a user does and checks both what it shows and which
 * rows it writes. A modal dialog holds up the call that opens it, so a test first hands whenModal
 * the steps to take inside the dialog and then makes the call. Answers to questions are queued in
 * prompts.answers beforehand, and the texts shown are read back from prompts. The student
 * selection is replaced through the registry by a small selector returning ready-made keys. Other
 * workstations are played by a second connection or by a signing committed behind the window's
 * back.
 */
#include "OrdersFixture.h"

#include "affairs/OrderDialogs.h"
#include "affairs/OrderHeaderEditor.h"
#include "affairs/OrderSigning.h"
#include "affairs/RegisterAffairs.h"
#include "affairs/TO_Pavele.h"
#include "core/StudentSelector.h"
#include "core/WindowIds.h"
#include "core/Registry.h"
#include "core/ui/KeyedGrid.h"
#include "core/ui/Progress.h"
#include "platform/db/Connection.h"
#include "support/ProgramSeams.h"
#include "support/WholeDate.h"
#include "support/WholeTitle.h"

#include "core/ui/DateField.h"
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTimer>

#include <optional>

using namespace kv::affairs;
using namespace kv::affairs::test;
using Answer = kv::Prompts::Answer;

namespace {

// Gives every test two kinds, one for a course change and one for academic leave, and two unsigned
// first-course students to put on orders.
class OrderWindow : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        kv::core::MainFormDati().UserName = QStringLiteral("ADMIN");
        courseKind = kind({"MAINA_KURSS"}, "Rīkojums par pārcelšanu nākošajā kursā");
        leaveKind = kind({"MAINA_DATUMS", "AKADEMATVALIN_UZ"}, "Rīkojums par akadēmisko atvaļinājumu");
        anna = student("Anna", "Zariņa", {{"KURSS", 1}});
        juris = student("Juris", "Čakste", {{"KURSS", 1}});
    }
    void TearDown() override
    {
        // The selectors the tests provide are local variables, and the registry keeps only a
        // pointer to them. Withdrawing it here keeps the next test from reaching a selector that
        // no longer exists.
        kv::core::Registry::instance().provide<kv::core::StudentSelector>(nullptr);
        OrdersTest::TearDown();
    }
    // The editor's controls are named after their columns.
    template <typename T>
    static T* field(QWidget* editor, const char* name)
    {
        // findChild matches both the object name and the type, so a control asked for with the
        // wrong type is not found either. The check reports the name before the caller uses the
        // null pointer.
        T* w = editor->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // Row keys, filled in by SetUp for each test anew.
    int courseKind = 0, leaveKind = 0, anna = 0, juris = 0;
};

// One continuous story: the order created first is then filled, signed, edited and offered for
// deletion, so every part relies on the state the part before it left.
TEST_F(OrderWindow, NewOrderStudentsAndSigning)
{
    TO_Pavele w;
    OrderHeaderEditor* e = w.headerEditor();
    // Only registered here; it runs inside newRecord() further down, while the editor is open.
    kv::test::whenModal([&](QDialog* d) {
        EXPECT_EQ(d, e);
        EXPECT_EQ(field<QLineEdit>(e, "NUMURS")->text(), "R-15");
        EXPECT_EQ(scalar("SELECT PAVNR_COUNTER FROM N_ISI").toInt(), 16); // used up at once
        EXPECT_TRUE(field<QLineEdit>(e, "DATUMS_PARAKSTS")->isReadOnly());
        // the number is checked before the kind's fields
        field<QComboBox>(e, "ISPAVELE")->setCurrentIndex(field<QComboBox>(e, "ISPAVELE")->findData(courseKind));
        // setCurrentIndex does not emit activated, which Qt sends only for a choice made by the
        // user. It is emitted by hand so that the editor shows the fields of the chosen kind.
        Q_EMIT field<QComboBox>(e, "ISPAVELE")->activated(field<QComboBox>(e, "ISPAVELE")->currentIndex());
        EXPECT_FALSE(field<QWidget>(e, "kfCourse")->isHidden());
        EXPECT_TRUE(field<QWidget>(e, "kfPeriod")->isHidden());
        field<QLineEdit>(e, "NUMURS")->clear();
        e->saveButton()->click();
        EXPECT_EQ(prompts.lastMessage(), "Nav aizpildīts rīkojuma numurs !!!");
        field<QLineEdit>(e, "NUMURS")->setText("R-15");
        e->saveButton()->click();
        EXPECT_EQ(prompts.lastMessage(), "Nav aizpildīts jaunais kurss !!!");
        field<QLineEdit>(e, "KURSS_UZ")->setText("2");
        field<QPlainTextEdit>(e, "FORMULEJUMS")->setPlainText("Pārcelt uz 2. kursu");
        e->saveButton()->click();
        // A successful save closes the editor by itself; the two refused ones before it left it
        // open.
        EXPECT_FALSE(d->isVisible());
    });
    w.newRecord();
    const int hd = w.currentOrder();
    ASSERT_GT(hd, 0);
    EXPECT_EQ(row("O_PAVELE_HD", hd).value("KURSS_UZ").toInt(), 2);
    EXPECT_EQ(row("O_PAVELE_HD", hd).value("NUMURS").toString(), "R-15");
    // Save was pressed three times, but the two refused attempts must not leave a log row.
    EXPECT_EQ(count("O_OPERACIJAS", QStringLiteral("TAUSTINS = 'J' AND BAZE = 'O_PAVELE_HD' AND ISN_BAZE = %1").arg(hd)), 1);

    // students through the selection dialog, on the page "Studenti"
    struct Ticked final : kv::core::StudentSelector {
        QString keys;
        // Returns at once without a dialog. The keys are the ISN values joined by commas, for
        // example "12,13".
        QString selectStudents(QWidget*) override { return keys; }
    } ticked;
    ticked.keys = QStringLiteral("%1,%2").arg(anna).arg(juris);
    kv::core::Registry::instance().provide<kv::core::StudentSelector>(&ticked);
    // The page decides what the common actions work on: newRecord() creates an order on page 0 and
    // adds students to the current order here.
    w.pages()->setCurrentIndex(w.pageOfList(w.studentsList()));
    EXPECT_EQ(w.currentList(), w.studentsList());
    EXPECT_EQ(w.newAction()->text(), "&Pievienot studentus");
    EXPECT_TRUE(w.windowTitle().contains("R-15"));
    w.newRecord();
    EXPECT_EQ(w.studentGrid()->count(), 2);
    // Juris was ticked second, yet the grid stands on him: the list goes by surname, not by the
    // order of the ticks.
    EXPECT_EQ(w.studentGrid()->currentValue("SH_UZVARDS").toString(), "Čakste Juris");
    EXPECT_EQ(w.studentGrid()->currentValue("SH_GRUPA").toString(), "DS 1-DS-1");

    // signing asks for the date and applies the kind
    w.pages()->setCurrentIndex(0);
    EXPECT_EQ(w.windowTitle(), "Rīkojumi ");
    // BitBtn1 accepts the date. The 14th is set explicitly so that it can be recognised in the
    // grid after signing.
    kv::test::whenModal([](QDialog* d) {
        d->findChild<kv::ui::DateField*>("ApstDatums")->setDate(QDate(2026, 12, 14));
        d->findChild<QPushButton*>("BitBtn1")->click();
    });
    w.btParakstitClick();
    EXPECT_EQ(row("N_STUDENTS", anna).value("KURSS").toInt(), 2);
    EXPECT_EQ(row("N_STUDENTS", juris).value("KURSS").toInt(), 2);
    // The list shows the new signing date and still stands on the same order, so the user does not
    // lose the place.
    EXPECT_EQ(w.currentOrder(), hd);
    EXPECT_EQ(w.orderGrid()->currentValue("DATUMS_PARAKSTS").toDate(), QDate(2026, 12, 14));
    EXPECT_EQ(w.orderGrid()->currentValue("STUD_SKAITS").toInt(), 2);
    // No steps for a dialog are registered this time: the refusal has to come before the date is
    // asked for.
    w.btParakstitClick();
    EXPECT_EQ(prompts.lastMessage(), "Rīkojums jau ir parakstīts !!!");

    // a signed order: students stay, its number is locked, deleting warns
    w.pages()->setCurrentIndex(w.pageOfList(w.studentsList()));
    EXPECT_FALSE(w.newAction()->isEnabled());
    EXPECT_FALSE(w.deleteAction()->isEnabled());
    // The disabled action does not protect a direct call, so the method has to refuse by itself as
    // well.
    w.newRecord();
    EXPECT_EQ(prompts.lastMessage(), "Rīkojums ir parakstīts, tā studentus mainīt vairs nedrīkst !!!");
    w.pages()->setCurrentIndex(0);
    kv::test::whenModal([&](QDialog*) {
        EXPECT_TRUE(field<QLineEdit>(e, "NUMURS")->isReadOnly());
        EXPECT_FALSE(field<QComboBox>(e, "ISPAVELE")->isEnabled());
        EXPECT_FALSE(field<QPlainTextEdit>(e, "FORMULEJUMS")->isReadOnly());
        field<QPlainTextEdit>(e, "FORMULEJUMS")->setPlainText("Labots teksts");
        e->saveButton()->click();
    });
    w.editRecord();
    EXPECT_EQ(row("O_PAVELE_HD", hd).value("FORMULEJUMS").toString(), "Labots teksts");
    // Cancel has to leave the order undeleted. The question for a signed order must carry the
    // warning that the changes already made to students will not be undone.
    prompts.answers.push_back(Answer::Cancel);
    w.deleteRecord();
    EXPECT_TRUE(prompts.questions.last().contains("NETIKS atceltas"));
    EXPECT_EQ(row("O_PAVELE_HD", hd).value("DZESTS").toInt(), 0);
}

// "Pievienot studentus" with a whole course ticked shows its progress, and
// "Pārtraukt" pressed half-way leaves the order as it was: the additions are
// one. The user is told so; the next try adds them all.
TEST_F(OrderWindow, PartrauktWhileStudentsAreAddedLeavesTheOrderAsItWas)
{
    // Enough students that the additions are still running when the button is pressed. The pattern
    // for the progress text below contains the same 2000, so change both together.
    constexpr int ticked = 2000;
    // Surnames run from S00001 to S02000. The padding to five digits makes them all start with S0,
    // which is how their keys are found again below.
    exec("EXECUTE BLOCK (N INTEGER = :N, P INTEGER = :P) AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= N) DO BEGIN "
         "INSERT INTO N_STUDENTS (VARDS, UZVARDS, PERS_KODS, ISSTUDPROGR, KURSS, GRUPA) "
         "VALUES ('Jānis', 'S' || LPAD(: I, 5, '0'), 'K' || : I, : P, 1, 'DS-1'); I = I + 1; END END",
         {{"N", ticked}, {"P", progA}});
    const int hd = order(courseKind, {}, {{"KURSS_UZ", 2}});
    struct Ticked final : kv::core::StudentSelector {
        QString keys;
        QString selectStudents(QWidget*) override { return keys; }
    } selector;
    QStringList keys;
    for (const QVariantList& r : kv::db::Query::select(kv::core::sessionTransaction(),
                                                       "SELECT ISN FROM N_STUDENTS WHERE UZVARDS STARTING WITH 'S0'").rows)
        keys << r[0].toString();
    // Zariņa and Čakste from SetUp do not start with S0, so exactly the generated students are
    // ticked.
    ASSERT_EQ(keys.size(), ticked);
    selector.keys = keys.join(u',');
    kv::core::Registry::instance().provide<kv::core::StudentSelector>(&selector);
    TO_Pavele w;
    w.show();
    ASSERT_TRUE(w.orderGrid()->selectKey(hd));
    w.pages()->setCurrentIndex(w.pageOfList(w.studentsList()));
    // Without a delay the progress is on screen from the start, so the stop does not depend on how
    // fast the machine is.
    kv::test::setProgressShowDelay(0);
    // Puts the delay back on every way out of the test, so that later tests do not inherit it.
    const auto delay = qScopeGuard([] { kv::test::setProgressShowDelay({}); });
    // the user watches the progress and presses "Pārtraukt" once it has moved on
    int shownAtStop = 0;
    // With an interval of 0 the timer fires whenever events are processed. The additions run on
    // this same thread inside newRecord(), so it gets its turn only when they let events through.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QProgressDialog*>(top); d && d->isVisible() && shownAtStop == 0) {
                // The text looks like "S00017 Jānis (17 no 2000)", from which 17 is captured.
                // Requiring more than 1 makes sure the additions have moved past the first
                // student, so that stopping has something to undo.
                const QRegularExpressionMatch m =
                    QRegularExpression(QStringLiteral("^S\\d{5} Jānis \\((\\d+) no 2000\\)$")).match(d->labelText());
                if (m.hasMatch() && m.captured(1).toInt() > 1) {
                    shownAtStop = m.captured(1).toInt();
                    // A progress dialog has a single button, the one that cancels, so it can be
                    // found without a name.
                    d->findChild<QPushButton*>()->click();
                }
            }
    });
    watch.start(0);
    w.newRecord();
    // Stopped before the second try below, which has to run to its end.
    watch.stop();
    EXPECT_GT(shownAtStop, 1);
    EXPECT_LT(shownAtStop, ticked) << "the additions were over before the user could stop them";
    EXPECT_EQ(prompts.lastMessage().toStdString(),
              "Studentu pievienošana pārtraukta, neviens students rīkojumam netika pievienots !!!");
    // Counted without a condition: not even lines marked deleted may remain, and the next check
    // asks the same of their log rows.
    EXPECT_EQ(count("O_PAVELE_DT"), 0);
    EXPECT_EQ(count("O_OPERACIJAS", "BAZE = 'O_PAVELE_DT'"), 0);
    EXPECT_EQ(w.studentGrid()->count(), 0);

    w.newRecord();
    EXPECT_EQ(count("O_PAVELE_DT", QStringLiteral("ISPAVELE_HD = %1").arg(hd)), ticked);
    EXPECT_EQ(w.studentGrid()->count(), ticked);
}

TEST_F(OrderWindow, StudentsAreRemovedWithTheirOwnQuestionAndTheOrderWithItsOwn)
{
    const int hd = order(courseKind, {anna, juris}, {{"KURSS_UZ", 2}}, "R-7");
    TO_Pavele w;
    w.RefreshOrderList(hd);
    w.pages()->setCurrentIndex(w.pageOfList(w.studentsList()));
    ASSERT_EQ(w.studentGrid()->count(), 2);
    // Both lines are removed together, with one question and one answer.
    w.studentGrid()->selectAll();
    prompts.answers.push_back(Answer::Yes);
    w.deleteRecord();
    EXPECT_EQ(prompts.questions.last(), "Vai vēlaties dzēst studentus no rīkojuma ? ");
    // Removing keeps the rows and marks them with DZESTS = 1; the grid no longer shows them.
    EXPECT_EQ(count("O_PAVELE_DT", QStringLiteral("ISPAVELE_HD = %1 AND DZESTS = 1").arg(hd)), 2);
    EXPECT_EQ(w.studentGrid()->count(), 0);

    w.pages()->setCurrentIndex(0);
    EXPECT_EQ(w.orderGrid()->currentValue("STUD_SKAITS").toInt(), 0); // read again on return
    // The order's question is confirmed with Ok, while the one about students takes Yes.
    prompts.answers.push_back(Answer::Ok);
    w.deleteRecord();
    EXPECT_EQ(prompts.questions.last(), "Vai vēlaties dzēst ievadīto pavēli R-7 ?");
    EXPECT_EQ(row("O_PAVELE_HD", hd).value("DZESTS").toInt(), 1);
    EXPECT_EQ(w.orderGrid()->count(), 0);
}

// The window still shows the order unsigned when another workstation signs
// it: removing its student is refused in the rule's own words, as a warning,
// and the line stays.
TEST_F(OrderWindow, RemovingAStudentFromAnOrderSignedMeanwhileIsRefusedInPlainWords)
{
    const int hd = order(courseKind, {anna}, {{"KURSS_UZ", 2}}, "R-8");
    TO_Pavele w;
    w.RefreshOrderList(hd);
    w.pages()->setCurrentIndex(w.pageOfList(w.studentsList()));
    ASSERT_EQ(w.studentGrid()->count(), 1);
    // Shows that the window still takes the order for unsigned. Without this, the refusal below
    // could come from the window's own state and not from the check made when removing.
    ASSERT_TRUE(w.deleteAction()->isEnabled());
    // Signed and committed without telling the window, which is not refreshed before the removal.
    committed([hd](kv::db::Transaction& tr) { ASSERT_TRUE(kv::affairs::SignOrder(tr, hd, QDate(2026, 12, 14)).done); });

    prompts.answers.push_back(Answer::Yes);
    w.deleteRecord();
    EXPECT_EQ(prompts.questions.last(), "Vai vēlaties dzēst studentus no rīkojuma ? ");
    ASSERT_FALSE(prompts.messages.isEmpty());
    EXPECT_EQ(prompts.messages.last().text, "Rīkojums ir parakstīts, tā studentus mainīt vairs nedrīkst !!!");
    EXPECT_EQ(prompts.messages.last().icon, kv::Prompts::Icon::Warning);
    EXPECT_EQ(count("O_PAVELE_DT", QStringLiteral("ISPAVELE_HD = %1 AND DZESTS = 0").arg(hd)), 1);
}

TEST_F(OrderWindow, AnEmptyRegisterShowsNoDate)
{
    TO_Pavele w;
    w.show();
    ASSERT_TRUE(w.orderGrid()->isEmpty());
    // Gathers the title and the texts of the visible fields and labels. Controls on the page not
    // shown are left out by isVisibleTo, so it is called again after the page changes; cells of
    // the grids are not covered.
    const auto shownTexts = [&w] {
        QStringList texts{w.windowTitle()};
        for (const QLineEdit* e : w.findChildren<QLineEdit*>())
            if (e->isVisibleTo(&w))
                texts << e->text();
        for (const QLabel* l : w.findChildren<QLabel*>())
            if (l->isVisibleTo(&w))
                texts << l->text();
        return texts.join(u'|');
    };
    EXPECT_FALSE(shownTexts().contains("1900")) << shownTexts().toStdString();
    w.pages()->setCurrentIndex(1);
    EXPECT_FALSE(shownTexts().contains("1900")) << shownTexts().toStdString();
    EXPECT_EQ(w.windowTitle(), "Rīkojumi ");
    w.pages()->setCurrentIndex(0);
    // signing an empty list asks for the date and changes nothing
    EXPECT_TRUE(w.signAction()->isEnabled());
    kv::test::whenModal([](QDialog* d) { d->findChild<QPushButton*>("BitBtn1")->click(); });
    w.btParakstitClick();
    EXPECT_EQ(count("O_PAVELE_HD"), 0);
}

// The signing dialog, as the register opens it, shows its whole title, in
// larger type too.
TEST_F(OrderWindow, TheSigningDialogShowsItsWholeTitle)
{
    for (const bool larger : {false, true}) {
        SCOPED_TRACE(larger ? "larger type" : "");
        // Being optional, it exists only in the second round and lasts to the end of that round.
        // The window is declared after it and is therefore destroyed first.
        std::optional<kv::test::LargerType> type;
        if (larger)
            type.emplace();
        TO_Pavele w; // a new one: its dialog is made in the type of the moment
        w.show();
        QString title;
        int width = 0;
        bool whole = false;
        // The width and the title can be measured only while the dialog is open, so the results
        // are carried out and checked after it has closed.
        kv::test::whenModal([&](QDialog* d) {
            title = d->windowTitle();
            width = d->width();
            whole = kv::test::ShowsWholeTitle(d);
            d->findChild<QPushButton*>("BitBtn2")->click();
        });
        w.btParakstitClick();
        EXPECT_EQ(title, "Parkstīšanas datums");
        EXPECT_TRUE(whole) << width;
    }
}

// The same editor is closed three times: unchanged, changed and dropped, changed and saved.
TEST_F(OrderWindow, ClosingTheEditorAsksOnlyAboutRealChanges)
{
    const int hd = order(leaveKind, {anna}, {{"DAT_NO", QDate(2027, 1, 1)}, {"DAT_LIDZ", QDate(2027, 6, 30)}});
    TO_Pavele w;
    w.RefreshOrderList(hd);
    OrderHeaderEditor* e = w.headerEditor();
    // nothing changed: no question
    kv::test::whenModal([e](QDialog*) { e->closeButton()->click(); });
    w.editRecord();
    EXPECT_TRUE(prompts.questions.isEmpty());
    // a change dropped with "No"
    kv::test::whenModal([e](QDialog*) {
        field<QLineEdit>(e, "NUMURS")->setText("R-77");
        e->closeButton()->click();
    });
    prompts.answers.push_back(Answer::No);
    w.editRecord();
    // Exactly one question, so the first closing asked nothing and this one asked once.
    ASSERT_EQ(prompts.questions.size(), 1);
    // the orders have no question of their own: the house question of every editor
    EXPECT_EQ(prompts.questions[0], "Ir veiktas korekcijas.\n Vai saglabāt izmaiņas ?");
    EXPECT_EQ(row("O_PAVELE_HD", hd).value("NUMURS").toString(), "R-1");
    // and saved with "Yes"; the period the kind proposes is not forced on an old order
    kv::test::whenModal([e](QDialog*) {
        field<QLineEdit>(e, "NUMURS")->setText("R-78");
        e->closeButton()->click();
    });
    prompts.answers.push_back(Answer::Yes);
    w.editRecord();
    EXPECT_EQ(row("O_PAVELE_HD", hd).value("NUMURS").toString(), "R-78");
    EXPECT_EQ(row("O_PAVELE_HD", hd).value("DAT_NO").toDate(), QDate(2027, 1, 1));
}

TEST_F(OrderWindow, ASaveMeetingAnotherWorkstationsLockIsToldSo)
{
    const int hd = order(courseKind, {anna}, {{"KURSS_UZ", 2}}, "R-8");
    TO_Pavele w;
    w.RefreshOrderList(hd);
    kv::db::Connection other;
    other.open(databasePath(), connectionOptions());
    kv::db::UnitOfWork signing(other);
    // Setting the number to itself changes nothing but locks the row until this unit of work ends.
    kv::db::Query::execute(signing.transaction(), "UPDATE O_PAVELE_HD SET NUMURS = NUMURS WHERE ISN = :I", {{"I", hd}});
    OrderHeaderEditor* e = w.headerEditor();
    kv::test::whenModal([e](QDialog*) {
        field<QPlainTextEdit>(e, "FORMULEJUMS")->setPlainText("Jauns");
        e->saveButton()->click();
        EXPECT_TRUE(e->isVisible()); // the input stays
    });
    w.editRecord();
    EXPECT_TRUE(prompts.lastMessage().contains("cits lietotājs")) << prompts.lastMessage().toStdString();
    // signing meets the same lock and says so
    kv::test::whenModal([](QDialog* d) { d->findChild<QPushButton*>("BitBtn1")->click(); });
    w.btParakstitClick();
    EXPECT_TRUE(prompts.lastMessage().contains("cits lietotājs")) << prompts.lastMessage().toStdString();
    EXPECT_FALSE(prompts.lastMessage().contains("apstiprināšanu"));
    // and so does adding students to it
    struct Ticked final : kv::core::StudentSelector {
        QString keys;
        QString selectStudents(QWidget*) override { return keys; }
    } ticked;
    ticked.keys = QString::number(juris);
    kv::core::Registry::instance().provide<kv::core::StudentSelector>(&ticked);
    w.pages()->setCurrentIndex(w.pageOfList(w.studentsList()));
    // The earlier messages already contain the same words, so the last text alone would not prove
    // anything. The count shows that adding students produced a message of its own.
    const int said = int(prompts.messages.size());
    w.newRecord();
    ASSERT_EQ(prompts.messages.size(), said + 1);
    EXPECT_TRUE(prompts.lastMessage().contains("cits lietotājs")) << prompts.lastMessage().toStdString();
    // Only Anna's line is there; Juris was not added to the locked order.
    EXPECT_EQ(count("O_PAVELE_DT", QStringLiteral("ISPAVELE_HD = %1").arg(hd)), 1);
    signing.rollback();
    EXPECT_FALSE(row("O_PAVELE_HD", hd).value("DATUMS_PARAKSTS").isValid());
}

TEST_F(OrderWindow, StudentCardOpensTheOrderAndTheSortIsKept)
{
    const int first = order(courseKind, {anna}, {}, "R-5", QDate(2026, 3, 1));
    const int wanted = order(leaveKind, {anna}, {}, "R-6", QDate(2026, 4, 1));
    {
        // The block ends the first window before the second is made, so the sort order found there
        // must have been kept outside the window.
        TO_Pavele w;
        EXPECT_EQ(w.currentOrder(), wanted); // newest first
        w.showOrder(first, QDate(2026, 3, 1), "R-5");
        EXPECT_EQ(w.currentOrder(), first);
        // showOrder narrows the filter to the given date and number, which leaves R-6 out.
        EXPECT_EQ(w.orderGrid()->count(), 1);
        EXPECT_EQ(w.filterDialog()->filter().number, "R-5");
        // title click "Numurs": kept for the next run
        w.filterDialog()->setOrder(QDate(1900, 1, 1), QString());
        w.filterDialog()->DatLidz->setDate(QDate(3000, 12, 31));
        // Given 0, the list is not asked for a particular order and starts at its first row, the
        // newer R-6. Sorting by number then moves R-5 to the top, and the window still has to stay
        // on R-6.
        w.RefreshOrderList(0);
        // Column 2 is the number; the signal takes the place of a click on its title.
        Q_EMIT w.orderGrid()->horizontalHeader()->sectionClicked(2);
        EXPECT_EQ(w.sortOrder(), OrderSort::Number);
        EXPECT_EQ(w.currentOrder(), wanted); // stays on the current order
    }
    TO_Pavele again;
    EXPECT_EQ(again.sortOrder(), OrderSort::Number);
    EXPECT_EQ(again.currentOrder(), first); // R-5 before R-6
}

} // namespace

namespace {

TEST_F(OrderWindow, OpenedFromAModalCardItBelongsToTheCardAndIsNotBlocked)
{
    const int hd = order(leaveKind, {anna}, {}, "A-9", QDate(2026, 5, 5));
    auto& registry = kv::core::Registry::instance();
    // Starts from an empty registry, so the window is opened by what RegisterAffairs puts there.
    registry.clear();
    RegisterAffairs(registry);
    QDialog card;
    QWidget* opened = nullptr;
    kv::test::whenModal([&](QDialog* modal) {
        // The open card is passed as the parent, and the three values tell the new window which
        // order to show.
        opened = registry.openWindow(QString::fromLatin1(kv::ids::Orders), modal,
                               {{"OrderIsn", hd}, {"Date", QDate(2026, 5, 5)}, {"Number", "A-9"}});
    });
    card.exec();
    ASSERT_NE(opened, nullptr);
    // While a modal dialog is open, Qt blocks input to other windows except its children, so the
    // register is usable only when it belongs to the card. The card also owns it and deletes it at
    // the end of the test.
    EXPECT_EQ(opened->parentWidget(), &card);
    // Having a parent must not embed it in the card: it stays a window of its own.
    EXPECT_TRUE(opened->isWindow());
    EXPECT_EQ(static_cast<TO_Pavele*>(opened)->currentOrder(), hd);
    registry.clear();
}

} // namespace
