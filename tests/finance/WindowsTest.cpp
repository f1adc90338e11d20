/*
 * Drives the finance windows as a user would, by filling fields, selecting rows and pressing
 * buttons, and then checks the amounts in the database and the messages told. Test data is
 * committed before a window works on it. Questions a window asks are answered from
 * prompts.answers, which must be filled before the call that asks, and messages are read back from
 * prompts. Amounts typed as text are in whole units, while those read back are in cents, so "200"
 * placed on invoices of 30 and 80 gives 11000 placed and 9000 left over. The user's rights are
 * shared state in MainFormDati and are set before the window they apply to is created.
 */
#include "FinanceFixture.h"
#include "core/ui/KeyedGrid.h"
#include "core/ui/RecordEditing.h"
#include "finance/PaymentEditor.h"
#include "finance/Payments.h"
#include "finance/TApmaksas.h"
#include "finance/TApmaksatPZ.h"
#include "finance/TFinAtsk.h"
#include "finance/TGetLaikaPeriods.h"
#include "finance/TMainaIsPavadz.h"

#include "core/Rights.h"
#include "core/WindowGuard.h"

#include <QAction>
#include <QButtonGroup>
#include <QFile>
#include <QCoreApplication>
#include <QCheckBox>
#include <QComboBox>
#include "core/ui/DateField.h"
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace kv::finance;
using Answer = kv::Prompts::Answer;

