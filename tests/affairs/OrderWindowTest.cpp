#include "OrdersFixture.h"

#include "affairs/OrderDialogs.h"
#include "affairs/OrderHeaderForm.h"
#include "affairs/RegisterAffairs.h"
#include "affairs/TO_Pavele.h"
#include "core/StudentSelector.h"
#include "core/WindowIds.h"
#include "core/Registry.h"
#include "core/ui/KeyedGrid.h"

#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace kv::affairs;
using namespace kv::affairs::test;
using Answer = kv::Prompts::Answer;

namespace {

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
        kv::core::Registry::instance().provide<kv::core::StudentSelector>(nullptr);
        OrdersTest::TearDown();
    }
    static QLineEdit* edit(QWidget* w, const char* name) { return w->findChild<QLineEdit*>(QString::fromLatin1(name)); }

    int courseKind = 0, leaveKind = 0, anna = 0, juris = 0;
};

TEST_F(OrderWindow, NewOrderStudentsAndSigning)
{
    TO_Pavele w;
    w.BtNewClick();
    OrderHeaderForm* f = w.header();
    EXPECT_EQ(f->NUMURS->text(), "R-15");
    EXPECT_EQ(scalar("SELECT PAVNR_COUNTER FROM N_ISI").toInt(), 16); // used up at once
    EXPECT_TRUE(f->DATUMS_PARAKSTS->isReadOnly());

    // the number is checked before the kind's fields
    f->setKindIsn(courseKind);
    f->NUMURS->clear();
    EXPECT_FALSE(w.BtSaveClick());
    EXPECT_EQ(prompts.lastMessage(), "Nav aizpildīts rīkojuma numurs !!!");
    f->NUMURS->setText("R-15");
    EXPECT_FALSE(w.BtSaveClick());
    EXPECT_EQ(prompts.lastMessage(), "Nav aizpildīts jaunais kurss !!!");
    edit(f, "KURSS_UZ")->setText("2");
    f->FORMULEJUMS->setPlainText("Pārcelt uz 2. kursu");
    ASSERT_TRUE(w.BtSaveClick());
    const int hd = w.currentOrder();
    ASSERT_GT(hd, 0);
    EXPECT_EQ(row("O_PAVELE_HD", hd).value("KURSS_UZ").toInt(), 2);
    EXPECT_EQ(count("O_OPERACIJAS", QStringLiteral("TAUSTINS = 'J' AND BAZE = 'O_PAVELE_HD' AND ISN_BAZE = %1").arg(hd)), 1);

    // students through the selection dialog
    // the selection dialog as the test answers it
    struct Ticked final : kv::core::StudentSelector {
        QString keys;
        QString selectStudents(QWidget*) override { return keys; }
    } ticked;
    ticked.keys = QStringLiteral("%1,%2").arg(anna).arg(juris);
    kv::core::Registry::instance().provide<kv::core::StudentSelector>(&ticked);
    w.pages()->setCurrentIndex(1);
    w.spNewStudentiClick();
    EXPECT_EQ(w.studentGrid()->count(), 2);
    EXPECT_EQ(w.studentGrid()->currentValue("SH_UZVARDS").toString(), "Čakste Juris");

    // signing asks for the date and applies the kind
    w.pages()->setCurrentIndex(0);
    kv::test::whenModal([](QDialog* d) {
        d->findChild<QDateEdit*>("ApstDatums")->setDate(QDate(2026, 12, 14));
        d->findChild<QPushButton*>("BitBtn1")->click();
    });
    w.btParakstitClick();
    EXPECT_EQ(row("N_STUDENTS", anna).value("KURSS").toInt(), 2);
    EXPECT_EQ(row("N_STUDENTS", juris).value("KURSS").toInt(), 2);
    EXPECT_EQ(w.currentOrder(), hd);
    EXPECT_EQ(w.orderGrid()->currentValue("DATUMS_PARAKSTS").toDate(), QDate(2026, 12, 14));
    w.btParakstitClick();
    EXPECT_EQ(prompts.lastMessage(), "Rīkojums jau ir parakstīts !!!");

    // a signed order: students stay, its number is locked, deleting warns
    w.pages()->setCurrentIndex(1);
    w.spNewStudentiClick();
    EXPECT_EQ(prompts.lastMessage(), "Rīkojums ir parakstīts, tā studentus mainīt vairs nedrīkst !!!");
    w.pages()->setCurrentIndex(0);
    w.BtEditClick();
    EXPECT_TRUE(f->NUMURS->isReadOnly());
    EXPECT_FALSE(f->FORMULEJUMS->isReadOnly());
    f->FORMULEJUMS->setPlainText("Labots teksts");
    ASSERT_TRUE(w.BtSaveClick());
    EXPECT_EQ(row("O_PAVELE_HD", hd).value("FORMULEJUMS").toString(), "Labots teksts");
    prompts.answers.push_back(Answer::Cancel);
    w.BtDeleteClick();
    EXPECT_TRUE(prompts.questions.last().contains("NETIKS atceltas"));
    EXPECT_EQ(row("O_PAVELE_HD", hd).value("DZESTS").toInt(), 0);
}

