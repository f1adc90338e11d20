#include "FinanceFixture.h"

#include "core/Amounts.h"
#include "core/MyProcStatus.h"
#include "core/ui/Progress.h"
#include "finance/Balance.h"
#include "finance/DebtCsv.h"
#include "finance/Ledger.h"
#include "finance/PaymentImport.h"
#include "finance/Payments.h"
#include "finance/TaxXml.h"
#include "platform/codepage/Cp1257.h"

using namespace kv::finance;
using kv::db::Query;

class Refunds : public kv::test::FinanceTest {
protected:
    static int programmeStudent(const QString& code)
    {
        const int s = student(code);
        const int p = Query::insertReturningIsn(tr(), "INSERT INTO N_STUDPROGR (GNOS) VALUES ('Datorika') RETURNING ISN");
        exec("UPDATE N_STUDENTS SET ISSTUDPROGR=:P WHERE ISN=:S", {{"P", p}, {"S", s}});
        return s;
    }
};

// A refund is a payment below 0: placed whole as a negative link on the
// first invoice with something open and something paid, never taking an
// invoice's paid amount below 0 (the rest stays unplaced); reported as
// refunded in the debt report and lowering the tax report's sum; and taken
// back exactly when it is deleted.
TEST_F(Refunds, PlacedReportedAndTakenBackExactly)
{
    const int s = programmeStudent("070707-77777");
    const int a = invoice(s, QDate(2023, 1, 10), "100");
    const int b = invoice(s, QDate(2023, 2, 10), "80");
    const SavedPayment p1 = SaveOnOpenInvoices(tr(), bankPayment(s, QDate(2023, 3, 1), "P-1", cents("150")));
    EXPECT_EQ(links(p1.isn), (QStringList{QStringLiteral("%1:100.00").arg(a), QStringLiteral("%1:50.00").arg(b)}));

    // 20 back: on the invoice that still has something open
    const SavedPayment r1 = SaveOnOpenInvoices(tr(), bankPayment(s, QDate(2023, 4, 1), "R-1", cents("-20")));
    EXPECT_EQ(r1.placed, cents("-20"));
    EXPECT_EQ(r1.rest, 0);
    EXPECT_EQ(links(r1.isn), QStringList{QStringLiteral("%1:-20.00").arg(b)});
    EXPECT_EQ(paid(b), cents("30"));
    EXPECT_EQ(scalar("SELECT APMAKS_NR FROM O_PAVOUT_HD WHERE ISN=:I", {{"I", b}}).toString(), "R-1");
    // 500 back: the invoice gives what it has paid, the rest stays unplaced
    const SavedPayment r2 = SaveOnOpenInvoices(tr(), bankPayment(s, QDate(2023, 5, 1), "R-2", cents("-500")));
    EXPECT_EQ(r2.placed, cents("-30"));
    EXPECT_EQ(r2.rest, cents("-470"));
    EXPECT_EQ(paid(b), 0); // never below 0
    EXPECT_EQ(paid(a), cents("100"));
    const PaymentRow r2row = ReadPayment(tr(), r2.isn);
    EXPECT_EQ(r2row.summa, cents("-30"));
    EXPECT_EQ(r2row.parpalikums, cents("-470"));
    // 12.30 back kept whole as an advance: nothing placed at all
    const SavedPayment r3 = SaveAdvance(tr(), bankPayment(s, QDate(2023, 6, 1), "R-3", cents("-12.30")));
    EXPECT_EQ(ReadPayment(tr(), r3.isn).summa, 0);
    EXPECT_EQ(ReadPayment(tr(), r3.isn).parpalikums, cents("-12.30"));
    // nothing is no payment
    EXPECT_EQ(CheckPaymentEntry(bankPayment(s, QDate(2023, 6, 1), "R-4", 0)), ZeroAmountMessage());

    // the balance: invoiced 180, paid 150, refunded 532.30
    EXPECT_EQ(StudentBalance(tr(), s, 0, QDate(2023, 12, 31)), cents("562.30"));

    // the debt report: the payments of the period whose placed part is not
    // below 0 (150, and the advance refund's 0 placed with -12.30 unplaced),
    // the refunds, and the closing balance from every payment once
    const QChar pt = kv::core::WorkstationDecimalPoint();
    auto amounts = [&](const QString& text) { return QString(text).replace(u'.', pt); };
    const QString csv = kv::cp1257::decode(
        DebtReportCsv(tr(), QDate(2023, 1, 1), QDate(2023, 12, 31), 0, {s}, kv::core::StatusAll));
    EXPECT_TRUE(csv.contains(amounts("1|Jānis|Bērziņš|070707-77777|||0.00|0.00|180.00|0.00|180.00|180.00|137.70|532.30|"
                                     "562.30|0.00|0.00|562.30|0.00|0.00|\r\n")))
        << csv.toStdString();

    // the tax report: a negative total is written with its minus
    const TaxXmlResult xml = TaxPaymentsXml(tr(), 2023, "LV1", u'.');
    ASSERT_TRUE(xml.ok());
    EXPECT_TRUE(xml.bytes.contains("<Summa>-382.30</Summa>")) << xml.bytes.toStdString();

    // deleting the refunds gives the invoice its money back exactly
    DeletePayment(tr(), r1.isn);
    EXPECT_EQ(paid(b), cents("20"));
    DeletePayment(tr(), r2.isn);
    EXPECT_EQ(paid(b), cents("50"));
    EXPECT_EQ(paid(a), cents("100"));
    DeletePayment(tr(), r3.isn);
    EXPECT_EQ(StudentBalance(tr(), s, 0, QDate(2023, 12, 31)), cents("30"));
    DeletePayment(tr(), p1.isn);
    EXPECT_EQ(paid(a), 0);
    EXPECT_EQ(paid(b), 0);
    EXPECT_EQ(count("O_APMAKS_DT"), 0);
}