class FinanceWindows : public kv::test::FinanceTest {
protected:
    // Finds a child widget by its object name. The check is an EXPECT because gtest's ASSERT
    // macros cannot be used in a function that returns a value; a missing child is thus reported
    // by name before the caller uses the pointer.
    template <class T>
    static T* child(QWidget* w, const char* name)
    {
        T* c = w->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Makes rows the whole selection of the unpaid list: the old selection is cleared first, then
    // each row is added to it. Selecting through the model does not emit clicked, so a test that
    // needs the window's reaction to a click has to send that itself.
    static void selectUnpaid(TApmaksas& w, const QList<int>& rows)
    {
        auto* grid = w.unpaidGrid();
        grid->clearSelection();
        for (int r : rows)
            grid->selectionModel()->select(grid->rows()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};

// Follows one student's money through a whole sequence, so each step depends on the amounts the
// earlier ones left. The first payment of 200 covers 30 + 80 and later 40 more; the second covers
// one chosen invoice; deleting the first must then free its three invoices and leave the second
// payment's invoice alone.
TEST_F(FinanceWindows, PaymentsWindowEntersPlacesSpendsAndDeletes)
{
    const int s = student("010101-11111", "Kalniņa");
    const int older = invoice(s, QDate(2020, 9, 1), "30");
    const int newer = invoice(s, QDate(2020, 10, 1), "80");
    commitWork();
    TApmaksas w;
    w.show();
    ASSERT_FALSE(w.paymentEditor()->isEditing());
    EXPECT_TRUE(w.newAction()->isEnabled());
    EXPECT_FALSE(w.saveAction()->isEnabled());

    // a new payment of 200 on all open invoices
    w.newRecord();
    child<QLineEdit>(&w, "DATUMS")->setText("05.12.2020");
    child<QLineEdit>(&w, "NUMURS")->setText("K-1");
    child<QLineEdit>(&w, "SUMMA")->setText("nan");
    w.paymentEditor()->setStudent(s);
    w.saveEditing();
    EXPECT_TRUE(prompts.lastMessage().startsWith("Summa: \"nan\" nav skaitlis")) << prompts.lastMessage().toStdString();
    // The refused text must not leave a half-made payment behind; the editor keeps the record
    // open, so the amount alone is corrected and saved again.
    EXPECT_EQ(count("O_APMAKS_HD"), 0);
    child<QLineEdit>(&w, "SUMMA")->setText("200");
    w.saveEditing();
    ASSERT_FALSE(w.paymentEditor()->isEditing());
    // After saving, the grid stands on the new payment, which is how the test learns its key.
    const int first = w.paymentGrid()->currentKey();
    PaymentRow p = ReadPayment(tr(), first);
    EXPECT_EQ(p.summa, 11000);
    EXPECT_EQ(p.parpalikums, 9000);
    EXPECT_EQ(w.linkGrid()->count(), 2);
    EXPECT_TRUE(w.spendAction()->isEnabled());

    // spending it when a new invoice comes
    const int third = invoice(s, QDate(2020, 12, 10), "40");
    commitWork();
    w.spendOverpayment();
    p = ReadPayment(tr(), first);
    // The 40 comes out of the 90 left over: placed grows to 110 + 40 = 150 and 50 remains.
    EXPECT_EQ(p.summa, 15000);
    EXPECT_EQ(p.parpalikums, 5000);
    EXPECT_EQ(paid(third), 4000);

    // a second payment on the selected invoice only
    const int fourth = invoice(s, QDate(2020, 12, 11), "25");
    const int fifth = invoice(s, QDate(2020, 12, 12), "25");
    commitWork();
    w.newRecord();
    child<QLineEdit>(&w, "DATUMS")->setText("06.12.2020");
    child<QLineEdit>(&w, "NUMURS")->setText("K-2");
    w.paymentEditor()->setStudent(s);
    w.showUnpaid();
    // Only the two new invoices of 25 are listed, as the three earlier ones are fully paid by now.
    ASSERT_EQ(w.unpaidGrid()->count(), 2);
    selectUnpaid(w, {1});
    // Emits the click by hand; it makes the window offer the open amount of the selected invoice,
    // 25.00.
    w.unpaidGrid()->clicked(w.unpaidGrid()->rows()->index(1, 0));
    EXPECT_EQ(child<QLineEdit>(&w, "SUMMA")->text(), "25.00");
    child<QLineEdit>(&w, "SUMMA")->setText("30");
    prompts.answers = {Answer::Yes};
    w.saveEditing();
    EXPECT_EQ(prompts.questions.last(), "Vai apmaksāt TIKAI atlasītās pavadzīmes ?");
    // The typed 30 exceeds the chosen invoice by 5. With Yes that 5 stays on the payment as 500
    // cents left over and does not flow to the other open invoice.
    EXPECT_EQ(paid(fourth), 0);
    EXPECT_EQ(paid(fifth), 2500);
    const int second = w.paymentGrid()->currentKey();
    EXPECT_EQ(ReadPayment(tr(), second).parpalikums, 500);

    // Cancel at the question saves nothing
    w.newRecord();
    child<QLineEdit>(&w, "DATUMS")->setText("07.12.2020");
    child<QLineEdit>(&w, "NUMURS")->setText("K-3");
    w.paymentEditor()->setStudent(s);
    w.showUnpaid();
    selectUnpaid(w, {0});
    child<QLineEdit>(&w, "SUMMA")->setText("10");
    prompts.answers = {Answer::Cancel};
    w.saveEditing();
    EXPECT_EQ(count("O_APMAKS_HD"), 2);

    // deleting the first payment takes its money back from the invoices
    ASSERT_TRUE(w.paymentGrid()->selectKey(first));
    // Deletion is to act on exactly this row, so any other selected row is dropped in the same
    // step.
    w.paymentGrid()->selectionModel()->select(w.paymentGrid()->currentIndex(),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    prompts.answers = {Answer::Yes};
    w.deleteRecord();
    EXPECT_EQ(count("O_APMAKS_HD"), 1);
    EXPECT_EQ(paid(older), 0);
    EXPECT_EQ(paid(newer), 0);
    EXPECT_EQ(paid(third), 0);
    // This invoice was paid by the second payment, so its 25 has to survive.
    EXPECT_EQ(paid(fifth), 2500);
}

// Under entry 28 with only its first flag set, entering, deleting and the CSV import are disabled.
// All four flags under 27 do not help: without an entry 28 the window refuses to open.
TEST_F(FinanceWindows, PaymentsWindowFollowsTheUsersRights)
{
    kv::core::MainFormDati().UserName = "KASIERE";
    kv::core::MainFormDati().UserRights = "28_TFFF";
    TApmaksas w;
    w.show();
    EXPECT_FALSE(w.newAction()->isEnabled());
    EXPECT_FALSE(w.deleteAction()->isEnabled());
    EXPECT_FALSE(w.findChild<QAction*>("ImportsnoCSVfaila1")->isEnabled());
    kv::core::MainFormDati().UserRights = "27_TTTT";
    TApmaksas other;
    other.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts.lastMessage(), "Jums nav tiesību atvērt šo logu !!!");
}

TEST_F(FinanceWindows, FinancialReportsDialogTurnsAwayAUserWithoutItsRight)
{
    kv::core::MainFormDati().UserName = "KASIERE";
    kv::core::MainFormDati().UserRights = kv::core::RightsEntry("32", true, true, true, true);
    TFinAtsk refused;
    refused.show();
    EXPECT_EQ(prompts.lastMessage(), kv::core::NoRightMessage());
    // The message is already there when show() returns, but whether the window is gone is checked
    // only after pending events have run.
    QCoreApplication::processEvents();
    EXPECT_FALSE(refused.isVisible());
    // nor does its button run a report when pressed some other way
    refused.rgAtskVeids->button(5)->setChecked(true);
    // Calls the handler directly, so the right has to be checked in the handler as well and not
    // just when the window is shown. Report 5 writes the debt file, which makes the file's
    // existence the sign that a report ran.
    refused.btAtskaiteClick();
    EXPECT_FALSE(QFile::exists(*TFinAtsk::debtFilePath()));

    // Cleared so that the empty list expected below speaks for the second window alone. That
    // window shows the other side: with the first flag of 33 the same call does write the file.
    prompts.messages.clear();
    kv::core::MainFormDati().UserRights = kv::core::RightsEntry("33", true, false, false, false);
    TFinAtsk allowed;
    allowed.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(allowed.isVisible());
    EXPECT_TRUE(prompts.messages.isEmpty());
    allowed.rgAtskVeids->button(5)->setChecked(true);
    allowed.btAtskaiteClick();
    EXPECT_TRUE(QFile::exists(*TFinAtsk::debtFilePath()));
}

TEST_F(FinanceWindows, PayOneDialogOffersTheOpenAmountAndRelinkDialogMovesThePayment)
{
    const int s = student("020202-22222");
    const int inv = invoice(s, QDate(2020, 9, 1), "120", 1);
    // Sets 20 as already paid without any payment row behind it. The dialog must then offer 120 -
    // 20 = 100.00, and the 20 must stay when the payment is moved away later.
    exec("UPDATE O_PAVOUT_HD SET APMAKS_SUM = 20, APMAKSVEIDS = 1 WHERE ISN=:I", {{"I", inv}});
    commitWork();
    TApmaksatPZ d;
    d.InvoiceIsn = inv;
    d.show();
    EXPECT_EQ(d.amountField()->text(), "100.00");
    EXPECT_EQ(d.typeField()->currentIndex(), 1);
    EXPECT_TRUE(d.accountingChoice()->isChecked());
    d.amountField()->setText("150");
    d.pay();
    ASSERT_GT(d.PaymentIsn, 0);
    const PaymentRow p = ReadPayment(tr(), d.PaymentIsn);
    // Of the 150 typed, 100 closes the invoice and 50 is left over; the payment takes its kind, 1,
    // from the invoice.
    EXPECT_EQ(p.summa, 10000);
    EXPECT_EQ(p.parpalikums, 5000);
    EXPECT_EQ(p.kind, 1);

    const int target = invoice(s, QDate(2020, 10, 1), "300", 1);
    commitWork();
    TMainaIsPavadz r;
    r.PaymentIsn = p.isn;
    r.show();
    ASSERT_EQ(r.list()->count(), 2);
    r.list()->setCurrentIndex(1);
    r.change();
    // Only the payment's own 100 moves: the old invoice falls from 120 back to 20 and the new one,
    // of 300, gets 100.
    EXPECT_EQ(paid(inv), 2000);
    EXPECT_EQ(paid(target), 10000);
    // An emptied list stands for nothing chosen; the dialog must say so instead of relinking.
    r.list()->clear();
    r.change();
    EXPECT_EQ(prompts.lastMessage(), "Nav izvēlēta pavadzīme uz kuru mainīt !!!");
}

// What is no amount is refused at the field with its reason; nothing is
// written and the dialog stays open with the text as typed.
TEST_F(FinanceWindows, PayOneDialogRefusesWhatIsNoAmountAndWritesNothing)
{
    const int s = student("030303-33333");
    const int inv = invoice(s, QDate(2020, 9, 1), "120");
    commitWork();
    TApmaksatPZ d;
    d.InvoiceIsn = inv;
    d.show();
    const struct {
        const char* typed;
        const char* message;
    } cases[] = {
        {"nan", "Summa: \"nan\" nav skaitlis (atļauti tikai cipari ar vienu komatu vai punktu) !!!"},
        {"1e3", "Summa: \"1e3\" nav skaitlis (atļauti tikai cipari ar vienu komatu vai punktu) !!!"},
        {"", "Summa: nav norādīts skaitlis !!!"},
        {"12345678901", "Summa: \"12345678901\" ir pārāk daudz ciparu (ne vairāk kā 10 pirms komata) !!!"},
        {"100.0000000001", "Summa: \"100.0000000001\" ir pārāk daudz ciparu aiz komata (ne vairāk kā 2) !!!"},
        // a third decimal is refused, never rounded away to 100.00
        {"100.003", "Summa: \"100.003\" ir pārāk daudz ciparu aiz komata (ne vairāk kā 2) !!!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Without this a message left by the previous case could pass for this one's, as the same
        // dialog serves all cases.
        prompts.messages.clear();
        d.amountField()->setText(QString::fromUtf8(c.typed));
        child<QPushButton>(&d, "btApmaksat")->click();
        EXPECT_EQ(prompts.lastMessage(), QString::fromUtf8(c.message));
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.PaymentIsn, 0);
        EXPECT_EQ(d.amountField()->text(), QString::fromUtf8(c.typed));
        // Counts what is committed, over whole tables: no payment, no link to an invoice and no
        // operation record may remain from a refused amount.
        EXPECT_EQ(committedValue("SELECT COUNT(*) FROM O_APMAKS_HD").toInt(), 0);
        EXPECT_EQ(committedValue("SELECT COUNT(*) FROM O_APMAKS_DT").toInt(), 0);
        EXPECT_EQ(committedValue("SELECT COUNT(*) FROM O_OPERACIJAS").toInt(), 0);
        EXPECT_EQ(paid(inv), 0);
    }
    // a document number longer than its column is refused, not cut
    d.amountField()->setText("100");
    // The amount is valid now, so the number alone can cause the refusal. Length is counted in
    // characters: the text has 21, although Ā takes two bytes in UTF-8.
    d.documentField()->setText("MAKSĀJUMS-2020-09-051");
    child<QPushButton>(&d, "btApmaksat")->click();
    EXPECT_EQ(prompts.lastMessage(),
              "Apmaksas dokumenta numurs \"MAKSĀJUMS-2020-09-051\" ir 21 zīmes garš, bet var būt ne garāks par 20 zīmēm !!!");
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(committedValue("SELECT COUNT(*) FROM O_APMAKS_HD").toInt(), 0);
    EXPECT_EQ(paid(inv), 0);
}

TEST_F(FinanceWindows, PeriodDialogKeepsTheKindAndStartsFromTheDefaultPeriod)
{
    TGetLaikaPeriods* d = SharedPeriodDialog(nullptr);
    // A second call must hand back the same dialog, since that is how the chosen kind lasts from
    // one use to the next.
    EXPECT_EQ(SharedPeriodDialog(nullptr), d);
    EXPECT_EQ(d->from(), QDate(2008, 1, 1));
    EXPECT_EQ(d->to(), QDate(QDate::currentDate().year(), 12, 31));
    EXPECT_EQ(d->kind(), 0);
    d->setKind(1);
    d->DatumsNo->setDate(QDate(2020, 5, 5));
    // Resets the dates only: from returns to 2008 while kind stays 1.
    d->SetDefaultPeriod();
    EXPECT_EQ(d->from(), QDate(2008, 1, 1));
    EXPECT_EQ(d->kind(), 1);
    // The dialog was created without a parent, so no Qt parent will delete it.
    delete d;
}

// Two workstations change one payment: the stale copy is refused and shows
// the other's number; the invoices' stamps follow the edit that is saved.
TEST_F(FinanceWindows, AStalePaymentEditIsRefusedAndShown)
{
    const int s = student("010101-11111", "Kalniņa");
    const int inv = invoice(s, QDate(2020, 9, 1), "30");
    // The lambda is called on the spot just to fill the entry within the argument. 30 paid on the
    // one open invoice of 30 leaves nothing over.
    const SavedPayment paid30 = SaveOnOpenInvoices(tr(), [&] {
        PaymentEntry e;
        e.datums = QDate(2020, 9, 5);
        e.numurs = "K-1";
        e.student = s;
        e.amount = 3000;
        return e;
    }());
    // The second connection below can find and change the payment only once it is committed.
    commitWork();
    TApmaksas w;
    w.show();
    ASSERT_TRUE(w.paymentGrid()->selectKey(paid30.isn));
    w.editRecord();
    ASSERT_TRUE(w.paymentEditor()->isEditing());
    {
        // Plays the other workstation. It has to commit after editRecord() has loaded the payment
        // and before saveEditing(), or the window's copy would not be stale.
        kv::db::Connection other;
        other.open(databasePath(), connectionOptions());
        kv::db::Transaction t(other);
        kv::db::Query::execute(t, "UPDATE O_APMAKS_HD SET NUMURS = 'K-9' WHERE ISN = :P", {{"P", paid30.isn}});
        t.commit();
    }
    child<QLineEdit>(&w, "NUMURS")->setText("K-2");
    EXPECT_FALSE(w.saveEditing());
    EXPECT_EQ(prompts.lastMessage(), kv::ui::ChangedMeanwhileMessage);
    // The refused save replaces the typed K-2 with the other workstation's value, so the user sees
    // what is stored now.
    EXPECT_EQ(child<QLineEdit>(&w, "NUMURS")->text(), "K-9");
    EXPECT_EQ(committedValue("SELECT NUMURS FROM O_APMAKS_HD WHERE ISN = :P", {{"P", paid30.isn}}).toString(), "K-9");
    // seen and saved again: the payment and the invoice's stamp take it
    child<QLineEdit>(&w, "NUMURS")->setText("K-2");
    // The editor now holds the current version of the row, so the same change goes through.
    ASSERT_TRUE(w.saveEditing());
    EXPECT_EQ(committedValue("SELECT NUMURS FROM O_APMAKS_HD WHERE ISN = :P", {{"P", paid30.isn}}).toString(), "K-2");
    EXPECT_EQ(paid(inv), 3000); // no amount moves in an edit
}