TEST_F(OrderWindow, UnsavedEditsAreNotDroppedWithoutAsking)
{
    const int hd = order(leaveKind, {anna}, {{"DAT_NO", QDate(2027, 1, 1)}, {"DAT_LIDZ", QDate(2027, 6, 30)}});
    TO_Pavele w;
    w.RefreshOrderList(hd);
    w.BtEditClick();
    w.header()->NUMURS->setText("R-77");
    prompts.answers.push_back(Answer::No);
    EXPECT_FALSE(w.leaveEditing());
    EXPECT_EQ(w.header()->NUMURS->text(), "R-77");
    prompts.answers.push_back(Answer::Yes);
    EXPECT_TRUE(w.leaveEditing());
    EXPECT_EQ(w.header()->NUMURS->text(), "R-1");
    EXPECT_EQ(row("O_PAVELE_HD", hd).value("NUMURS").toString(), "R-1");
    // nothing changed: no question
    const int asked = prompts.questions.size();
    w.BtEditClick();
    EXPECT_TRUE(w.leaveEditing());
    EXPECT_EQ(prompts.questions.size(), asked);
}

TEST_F(OrderWindow, StudentCardOpensTheOrderAndTheSortIsKept)
{
    const int first = order(courseKind, {anna}, {}, "R-5", QDate(2026, 3, 1));
    const int wanted = order(leaveKind, {anna}, {}, "R-6", QDate(2026, 4, 1));
    {
        TO_Pavele w;
        EXPECT_EQ(w.currentOrder(), wanted); // newest first
        w.showOrder(first, QDate(2026, 3, 1), "R-5");
        EXPECT_EQ(w.currentOrder(), first);
        EXPECT_EQ(w.orderGrid()->count(), 1);
        EXPECT_EQ(w.filterDialog()->filter().number, "R-5");
        // title click "Numurs": kept for the next run
        w.filterDialog()->setOrder(QDate(1900, 1, 1), QString());
        w.filterDialog()->DatLidz->setDate(QDate(3000, 12, 31));
        w.RefreshOrderList(0);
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
    registry.clear();
    RegisterAffairs(registry);
    QDialog card;
    QWidget* opened = nullptr;
    kv::test::whenModal([&](QDialog* modal) {
        opened = registry.openWindow(QString::fromLatin1(kv::ids::Orders), modal,
                               {{"OrderIsn", hd}, {"Date", QDate(2026, 5, 5)}, {"Number", "A-9"}});
    });
    card.exec();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->parentWidget(), &card);
    EXPECT_TRUE(opened->isWindow());
    EXPECT_EQ(static_cast<TO_Pavele*>(opened)->currentOrder(), hd);
    registry.clear();
}

} // namespace
