/*
 * Checks how payments are saved, spent, edited, relinked and deleted against a test database. A
 * test creates students and invoices through the fixture, runs a ledger function on the shared
 * tr(), then reads back the payment row, its links and the invoices' paid sums. In those rows
 * summa is the part placed on invoices and parpalikums the part still unplaced, so together they
 * make up the amount received. Amounts given to the ledger are whole cents, while invoice() and
 * the raw SQL take currency units: "45.5" there is 4550 here.
 */
#include "FinanceFixture.h"
#include "finance/Ledger.h"
#include "finance/Payments.h"

using namespace kv::finance;
using kv::db::Query;

namespace {

// Must stay earlier than d2: the tests expect money to fill the d1 invoice before the d2 one.
const QDate d1(2020, 9, 1);
const QDate d2(2020, 10, 1);
const QDate payDay(2020, 12, 5);

} // namespace

class Payments : public kv::test::FinanceTest {
protected:
    // Valid as it stands, so a test changes only the field it is about. The chosen-invoice tests
    // pass student 0, because there the student comes from the invoice pairs.
    static PaymentEntry entry(int studentIsn, Cents amount, int kind = 0)
    {
        return bankPayment(studentIsn, payDay, QStringLiteral("B-17"), amount, kind);
    }
    // Reads the stored row anew on each call, so an expectation after a ledger call sees the
    // database and not an older copy.
    PaymentRow row(int isn) { return ReadPayment(tr(), isn); }
    // Counts by action key over all payments, not for one payment, so the expected number must
    // include every payment the test has made up to then.
    int logRows(const QString& key) { return count("O_OPERACIJAS", QStringLiteral("TAUSTINS='%1' AND BAZE='O_APMAKS_HD'").arg(key)); }
};

TEST_F(Payments, EntryChecksComeInTheirOrderAndRefuseZeroAndTextsTooLongForTheirColumn)
{
    PaymentEntry ok = entry(5, 100);
    EXPECT_EQ(CheckPaymentEntry(ok), "");
    // Where a case spoils two fields, the expected message shows which check comes first: date
    // before number, number before student, student before amount.
    const struct {
        std::function<void(PaymentEntry&)> spoil;
        const char* message;
        EntryField field;
    } cases[] = {
        {[](PaymentEntry& e) { e.datums = {}; e.numurs.clear(); }, "Nav ievadīts apmaksas datums !!!", EntryField::Date},
        {[](PaymentEntry& e) { e.datums = QDate(1900, 1, 1); }, "Datums nevar būt mazāks par 01.01.1900 !!!", EntryField::Date},
        {[](PaymentEntry& e) { e.numurs = "  "; e.student = 0; }, "Nav ievadīts apmaksas dokumenta numurs !!!", EntryField::Number},
        {[](PaymentEntry& e) { e.student = 0; e.amount = 0; }, "Nav izvēlēts studējošais !!!", EntryField::Student},
        {[](PaymentEntry& e) { e.amount = 0; }, "Nav ievadīta apmaksas summa !!!", EntryField::Amount},
        {[](PaymentEntry& e) { e.numurs = QString(21, u'7'); }, // refused, not cut to 20
         "Apmaksas dokumenta numurs \"777777777777777777777\" ir 21 zīmes garš, bet var būt ne garāks par 20 zīmēm !!!",
         EntryField::Number},
        {[](PaymentEntry& e) { e.maksatRegNr = "123456-123456"; },
         "Maksātāja kods \"123456-123456\" ir 13 zīmes garš, bet var būt ne garāks par 11 zīmēm !!!", EntryField::PayerCode},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, so that one case's damage doesn't reach the next.
        PaymentEntry e = ok;
        c.spoil(e);
        // Starts at None, which no case expects, so a match proves that the check itself set the
        // field.
        EntryField f = EntryField::None;
        EXPECT_EQ(CheckPaymentEntry(e, &f), QString::fromUtf8(c.message));
        EXPECT_EQ(f, c.field) << c.message;
    }
    // a refund: an amount below 0 is a payment too
    PaymentEntry refund = ok;
    refund.amount = -1;
    EXPECT_EQ(CheckPaymentEntry(refund), "");
}

