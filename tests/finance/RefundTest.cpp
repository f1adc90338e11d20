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
#include "support/QStringPrinting.h"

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

namespace {

// A payment or refund of a deletion scenario, saved on all open invoices.
struct Doc {
    const char* number;
    const char* amount;
};

// A deletion order and where the money stands after each of its steps.
struct Steps {
    QStringList order;
    QStringList after;
};

} // namespace

// Payments and refunds deleted in every order: after each step every
// invoice's paid amount is the sum of its links and lies within 0 and its
// total; every payment left has its placed part equal to its links, placed
// and unplaced on the side of its own sign and together its amount (what no
// longer fits is unplaced, not lost); the invoice's stamp is that of the
// payment placed on it last that is left; and the student's balance is the
// invoices less the payments left. Where the money stands once all are saved,
// and after each step of some orders, is worked out by hand: each invoice's
// paid amount ("A=100.00", invoices A, B oldest first), then each payment
// left with its links and its unplaced part ("P-3:A70.00/20.00").
TEST_F(Refunds, DeletingInAnyOrderKeepsEveryInvoiceEqualToItsLinks)
{
    const struct {
        const char* name;
        QStringList invoices; // totals, oldest first
        QList<Doc> docs;      // saved in this order
        QString saved;        // the money once all are saved
        QList<Steps> exact;
    } cases[] = {
        {"a refund between two payments", {"100"}, {{"P-1", "60"}, {"R-1", "-20"}, {"P-2", "60"}},
         "A=100.00 | P-1:A60.00/0.00 | R-1:A-20.00/0.00 | P-2:A60.00/0.00",
         {{{"R-1", "P-1", "P-2"}, {"A=100.00 | P-1:A60.00/0.00 | P-2:A40.00/20.00", "A=40.00 | P-2:A40.00/20.00", "A=0.00"}},
          {{"P-2", "P-1", "R-1"}, {"A=40.00 | P-1:A60.00/0.00 | R-1:A-20.00/0.00", "A=0.00 | R-1:/-20.00", "A=0.00"}}}},
        {"a refund of all that was paid", {"100"}, {{"P-1", "60"}, {"R-1", "-60"}},
         "A=0.00 | P-1:A60.00/0.00 | R-1:A-60.00/0.00",
         {{{"P-1", "R-1"}, {"A=0.00 | R-1:/-60.00", "A=0.00"}},
          {{"R-1", "P-1"}, {"A=60.00 | P-1:A60.00/0.00", "A=0.00"}}}},
        {"a refund partly unplaced", {"100", "50"}, {{"P-1", "120"}, {"R-1", "-30"}, {"P-2", "70"}},
         "A=100.00 B=50.00 | P-1:A100.00,B20.00/0.00 | R-1:B-20.00/-10.00 | P-2:B50.00/20.00",
         {{{"R-1", "P-1", "P-2"},
           {"A=100.00 B=50.00 | P-1:A100.00,B20.00/0.00 | P-2:B30.00/40.00", "A=0.00 B=30.00 | P-2:B30.00/40.00",
            "A=0.00 B=0.00"}}}},
        {"two refunds on two invoices", {"100", "80"}, {{"P-1", "50"}, {"R-1", "-20"}, {"P-2", "90"}, {"R-2", "-10"}},
         "A=100.00 B=10.00 | P-1:A50.00/0.00 | R-1:A-20.00/0.00 | P-2:A70.00,B20.00/0.00 | R-2:B-10.00/0.00",
         {{{"R-1", "P-2", "P-1", "R-2"},
           {"A=100.00 B=10.00 | P-1:A50.00/0.00 | P-2:A50.00,B20.00/20.00 | R-2:B-10.00/0.00",
            "A=50.00 B=0.00 | P-1:A50.00/0.00 | R-2:/-10.00", "A=0.00 B=0.00 | R-2:/-10.00", "A=0.00 B=0.00"}},
          {{"P-2", "R-2", "P-1", "R-1"},
           {"A=30.00 B=0.00 | P-1:A50.00/0.00 | R-1:A-20.00/0.00 | R-2:/-10.00",
            "A=30.00 B=0.00 | P-1:A50.00/0.00 | R-1:A-20.00/0.00", "A=0.00 B=0.00 | R-1:/-20.00", "A=0.00 B=0.00"}}}},
        // the refund's going pushes 20 over the total: only those 20 come off the last payment
        {"a refund over two payments, then one more", {"100"}, {{"P-1", "30"}, {"P-2", "30"}, {"R-1", "-50"}, {"P-3", "90"}},
         "A=100.00 | P-1:A30.00/0.00 | P-2:A30.00/0.00 | R-1:A-50.00/0.00 | P-3:A90.00/0.00",
         {{{"P-1", "R-1", "P-2", "P-3"},
           {"A=70.00 | P-2:A30.00/0.00 | R-1:A-50.00/0.00 | P-3:A90.00/0.00", "A=100.00 | P-2:A30.00/0.00 | P-3:A70.00/20.00",
            "A=70.00 | P-3:A70.00/20.00", "A=0.00"}},
          {{"P-3", "P-1", "P-2", "R-1"},
           {"A=10.00 | P-1:A30.00/0.00 | P-2:A30.00/0.00 | R-1:A-50.00/0.00", "A=0.00 | P-2:A30.00/0.00 | R-1:A-30.00/-20.00",
            "A=0.00 | R-1:/-50.00", "A=0.00"}}}},
        {"a refund that finds nothing to take back", {"40"}, {{"P-1", "70"}, {"R-1", "-25"}, {"P-2", "10"}},
         "A=40.00 | P-1:A40.00/30.00 | R-1:/-25.00 | P-2:/10.00",
         {{{"P-1", "R-1", "P-2"}, {"A=0.00 | R-1:/-25.00 | P-2:/10.00", "A=0.00 | P-2:/10.00", "A=0.00"}}}},
    };
    const QDate end(2023, 12, 31);
    int n = 0;
    for (const auto& c : cases) {
        int orderedByHand = 0; // the exact orders met among the permutations
        QList<int> order;
        for (int i = 0; i < c.docs.size(); ++i)
            order << i;
        do {
            QStringList names;
            for (int i : order)
                names << QString::fromLatin1(c.docs[i].number);
            SCOPED_TRACE(QStringLiteral("%1, deleted %2").arg(QString::fromLatin1(c.name), names.join(", ")).toStdString());
            const int s = student(QStringLiteral("DEL-%1").arg(++n));
            QList<int> invoices;
            Cents invoiced = 0;
            for (int i = 0; i < c.invoices.size(); ++i) {
                invoices << invoice(s, QDate(2023, 1, 10).addDays(i), c.invoices[i]);
                invoiced += cents(c.invoices[i]);
            }
            QMap<int, Cents> left; // payment → its amount
            for (int i = 0; i < c.docs.size(); ++i) {
                const Cents amount = cents(c.docs[i].amount);
                left.insert(SaveOnOpenInvoices(tr(), bankPayment(s, QDate(2023, 2, 1).addDays(i), c.docs[i].number, amount)).isn,
                            amount);
            }
            const QList<int> keys = left.keys();
            // where the money stands, as the table writes it
            auto placement = [&] {
                QStringList paidParts;
                for (int i = 0; i < invoices.size(); ++i)
                    paidParts << QStringLiteral("%1=%2").arg(QChar(char16_t(u'A' + i)), FormatAmountPoint(paid(invoices[i])));
                QStringList parts{paidParts.join(u' ')};
                for (int i = 0; i < c.docs.size(); ++i) {
                    if (!left.contains(keys[i]))
                        continue;
                    QStringList linkParts;
                    Query q(tr(), "SELECT ISPAVOUTHD, SUMMA FROM O_APMAKS_DT WHERE ISAPMAKSHD=:P ORDER BY ISN");
                    q.bind("P", keys[i]);
                    q.exec();
                    while (q.next())
                        linkParts << QChar(char16_t(u'A' + invoices.indexOf(q.value(0).toInt())))
                                + FormatAmountPoint(q.scaledValue(1, 2).value_or(0));
                    parts << QStringLiteral("%1:%2/%3").arg(QString::fromLatin1(c.docs[i].number), linkParts.join(u','),
                                                           FormatAmountPoint(ReadPayment(tr(), keys[i]).parpalikums));
                }
                return parts.join(QStringLiteral(" | "));
            };
            const Steps* byHand = nullptr;
            for (const Steps& e : c.exact)
                if (e.order == names)
                    byHand = &e;
            orderedByHand += byHand ? 1 : 0;
            auto check = [&](const QString& step) {
                SCOPED_TRACE(step.toStdString());
                for (int inv : invoices) {
                    const Cents linked = centsOf("SELECT COALESCE(SUM(SUMMA), 0) FROM O_APMAKS_DT WHERE ISPAVOUTHD=:I", {{"I", inv}});
                    EXPECT_EQ(paid(inv), linked) << "invoice " << inv;
                    EXPECT_GE(paid(inv), 0) << "invoice " << inv;
                    EXPECT_LE(paid(inv), total(inv)) << "invoice " << inv;
                    const QString last = scalar("SELECT FIRST 1 P.NUMURS FROM O_APMAKS_DT D JOIN O_APMAKS_HD P "
                                                "ON P.ISN = D.ISAPMAKSHD WHERE D.ISPAVOUTHD=:I ORDER BY D.ISN DESC",
                                                {{"I", inv}}).toString();
                    EXPECT_EQ(scalar("SELECT APMAKS_NR FROM O_PAVOUT_HD WHERE ISN=:I", {{"I", inv}}).toString(), last)
                        << "invoice " << inv;
                }
                Cents paidIn = 0;
                for (auto it = left.cbegin(); it != left.cend(); ++it) {
                    const PaymentRow p = ReadPayment(tr(), it.key());
                    const Cents linked = centsOf("SELECT COALESCE(SUM(SUMMA), 0) FROM O_APMAKS_DT WHERE ISAPMAKSHD=:P",
                                                 {{"P", it.key()}});
                    EXPECT_EQ(p.summa, linked) << p.numurs.toStdString();
                    EXPECT_EQ(p.summa + p.parpalikums, it.value()) << p.numurs.toStdString();
                    if (it.value() > 0) {
                        EXPECT_GE(p.summa, 0) << p.numurs.toStdString();
                        EXPECT_GE(p.parpalikums, 0) << p.numurs.toStdString();
                    } else {
                        EXPECT_LE(p.summa, 0) << p.numurs.toStdString();
                        EXPECT_LE(p.parpalikums, 0) << p.numurs.toStdString();
                    }
                    paidIn += it.value();
                }
                EXPECT_EQ(StudentBalance(tr(), s, 0, end), invoiced - paidIn);
            };
            check(QStringLiteral("saved"));
            EXPECT_EQ(placement(), c.saved);
            int step = 0;
            for (int i : order) {
                DeletePayment(tr(), keys[i]);
                left.remove(keys[i]);
                check(QStringLiteral("%1 deleted").arg(QString::fromLatin1(c.docs[i].number)));
                if (byHand) {
                    EXPECT_EQ(placement(), byHand->after.value(step)) << c.docs[i].number << " deleted";
                }
                ++step;
            }
            EXPECT_EQ(count("O_APMAKS_DT", QStringLiteral("ISPAVOUTHD IN (%1)").arg([&] {
                          QStringList k;
                          for (int inv : invoices)
                              k << QString::number(inv);
                          return k.join(',');
                      }())),
                      0);
        } while (std::next_permutation(order.begin(), order.end()));
        EXPECT_EQ(orderedByHand, c.exact.size()) << c.name;
    }
}

