#include "FinanceFixture.h"

#include "core/AutoInvoiceTemplates.h"
#include "core/Registry.h"
#include "core/ui/DateField.h"
#include "core/ui/KeyedGrid.h"
#include "finance/Invoices.h"
#include "finance/RegisterFinance.h"
#include "finance/TAutoRekiniNoSar.h"
#include "finance/TIzrakstisana.h"
#include "finance/TIzrakstisanaFiltrs.h"
#include "finance/TO_AUTOREKINI_Edit.h"
#include "platform/clock/Clock.h"
#include "platform/settings/Settings.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

using namespace kv::finance;
using Answer = kv::Prompts::Answer;
using kv::db::Query;

class InvoiceWindows : public kv::test::FinanceTest {
protected:
    static int feeItem(const QString& name, double gross, double vat)
    {
        return Query::insertReturningIsn(tr(), "INSERT INTO N_PRECE (GNOS, PARDCENA1, NODOKLIS) VALUES (:G, :P, :V) RETURNING ISN",
                                         {{"G", name}, {"P", gross}, {"V", vat}});
    }
    template <class T>
    static T* child(QWidget* w, const char* name)
    {
        T* c = w->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
};

TEST_F(InvoiceWindows, NewInvoiceWithLinesCopyAndDelete)
{
    const int s = student("010101-11111", "Kalniņa");
    const int item = feeItem("Mācību maksa", 121, 21);
    commitWork();
    kv::settings::kolvara()->setValue("IzrakstOrder/Serija", "RZ");
    TIzrakstisana w;
    w.show();
    EXPECT_TRUE(child<QPushButton>(&w, "BtNew")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(&w, "BtSave")->isEnabled());

    w.newInvoice();
    EXPECT_EQ(w.numberField()->text(), "000001");
    EXPECT_EQ(w.seriesField()->text(), "RZ");
    EXPECT_EQ(w.dueField()->date(), kv::clock::today().addDays(5));
    w.saveInvoice();
    EXPECT_EQ(prompts.lastMessage(), "Nav izvēlēts students !!!");
    EXPECT_EQ(count("O_PAVOUT_HD"), 0);
    w.setEntryStudent(s);
    w.saveInvoice();
    ASSERT_EQ(count("O_PAVOUT_HD"), 1);
    // the lines tab opens with a new line of quantity 1
    EXPECT_EQ(w.tabs()->currentIndex(), 1);
    ASSERT_EQ(w.lineMode(), TIzrakstisana::Mode::New);
    EXPECT_EQ(w.quantityField()->text(), "1.00");
    w.saveLine();
    EXPECT_EQ(prompts.lastMessage(), "Nav izvēlēta prece !!!");
    w.chooseFeeItem(item);
    w.saveLine();
    EXPECT_EQ(w.lineGrid()->count(), 1);
    EXPECT_EQ(w.totalLabel()->text(), "121.00");
    const int inv = scalar("SELECT ISN FROM O_PAVOUT_HD").toInt();
    EXPECT_EQ(total(inv), 12100);

    // back on the list, a copy; then the next new number follows on
    w.tabs()->setCurrentIndex(0);
    ASSERT_EQ(w.invoiceGrid()->currentKey(), inv);
    w.copyInvoice();
    EXPECT_EQ(count("O_PAVOUT_HD"), 2);
    const int copy = w.invoiceGrid()->currentKey();
    EXPECT_NE(copy, inv);
    EXPECT_EQ(total(copy), 12100);

    // delete: refused while it has lines; the refusal names the reason
    prompts.answers = {Answer::Yes};
    w.deleteInvoice();
    EXPECT_TRUE(prompts.lastMessage().startsWith("Dzēst nevar")) << prompts.lastMessage().toStdString();
    EXPECT_EQ(count("O_PAVOUT_HD"), 2);
    w.newInvoice();
    EXPECT_EQ(w.numberField()->text(), "000002");
}

TEST_F(InvoiceWindows, FilterMovesToASavedInvoiceAndRightsGuardTheButtons)
{
    const int s = student("010101-11111", "Kalniņa");
    commitWork();
    TIzrakstisana w;
    w.show();
    w.newInvoice();
    w.dateField()->setDate(QDate(1999, 5, 5));
    w.setEntryStudent(s);
    {
        // the filter shows only 2020
        auto* f = w.filterDialog();
        f->moveToDate(QDate(2020, 1, 1));
    }
    w.saveInvoice();
    EXPECT_EQ(prompts.messages.first().text, "Esošais filtrs tiek pārlikts uz pavadzīmes datumu !!!");
    EXPECT_EQ(w.filterDialog()->filter().from, QDate(1999, 5, 5));
    EXPECT_EQ(w.invoiceGrid()->count(), 1);

    kv::core::MainFormDati().UserName = "SKATITAJS";
    kv::core::MainFormDati().UserRights = "27_TFFF";
    TIzrakstisana viewer;
    viewer.show();
    EXPECT_FALSE(child<QPushButton>(&viewer, "BtNew")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(&viewer, "BtEdit")->isEnabled());
    EXPECT_FALSE(viewer.importAction()->isEnabled());
    EXPECT_FALSE(viewer.autoAction()->isEnabled());
    viewer.newInvoice();
    EXPECT_EQ(viewer.mode(), TIzrakstisana::Mode::Browse);
}

TEST_F(InvoiceWindows, AutomaticInvoicesDialogWarnsAboutASecondRun)
{
    const int s = student("1", "Ābele");
    const int item = feeItem("Maksa", 121, 21);
    Query::execute(tr(), "INSERT INTO O_AUTOREKINI (ISSTUDENTS, ISPRECE, SUMMA, MENESIS_9) VALUES (:S, :P, 121, 1)",
                   {{"S", s}, {"P", item}});
    commitWork();
    TAutoRekiniNoSar d;
    d.Series = "A";
    d.fixedPartField()->setText("AR-");
    d.dateField()->setDate(QDate(2025, 9, 1));
    d.monthBox(0)->setChecked(true); // January: nothing
    EXPECT_EQ(d.list()->count(), 0);
    EXPECT_FALSE(d.createButton()->isEnabled());
    d.monthBox(8)->setChecked(true);
    EXPECT_EQ(d.list()->count(), 1);
    EXPECT_EQ(d.totalField()->text(), "121.00");
    ASSERT_TRUE(d.createButton()->isEnabled());
    d.veidotRekinus();
    ASSERT_EQ(d.Created.size(), 1);
    EXPECT_EQ(prompts.lastMessage(), "Rēķini izveidoti !!!");
    EXPECT_EQ(committedValue("SELECT NUMURS FROM O_PAVOUT_HD").toString(), "AR-1");
    // again: asked first; "No" makes nothing
    prompts.answers = {Answer::No};
    d.veidotRekinus();
    EXPECT_EQ(prompts.questions.size(), 1);
    EXPECT_TRUE(d.Created.isEmpty());
    EXPECT_EQ(committedValue("SELECT COUNT(*) FROM O_PAVOUT_HD").toInt(), 1);
    prompts.answers = {Answer::Yes};
    d.veidotRekinus();
    EXPECT_EQ(committedValue("SELECT COUNT(*) FROM O_PAVOUT_HD").toInt(), 2);
}

TEST_F(InvoiceWindows, TemplateEditorSavesThroughTheCardsInterface)
{
    const int s = student("1", "Ābele");
    const int item = feeItem("Maksa", 99.5, 0);
    commitWork();
    TO_AUTOREKINI_Edit e;
    e.TemplateIsn = 0;
    e.StudentIsn = s;
    e.prepare();
    EXPECT_FALSE(e.save());
    EXPECT_EQ(prompts.lastMessage(), "Nav ievadīta prece !!!");
    e.chooseFeeItem(item);
    EXPECT_EQ(e.amountField()->text(), "99.50");
    e.monthBox(0)->setChecked(true);
    e.fromField()->setDate(QDate(2025, 9, 1));
    e.toField()->setDate(QDate(2025, 1, 1));
    EXPECT_FALSE(e.save());
    e.toField()->setDate(QDate(2026, 1, 1));
    ASSERT_TRUE(e.save());
    EXPECT_EQ(committedValue("SELECT COUNT(*) FROM O_AUTOREKINI WHERE SUMMA = 99.5 AND MENESIS_1 = 1 AND MENESIS_2 = 0 "
                             "AND ISSTUDENTS = :S AND DEL_FLAG = 0",
                             {{"S", s}})
                  .toInt(),
              1);

    // the registration gives the student card its editor
    kv::core::Registry::instance().clear();
    EXPECT_EQ(kv::core::AutoInvoiceTemplates(), nullptr);
    RegisterFinance(kv::core::Registry::instance());
    EXPECT_NE(kv::core::AutoInvoiceTemplates(), nullptr);
    kv::core::Registry::instance().clear();
}

TEST_F(InvoiceWindows, LinesOfAPaidInvoiceAreNotOpenedForChange)
{
    const int s = student("010101-11111", "Kalniņa");
    const int item = feeItem("Mācību maksa", 121, 21);
    commitWork();
    TIzrakstisana w;
    w.show();
    w.newInvoice();
    w.setEntryStudent(s);
    w.saveInvoice();
    w.chooseFeeItem(item);
    w.saveLine();
    ASSERT_EQ(w.lineGrid()->count(), 1);
    exec("UPDATE O_PAVOUT_HD SET APMAKS_SUM = 121");
    commitWork();
    // neither a changed nor a new line is begun: the user is told at once
    for (void (TIzrakstisana::*open)() : {&TIzrakstisana::editLine, &TIzrakstisana::newLine}) {
        prompts.messages.clear();
        (w.*open)();
        EXPECT_EQ(w.lineMode(), TIzrakstisana::Mode::Browse);
        EXPECT_TRUE(prompts.lastMessage().startsWith("Rēķinam ir apmaksas")) << prompts.lastMessage().toStdString();
    }
}