TEST_F(Payments, NewPaymentIsPlacedOnOpenInvoicesOrKeptAsAdvance)
{
    const int s = student("010101-11111");
    const int older = invoice(s, d1, "30");
    const int newer = invoice(s, d2, "80");
    // Saved while both invoices are open, yet it places nothing; the next payment therefore still
    // finds the full 30.00 and 80.00.
    const SavedPayment advance = SaveAdvance(tr(), entry(s, 10000));
    EXPECT_EQ(row(advance.isn).summa, 0);
    EXPECT_EQ(row(advance.isn).parpalikums, 10000);
    EXPECT_TRUE(links(advance.isn).isEmpty());

    // 100.00 closes the older invoice with 30.00 and puts 70.00 on the newer, leaving 10.00 of its
    // 80.00 open.
    const SavedPayment p = SaveOnOpenInvoices(tr(), entry(s, 10000));
    EXPECT_EQ(row(p.isn).summa, 10000);
    EXPECT_EQ(row(p.isn).parpalikums, 0);
    EXPECT_EQ(links(p.isn), (QStringList{QStringLiteral("%1:30.00").arg(older), QStringLiteral("%1:70.00").arg(newer)}));
    // One row for the advance and one for the placed payment.
    EXPECT_EQ(logRows("J"), 2);

    // Only the 10.00 left on the newer invoice can take money, so 190.00 of the 200.00 stays
    // unplaced.
    const SavedPayment more = SaveOnOpenInvoices(tr(), entry(s, 20000));
    EXPECT_EQ(row(more.isn).summa, 1000);
    EXPECT_EQ(row(more.isn).parpalikums, 19000);
}