// What a deletion pushes over an invoice's total stays with the payment
// placed on it last, unplaced; what it pushes below 0 stays with the refund,
// unplaced; nothing stays paid without a payment behind it.
TEST_F(Refunds, WhatNoLongerFitsStaysWithItsPaymentUnplaced)
{
    const int s = student("111111-11111");
    const int a = invoice(s, QDate(2023, 1, 10), "100");
    const int p1 = SaveOnOpenInvoices(tr(), bankPayment(s, QDate(2023, 2, 1), "P-1", cents("60"))).isn;
    const int r1 = SaveOnOpenInvoices(tr(), bankPayment(s, QDate(2023, 2, 2), "R-1", cents("-20"))).isn;
    const int p2 = SaveOnOpenInvoices(tr(), bankPayment(s, QDate(2023, 2, 3), "P-2", cents("60"))).isn;
    ASSERT_EQ(paid(a), cents("100"));
    DeletePayment(tr(), r1);
    EXPECT_EQ(paid(a), cents("100")); // not 120
    EXPECT_EQ(links(p1), QStringList{QStringLiteral("%1:60.00").arg(a)});
    EXPECT_EQ(links(p2), QStringList{QStringLiteral("%1:40.00").arg(a)});
    EXPECT_EQ(ReadPayment(tr(), p2).summa, cents("40"));
    EXPECT_EQ(ReadPayment(tr(), p2).parpalikums, cents("20"));
    // the unplaced 20 can be spent again, and finds nothing open here
    EXPECT_EQ(SpendOverpayment(tr(), p2, nullptr).after, cents("20"));

    const int b = invoice(s, QDate(2023, 3, 10), "100");
    const int p3 = SaveOnOpenInvoices(tr(), bankPayment(s, QDate(2023, 4, 1), "P-3", cents("60"))).isn;
    const int r2 = SaveOnOpenInvoices(tr(), bankPayment(s, QDate(2023, 4, 2), "R-2", cents("-60"))).isn;
    ASSERT_EQ(links(r2), QStringList{QStringLiteral("%1:-60.00").arg(b)});
    DeletePayment(tr(), p3);
    EXPECT_EQ(paid(b), 0);
    EXPECT_TRUE(links(r2).isEmpty());
    EXPECT_EQ(ReadPayment(tr(), r2).summa, 0);
    EXPECT_EQ(ReadPayment(tr(), r2).parpalikums, cents("-60"));
    DeletePayment(tr(), r2);
    EXPECT_EQ(paid(b), 0); // not 60 paid by nothing
    EXPECT_EQ(count("O_APMAKS_DT", QStringLiteral("ISPAVOUTHD=%1").arg(b)), 0);
    EXPECT_EQ(StudentBalance(tr(), s, 0, QDate(2023, 12, 31)), cents("100") + cents("100") - cents("120"));
}