// Where nothing was paid there is nothing to take back: a refund stays
// unplaced; spending it later places it on an invoice that has been paid.
TEST_F(Refunds, ARefundWithNothingPaidStaysUnplacedUntilSpent)
{
    const int s = student("080808-88888");
    const int a = invoice(s, QDate(2023, 1, 10), "100");
    const SavedPayment r = SaveOnOpenInvoices(tr(), bankPayment(s, QDate(2023, 2, 1), "R-1", cents("-25")));
    EXPECT_EQ(r.placed, 0);
    EXPECT_EQ(r.rest, cents("-25"));
    EXPECT_EQ(paid(a), 0);
    SaveOnOpenInvoices(tr(), bankPayment(s, QDate(2023, 3, 1), "P-1", cents("60")));
    const SpendResult spent = SpendOverpayment(tr(), r.isn, nullptr);
    EXPECT_EQ(spent.before, cents("-25"));
    EXPECT_EQ(spent.after, 0);
    EXPECT_EQ(paid(a), cents("35"));
    EXPECT_EQ(ReadPayment(tr(), r.isn).summa, cents("-25"));
    // spent once: a second spending finds nothing, and the unplaced part never turns positive
    EXPECT_EQ(SpendOverpayment(tr(), r.isn, nullptr).after, 0);
    EXPECT_THROW(MovePlaced(tr(), r.isn, cents("-1")), kv::db::DbError);
}

// Paying one invoice a negative amount takes back at most what it has paid.
TEST_F(Refunds, PayOneInvoiceTakesBackAtMostWhatWasPaid)
{
    const int s = student("090909-99999");
    const int a = invoice(s, QDate(2023, 1, 10), "100");
    exec("UPDATE O_PAVOUT_HD SET APMAKS_SUM = 30 WHERE ISN=:I", {{"I", a}});
    const PayOneResult r = PayOneInvoice(tr(), {a, cents("-50"), QDate(2023, 2, 1), "R-9", Cash});
    ASSERT_EQ(r.refusal, "");
    EXPECT_EQ(r.placed, cents("-30"));
    EXPECT_EQ(r.rest, cents("-20"));
    EXPECT_EQ(paid(a), 0);
    EXPECT_EQ(links(r.payment), QStringList{QStringLiteral("%1:-30.00").arg(a)});
}

// The payment file takes refunds too: a line below 0 places the refund,
// a line of 0 is refused; its dates are read as every date is ("1.2.2023").
TEST_F(Refunds, TheImportTakesARefundAndRefusesNothing)
{
    const int s = student("101010-10101");
    const int a = invoice(s, QDate(2023, 1, 10), "100");
    commitWork();
    kv::ui::NullProgress progress;
    const kv::ui::ImportReport r = ImportPaymentLines(
        sessionDb(), {"101010-10101;1.2.2023;P-1;60;0", "101010-10101;02.02.2023;R-1;-15,5;0", "101010-10101;03.02.2023;Z-1;0;0"},
        progress);
    EXPECT_EQ(r.imported, 2);
    ASSERT_EQ(r.refused.size(), 1);
    EXPECT_EQ(r.refused[0].line, 3);
    EXPECT_EQ(paid(a), cents("44.50"));
}