TEST_F(Payments, ChosenInvoicesArePaidInListOrderOnePaymentPerStudent)
{
    // The invoices are 30.00 and 45.50, together 75.50: an exact payment, one that runs out on the
    // second invoice, and one that leaves 24.50 over.
    const struct {
        Cents amount;
        Cents summa;
        Cents rest;
        QStringList links;
    } cases[] = {
        {7550, 7550, 0, {"30.00", "45.50"}},
        {5000, 5000, 0, {"30.00", "20.00"}},
        {10000, 7550, 2450, {"30.00", "45.50"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A new student for each case keeps the invoices of earlier cases out of it.
        const int s = student(QStringLiteral("CH-%1").arg(++n));
        const int a = invoice(s, d1, "30");
        const int b = invoice(s, d2, "45.5");
        const QList<SavedPayment> made = SaveOnChosenInvoices(tr(), entry(0, c.amount), {{a, s}, {b, s}});
        ASSERT_EQ(made.size(), 1);
        EXPECT_EQ(row(made[0].isn).summa, c.summa);
        EXPECT_EQ(row(made[0].isn).parpalikums, c.rest);
        EXPECT_EQ(row(made[0].isn).student, s);
        QStringList want;
        for (int i = 0; i < c.links.size(); ++i)
            want << QStringLiteral("%1:%2").arg(i == 0 ? a : b).arg(c.links[i]);
        EXPECT_EQ(links(made[0].isn), want);
    }
    // two students: two payments, the rest with the last
    const int s1 = student("TWO-1");
    const int s2 = student("TWO-2");
    const int i1 = invoice(s1, d1, "10");
    const int i2 = invoice(s2, d1, "20");
    // 50.00 pays 10.00 for the first student and 20.00 for the second; the remaining 20.00 must
    // show on the second payment only.
    const QList<SavedPayment> made = SaveOnChosenInvoices(tr(), entry(0, 5000), {{i1, s1}, {i2, s2}});
    ASSERT_EQ(made.size(), 2);
    EXPECT_EQ(row(made[0].isn).student, s1);
    EXPECT_EQ(row(made[0].isn).summa, 1000);
    EXPECT_EQ(row(made[0].isn).parpalikums, 0);
    EXPECT_EQ(row(made[1].isn).student, s2);
    EXPECT_EQ(row(made[1].isn).summa, 2000);
    EXPECT_EQ(row(made[1].isn).parpalikums, 2000);
}

TEST_F(Payments, DeleteTakesBackItsLinksAndLogsOnce)
{
    const int s = student("020202-22222");
    const int a = invoice(s, d1, "30");
    const int b = invoice(s, d2, "100");
    // 10.00 counts as paid without any link behind it, so 90.00 is open. The payment then puts
    // 30.00 on a and 70.00 on b, which brings b to 80.00.
    exec("UPDATE O_PAVOUT_HD SET APMAKS_SUM = 10 WHERE ISN=:I", {{"I", b}});
    const SavedPayment p = SaveOnOpenInvoices(tr(), entry(s, 10000));
    ASSERT_EQ(paid(b), 8000);
    // a payment with links cannot be deleted around the ledger
    EXPECT_THROW(exec("DELETE FROM O_APMAKS_HD WHERE ISN=:I", {{"I", p.isn}}), kv::db::DbError);
    DeletePayment(tr(), p.isn);
    EXPECT_EQ(paid(a), 0);
    // The unlinked 10.00 survives: deleting subtracts the payment's own 70.00 instead of resetting
    // the invoice's sum to zero.
    EXPECT_EQ(paid(b), 1000);
    EXPECT_EQ(count("O_APMAKS_DT"), 0);
    EXPECT_EQ(count("O_APMAKS_HD"), 0);
    EXPECT_EQ(logRows("D"), 1);
}

TEST_F(Payments, OverpaymentIsSpentOnlyOnItsOwnStudentsInvoices)
{
    const int s = student("030303-33333");
    const int other = student("030303-99999");
    const SavedPayment p = SaveAdvance(tr(), entry(s, 9000));
    const int mine = invoice(s, d1, "40");
    const int foreign = invoice(other, d1, "40");
    // chosen: the other student's invoice gets nothing
    const QList<int> chosen{foreign, mine};
    SpendResult r = SpendOverpayment(tr(), p.isn, &chosen);
    EXPECT_EQ(r.before, 9000);
    EXPECT_EQ(r.after, 5000);
    EXPECT_EQ(paid(foreign), 0);
    EXPECT_EQ(paid(mine), 4000);
    EXPECT_EQ(row(p.isn).summa, 4000);
    EXPECT_EQ(row(p.isn).parpalikums, 5000);
    EXPECT_EQ(scalar("SELECT PIEZIMES FROM O_OPERACIJAS WHERE TAUSTINS='PARP'").toString(),
              "SakumaPārpal=90.00 BeiguPārpalik=50.00");
    // all open invoices of the student
    const int later = invoice(s, d2, "20");
    // A null list means no choice was made. The 40.00 invoice is already closed, so only the new
    // 20.00 one takes money: 50.00 becomes 30.00.
    r = SpendOverpayment(tr(), p.isn, nullptr);
    EXPECT_EQ(r.after, 3000);
    EXPECT_EQ(paid(later), 2000);
    // Spending moves money from parpalikums to summa and must keep their total: 60.00 + 30.00 =
    // 90.00.
    EXPECT_EQ(row(p.isn).summa + row(p.isn).parpalikums, 9000);
}

TEST_F(Payments, EditRestampsInvoicesStillCarryingTheOldStampAndNeverMovesLinkedPayments)
{
    const int s = student("040404-44444");
    const int a = invoice(s, d1, "30");
    const int b = invoice(s, d2, "80");
    // 30.00 closes a and 20.00 goes to b, so both carry the stamp "B-17" and b alone is left open
    // for the next payment.
    const SavedPayment p = SaveOnOpenInvoices(tr(), entry(s, 5000));
    // a later payment stamps b
    SaveOnOpenInvoices(tr(), [&] { PaymentEntry e = entry(s, 1000); e.numurs = "LATER"; return e; }());
    const PaymentRow before = row(p.isn);
    PaymentRow after = before;
    after.numurs = "B-18";
    after.apmaksveids = Cash;
    EXPECT_EQ(EditPayment(tr(), before, after), "");
    EXPECT_EQ(scalar("SELECT APMAKS_NR FROM O_PAVOUT_HD WHERE ISN=:I", {{"I", a}}).toString(), "B-18");
    EXPECT_EQ(scalar("SELECT APMAKSVEIDS FROM O_PAVOUT_HD WHERE ISN=:I", {{"I", a}}).toInt(), int(Cash));
    // b no longer carries the old number when the edit runs, so the later payment's stamp must
    // stay.
    EXPECT_EQ(scalar("SELECT APMAKS_NR FROM O_PAVOUT_HD WHERE ISN=:I", {{"I", b}}).toString(), "LATER");
    EXPECT_EQ(row(p.isn).numurs, "B-18");
    EXPECT_EQ(logRows("L"), 1);

    PaymentRow moved = row(p.isn);
    moved.student = student("040404-55555");
    EXPECT_EQ(EditPayment(tr(), row(p.isn), moved), MovedPaymentMessage());
    EXPECT_EQ(row(p.isn).student, s);
    // an edit of a row someone changed meanwhile is refused
    PaymentRow stale = before;
    stale.numurs = "X";
    // The stored number is "B-18" by now while before still says "B-17"; that mismatch is what
    // refuses the edit.
    EXPECT_FALSE(EditPayment(tr(), before, stale).isEmpty());
    // an advance without links may move
    const SavedPayment adv = SaveAdvance(tr(), entry(s, 100));
    PaymentRow advMoved = row(adv.isn);
    advMoved.student = moved.student;
    EXPECT_EQ(EditPayment(tr(), row(adv.isn), advMoved), "");
    EXPECT_EQ(row(adv.isn).student, moved.student);
}

TEST_F(Payments, PayOneInvoiceUsesTheInvoicesKindAndWhatIsOpenNow)
{
    const struct {
        const char* typed;
        Cents summa;
        Cents rest;
        Cents paidAfter;
    } cases[] = {
        {"100", 10000, 0, 12000},
        {"150", 10000, 5000, 12000},
        {"100.01", 10000, 1, 12000}, // a cent over is an overpayment; 100.003 is refused where it is typed
        {"40", 4000, 0, 6000},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const int s = student(QStringLiteral("PAY-%1").arg(++n));
        const int inv = invoice(s, d1, "120", 1);
        // Leaves 100.00 of the 120.00 open. Typing 40 thus ends at 20.00 + 40.00 = 60.00 paid, and
        // anything above 100 becomes the rest.
        exec("UPDATE O_PAVOUT_HD SET APMAKS_SUM = 20 WHERE ISN=:I", {{"I", inv}});
        EXPECT_EQ(InvoiceOpenAmount(tr(), inv), 10000);
        PayOneRequest req;
        req.invoice = inv;
        req.amount = cents(c.typed);
        req.datums = payDay;
        req.document = "DOKUMENTS-1234567890"; // the column's 20 characters
        req.apmaksveids = Cash;
        const PayOneResult r = PayOneInvoice(tr(), req);
        ASSERT_EQ(r.refusal, "");
        const PaymentRow p = ReadPayment(tr(), r.payment);
        EXPECT_EQ(p.summa, c.summa);
        EXPECT_EQ(p.parpalikums, c.rest);
        // The request has no kind field; the value comes from the invoice, created above with kind
        // 1.
        EXPECT_EQ(p.kind, int(AccountingDocs));
        EXPECT_EQ(p.student, s);
        EXPECT_EQ(p.numurs, "DOKUMENTS-1234567890");
        EXPECT_EQ(links(r.payment), QStringList{QStringLiteral("%1:%2").arg(inv).arg(FormatAmountPoint(c.summa))});
        EXPECT_EQ(paid(inv), c.paidAfter);
        EXPECT_EQ(scalar("SELECT APMAKS_NR FROM O_PAVOUT_HD WHERE ISN=:I", {{"I", inv}}).toString(), "DOKUMENTS-1234567890");
        EXPECT_EQ(scalar("SELECT APMAKS_DAT FROM O_PAVOUT_HD WHERE ISN=:I", {{"I", inv}}).toDate(), payDay);
    }
    // refused roads write nothing
    const int s = student("PAY-X");
    const int inv = invoice(s, d1, "50");
    // Taken after the loop has saved its payments, so the last check compares with this number and
    // not with zero.
    const int before = count("O_APMAKS_HD");
    PayOneRequest zero{inv, 0, payDay, "D", Bank};
    EXPECT_EQ(PayOneInvoice(tr(), zero).refusal, ZeroAmountMessage());
    PayOneRequest longNumber{inv, 500, payDay, "DOKUMENTS-12345678901", Bank}; // 21 characters: refused, not cut
    EXPECT_TRUE(PayOneInvoice(tr(), longNumber).refusal.contains("20 zīmēm"));
    exec("UPDATE O_PAVOUT_HD SET APMAKS_SUM = 50 WHERE ISN=:I", {{"I", inv}}); // paid meanwhile elsewhere
    PayOneRequest late{inv, 5000, payDay, "D", Bank};
    // With nothing open the whole payment is refused, unlike the 150 case above, where an invoice
    // still partly open takes its share and the excess is kept.
    EXPECT_EQ(PayOneInvoice(tr(), late).refusal, "Rēķins jau ir apmaksāts !!!");
    EXPECT_EQ(count("O_APMAKS_HD"), before);
}

TEST_F(Payments, RelinkMovesTheAmountsByThePaymentsKey)
{
    const int s = student("050505-55555");
    const int a = invoice(s, d1, "30");
    const int b = invoice(s, d2, "100");
    const int small = invoice(s, d2, "20", 0, "SMALL");
    const int acc = invoice(s, d2, "20", 1, "ACC");
    const int foreign = invoice(student("050505-66666"), d1, "100");
    const SavedPayment p = SaveOnOpenInvoices(tr(), entry(s, 3000));
    ASSERT_EQ(paid(a), 3000);
    QList<int> targets;
    for (const RelinkTarget& t : RelinkTargets(tr(), p.isn))
        targets << t.isn;
    // The list holds the fully paid current invoice too, but neither the one of the other kind nor
    // the other student's.
    EXPECT_EQ(targets, (QList<int>{a, b, small}));
    EXPECT_EQ(RelinkPayment(tr(), p.isn, 0), "Nav izvēlēta pavadzīme uz kuru mainīt !!!");
    EXPECT_FALSE(RelinkPayment(tr(), p.isn, foreign).isEmpty());
    EXPECT_FALSE(RelinkPayment(tr(), p.isn, acc).isEmpty());
    // The three refusals above must leave the existing link and its amount untouched.
    EXPECT_EQ(paid(a), 3000);

    EXPECT_EQ(RelinkPayment(tr(), p.isn, b), "");
    EXPECT_EQ(paid(a), 0);
    EXPECT_EQ(paid(b), 3000);
    EXPECT_EQ(links(p.isn), QStringList{QStringLiteral("%1:30.00").arg(b)});
    // a target with less open: the rest stays unplaced on the payment
    EXPECT_EQ(RelinkPayment(tr(), p.isn, small), "");
    EXPECT_EQ(paid(b), 0);
    // Of the 30.00 taken off b only 20.00 fits here; the other 10.00 returns to the payment's
    // parpalikums.
    EXPECT_EQ(paid(small), 2000);
    EXPECT_EQ(row(p.isn).summa, 2000);
    EXPECT_EQ(row(p.isn).parpalikums, 1000);
}