namespace {

// Two workstations, on the Firebird server and on one embedded file.
class RefundWorkstations : public kv::test::FinanceTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        onServer = GetParam();
        FinanceTest::SetUp();
    }
};

} // namespace

// One workstation deletes a refund, and so gives back what no longer fits
// from a payment, while another deletes that payment: the second meets the
// first's rows and is refused whole; once the first has committed it goes
// through, and the invoice is the sum of what is left.
TEST_P(RefundWorkstations, DeletingThePaymentARefundsDeletionChangesWaitsForIt)
{
    const int s = student("121212-12121");
    const int a = invoice(s, QDate(2023, 1, 10), "100");
    SaveOnOpenInvoices(tr(), bankPayment(s, QDate(2023, 2, 1), "P-1", cents("60")));
    const int r = SaveOnOpenInvoices(tr(), bankPayment(s, QDate(2023, 2, 2), "R-1", cents("-20"))).isn;
    const int p2 = SaveOnOpenInvoices(tr(), bankPayment(s, QDate(2023, 2, 3), "P-2", cents("60"))).isn;
    commitWork();

    kv::db::Connection other;
    other.open(databasePath(), connectionOptions());
    DeletePayment(tr(), r); // not committed yet
    {
        kv::db::UnitOfWork theirs(other);
        EXPECT_THROW(DeletePayment(theirs.transaction(), p2), kv::db::DbError);
    } // rolled back whole
    commitWork();
    EXPECT_EQ(paid(a), cents("100")); // 120 less the 20 that no longer fit on P-2
    EXPECT_EQ(links(p2), QStringList{QStringLiteral("%1:40.00").arg(a)});
    commitWork();
    {
        kv::db::UnitOfWork theirs(other);
        DeletePayment(theirs.transaction(), p2);
        theirs.commit();
    }
    EXPECT_EQ(paid(a), cents("60"));
    EXPECT_EQ(centsOf("SELECT SUM(SUMMA) FROM O_APMAKS_DT WHERE ISPAVOUTHD=:I", {{"I", a}}), cents("60"));
    EXPECT_EQ(count("O_APMAKS_HD", QStringLiteral("ISN=%1").arg(p2)), 0);
    EXPECT_EQ(StudentBalance(tr(), s, 0, QDate(2023, 12, 31)), cents("40"));
}

INSTANTIATE_TEST_SUITE_P(Workstations, RefundWorkstations, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "OnServer" : "Embedded"; });
