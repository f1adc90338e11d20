#include "FinanceFixture.h"
#include "finance/Ledger.h"
#include "finance/Payments.h"

using namespace kv::finance;
using kv::db::Query;

namespace {

const QDate d1(2020, 9, 1);
const QDate d2(2020, 10, 1);
const QDate d3(2020, 11, 1);

PaymentEntry entry(int studentIsn, const QString& amount, int kind = 0)
{
    PaymentEntry e;
    e.datums = QDate(2020, 12, 5);
    e.numurs = QStringLiteral("B-17");
    e.student = studentIsn;
    ReadMoney(amount, QStringLiteral("Summa"), true, &e.amount, nullptr);
    e.apmaksveids = Cash;
    e.kind = kind;
    return e;
}

} // namespace

TEST(Money, AmountsAreReadToTheCentAndWrittenInWholeCents)
{
    const struct {
        const char* text;
        bool ok;
        Cents cents;
    } cases[] = {
        {"100", true, 10000},    {"100.003", false, 0},    {"0,004", false, 0}, {"0.005", false, 0},
        {"0.01", true, 1},       {" 75,5 ", true, 7550},   {"-5", true, -500},  {"-0.005", false, 0},
        {"1.995", false, 0},     {"abc", false, 0},        {"", false, 0},      {"1.2.3", false, 0},
        {"100.000", true, 10000}, {"-0,10", true, -10},
        {"12 000", false, 0},    {"1e3", false, 0},        {"nan", false, 0},   {"20000000000", false, 0},
    };
    for (const auto& c : cases) {
        Cents got = -1;
        QString why;
        EXPECT_EQ(ReadMoney(QString::fromUtf8(c.text), QStringLiteral("Summa"), true, &got, &why), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(got, c.cents) << c.text;
        } else {
            EXPECT_TRUE(why.startsWith(QStringLiteral("Summa: "))) << why.toStdString();
        }
    }
    Cents got = 0;
    EXPECT_FALSE(ReadMoney(QStringLiteral("-5"), QStringLiteral("Summa"), false, &got, nullptr)); // no refunds here
    EXPECT_EQ(ToCents(1.005), 101); // held as 1.00499…, still a half
    EXPECT_EQ(ToCents(-1.005), -101);
    EXPECT_EQ(ToCents(0.004), 0);
    EXPECT_EQ(ToCents(Decimal{4235, 3}), 424);
    EXPECT_EQ(ToCents(Decimal{-4235, 3}), -424);
    EXPECT_EQ(FormatAmountPoint(-5), "-0.05");
    EXPECT_EQ(FormatAmountPoint(9000), "90.00");
    EXPECT_EQ(UnpaidOrderFromKey(" O_PAVOUT_HD.NUMURS "), UnpaidOrder::ByNumber);
    EXPECT_EQ(UnpaidOrderFromKey("DATUMS"), UnpaidOrder::ByDate);
    EXPECT_EQ(UnpaidOrderFromKey("1; DROP TABLE X"), UnpaidOrder::Default);
}

TEST(Money, NetPricesAreWorkedBackExactly)
{
    const struct {
        qint64 gross;  // units of 10^-6
        qint64 vat;    // units of 10^-4
        qint64 net;    // written by hand: gross / (1 + vat/100) to six decimals, half away from zero
    } cases[] = {
        {121000000, 210000, 100000000},   // 121.00 at 21 % → 100
        {123450000, 210000, 102024793},   // 102.0247933884…
        {100000000, 0, 100000000},
        {10000000, 220000, 8196721},      // 8.19672131…
        {-123450000, 210000, -102024793}, // a credit keeps its sign
        {1, 0, 1},
        {5, 1000000, 3},                  // 0.0000025: half a unit, away from zero
        {-5, 1000000, -3},
    };
    for (const auto& c : cases) {
        const Decimal net = NetPrice(Decimal{c.gross, 6}, Decimal{c.vat, 4});
        EXPECT_EQ(net.scale, kPriceScale);
        EXPECT_EQ(net.units, c.net) << c.gross << " at " << c.vat;
    }
}

class Ledger : public kv::test::FinanceTest {};

TEST_F(Ledger, InvoiceTotalsFollowTheirLinesAndAHeaderWithLinesStays)
{
    const int s = student("010101-11111");
    const int hd = Query::insertReturningIsn(
        tr(), "INSERT INTO O_PAVOUT_HD (ISSTUDENTS, DATUMS, NUMURS, KOPSUMMA) VALUES (:S, :D, '1', 999) RETURNING ISN",
        {{"S", s}, {"D", d1}});
    EXPECT_EQ(total(hd), 0);
    line(hd, "100", "2", "21", "-10"); // net 180, gross 217.80
    line(hd, "10.004", "1", "0");      // 10.004
    EXPECT_EQ(total(hd), 22780);
    EXPECT_EQ(centsOf("SELECT BEZPVNSUMMA FROM O_PAVOUT_HD WHERE ISN=:I", {{"I", hd}}), 19000);
    EXPECT_EQ(centsOf("SELECT PVNSUMMA FROM O_PAVOUT_HD WHERE ISN=:I", {{"I", hd}}), 3780);
    exec("UPDATE O_PAVOUT_DT SET DAUDZUMS = 1 WHERE ISPAVOUTHD=:H AND CENA=100", {{"H", hd}});
    EXPECT_EQ(total(hd), 10890 + 1000);
    // an editor writing back stale totals gets the lines' totals
    exec("UPDATE O_PAVOUT_HD SET KOPSUMMA = 1, PVNSUMMA = 1 WHERE ISN=:H", {{"H", hd}});
    EXPECT_EQ(total(hd), 11890);
    exec("DELETE FROM O_PAVOUT_DT WHERE ISPAVOUTHD=:H AND CENA=100", {{"H", hd}});
    EXPECT_EQ(total(hd), 1000);
    EXPECT_THROW(exec("DELETE FROM O_PAVOUT_HD WHERE ISN=:H", {{"H", hd}}), kv::db::DbError);
    EXPECT_THROW(exec("INSERT INTO O_APMAKS_DT (ISAPMAKSHD, ISPAVOUTHD, SUMMA) VALUES (424242, :H, 1)", {{"H", hd}}),
                 kv::db::DbError);
    exec("DELETE FROM O_PAVOUT_DT WHERE ISPAVOUTHD=:H", {{"H", hd}});
    EXPECT_EQ(total(hd), 0);
    exec("DELETE FROM O_PAVOUT_HD WHERE ISN=:H", {{"H", hd}});
    EXPECT_EQ(count("O_PAVOUT_HD"), 0);
}

// Both roads of placing a payment: oldest first over the open invoices, and
// over the invoices chosen in the list's order (here all of them, oldest
// first): the same rules give the same links.
TEST_F(Ledger, FifoPlacesOldestFirstKeepsKindsApartAndHonoursTheThresholds)
{
    // the student's invoices, oldest first: what is open, "A" for accounting,
    // "total/paid" for one partly paid by an earlier payment
    const struct {
        const char* name;
        QStringList invoices;
        const char* amount;
        int kind;
        Cents used;
        QStringList placed; // per invoice, same order
    } cases[] = {
        {"exact cover", {"30", "80"}, "110", 0, 11000, {"30.00", "80.00"}},
        {"partial", {"30", "80"}, "100", 0, 10000, {"30.00", "70.00"}},
        {"overpayment", {"20"}, "50", 0, 2000, {"20.00"}},
        {"several, one paid already", {"0", "15.5", "40", "40"}, "60", 0, 6000, {"", "15.50", "40.00", "4.50"}},
        {"student payment passes accounting invoices", {"A30", "45"}, "100", 0, 4500, {"", "45.00"}},
        {"accounting payment only accounting invoices", {"A30", "45"}, "100", 1, 3000, {"30.00", ""}},
        {"no open invoice", {}, "10", 0, 0, {}},
        {"0.01", {"5"}, "0.01", 0, 1, {"0.01"}},
        {"a cent open takes a cent", {"0.01", "5"}, "1", 0, 100, {"0.01", "0.99"}},
        {"zero places nothing", {"5"}, "0", 0, 0, {""}},
        {"negative places nothing", {"5"}, "-3", 0, 0, {""}},
        {"a refund passes an invoice with nothing paid", {"50", "100/40"}, "-25", 0, -2500, {"", "-25.00"}},
        {"a refund a cent paid", {"50/0.01", "100/40"}, "-25", 0, -1, {"-0.01", ""}},
        {"a refund stays whole on its first invoice, at most what it paid", {"100/30", "100/50"}, "-40", 0, -3000,
         {"-30.00", ""}},
    };
    int n = 0;
    for (const auto& c : cases) {
        for (const bool chosen : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (chosen ? " (chosen)" : " (oldest first)"));
            const int s = student(QStringLiteral("FIFO-%1").arg(++n));
            QList<int> inv;
            QList<Cents> before;
            for (int i = 0; i < c.invoices.size(); ++i) {
                QString open = c.invoices[i];
                const int kind = open.startsWith('A') ? 1 : 0;
                open.remove('A');
                const QStringList parts = open.split('/');
                // "0": an invoice of 10 paid whole already
                const int hd = invoice(s, d1.addDays(i), open == "0" ? "10" : parts[0], kind);
                before << (open == "0" ? 1000 : parts.size() > 1 ? cents(parts[1]) : 0);
                if (open == "0")
                    exec("UPDATE O_PAVOUT_HD SET APMAKS_SUM = 10 WHERE ISN=:I", {{"I", hd}});
                if (parts.size() > 1) {
                    PaymentEntry earlier = entry(s, parts[1]);
                    earlier.numurs = "EARLIER";
                    ASSERT_EQ(ApplyToInvoice(tr(), hd, SaveAdvance(tr(), earlier).isn, cents(parts[1])), cents(parts[1]));
                }
                inv << hd;
            }
            const PaymentEntry e = entry(s, c.amount, c.kind);
            const SavedPayment p = SaveAdvance(tr(), e); // a payment row to link to
            const PaymentStamp stamp = ReadPaymentStamp(tr(), p.isn);
            const Cents used = chosen ? ApplyInTurn(tr(), inv, stamp, e.amount) : AllocateFifo(tr(), s, stamp, e.amount, c.kind);
            EXPECT_EQ(used, c.used);
            for (int i = 0; i < inv.size(); ++i) {
                const QString want = c.placed.value(i);
                const kv::db::RowSet r = Query::select(tr(), "SELECT APMAKS_NR, APMAKSVEIDS, APMAKS_DAT FROM O_PAVOUT_HD WHERE ISN=:I",
                                                       {{"I", inv[i]}});
                if (want.isEmpty()) {
                    EXPECT_EQ(count("O_APMAKS_DT", QStringLiteral("ISPAVOUTHD=%1 AND ISAPMAKSHD=%2").arg(inv[i]).arg(p.isn)), 0) << i;
                    EXPECT_EQ(paid(inv[i]), before[i]) << i;
                    EXPECT_NE(r.value(0, "APMAKS_NR").toString(), "B-17") << i; // not stamped either
                } else {
                    EXPECT_EQ(links(p.isn).filter(QStringLiteral("%1:").arg(inv[i])),
                              QStringList{QStringLiteral("%1:%2").arg(inv[i]).arg(want)});
                    EXPECT_EQ(paid(inv[i]), before[i] + cents(want)) << i;
                    // the payment's stamp
                    EXPECT_EQ(r.value(0, "APMAKS_NR").toString(), "B-17");
                    EXPECT_EQ(r.value(0, "APMAKSVEIDS").toInt(), int(Cash));
                    EXPECT_EQ(r.value(0, "APMAKS_DAT").toDate(), e.datums);
                }
            }
        }
    }
}

TEST_F(Ledger, UnpaidListHoldsEveryOpenInvoiceInAFixedOrder)
{
    const int s = student("020202-22222");
    const int b = invoice(s, d2, "10", 0, "B");
    const int a = invoice(s, d2, "10", 0, "A");
    const int c = invoice(s, d1, "10", 0, "C");
    const int paidUp = invoice(s, d1, "10", 0, "P");
    exec("UPDATE O_PAVOUT_HD SET APMAKS_SUM = 10 WHERE ISN=:I", {{"I", paidUp}});
    const int cent = invoice(s, d3, "10", 0, "Z");
    exec("UPDATE O_PAVOUT_HD SET APMAKS_SUM = 9.99 WHERE ISN=:I", {{"I", cent}});
    invoice(s, d1, "10", 1, "ACC");
    auto keys = [&](UnpaidOrder o) {
        QList<int> k;
        for (const OpenInvoice& i : AtlasitParadus(tr(), s, 0, o))
            k << i.isn;
        return k;
    };
    // same date: by key, never as the server happens to return them
    EXPECT_EQ(keys(UnpaidOrder::Default), (QList<int>{c, b, a, cent}));
    EXPECT_EQ(keys(UnpaidOrder::ByDate), (QList<int>{c, b, a, cent}));
    EXPECT_EQ(keys(UnpaidOrder::ByNumber), (QList<int>{a, b, c, cent}));
    EXPECT_EQ(AtlasitParadus(tr(), s, 1).size(), 1);
    EXPECT_EQ(AtlasitParadus(tr(), s, 0).last().open(), 1);
}

TEST_F(Ledger, ReversalLowersPaidAmountsAndClearsTheStampOfAnInvoiceLeftUnpaid)
{
    const int s = student("030303-33333");
    const int whole = invoice(s, d1, "40");
    const int part = invoice(s, d2, "100");
    const int over = invoice(s, d3, "50");
    exec("UPDATE O_PAVOUT_HD SET APMAKS_SUM = 60, APMAKS_NR = 'OLD', APMAKS_DAT = :D WHERE ISN=:I",
         {{"I", part}, {"D", d1}});
    const SavedPayment p = SaveAdvance(tr(), entry(s, "200"));
    EXPECT_EQ(ApplyToInvoice(tr(), whole, p.isn, cents("40")), 4000);
    EXPECT_EQ(ApplyToInvoice(tr(), part, p.isn, cents("40")), 4000);
    EXPECT_EQ(ApplyToInvoice(tr(), over, p.isn, cents("30")), 3000);
    // the invoice's paid amount was lowered by hand below the link
    exec("UPDATE O_PAVOUT_HD SET APMAKS_SUM = 10 WHERE ISN=:I", {{"I", over}});

    EXPECT_EQ(ReverseAllocations(tr(), p.isn), 11000);
    EXPECT_TRUE(links(p.isn).isEmpty());
    EXPECT_EQ(paid(whole), 0);
    EXPECT_EQ(scalar("SELECT APMAKS_NR FROM O_PAVOUT_HD WHERE ISN=:I", {{"I", whole}}).toString(), "");
    EXPECT_FALSE(scalar("SELECT APMAKS_DAT FROM O_PAVOUT_HD WHERE ISN=:I", {{"I", whole}}).isValid());
    EXPECT_EQ(paid(part), 6000);
    // no payment is placed on it any more: the deleted one's number goes too
    // (the 60 written by hand stays paid)
    EXPECT_EQ(scalar("SELECT APMAKS_NR FROM O_PAVOUT_HD WHERE ISN=:I", {{"I", part}}).toString(), "");
    EXPECT_EQ(paid(over), 0); // never below 0
    EXPECT_EQ(ReverseAllocations(tr(), p.isn), 0);
}

// An invoice's payment stamp (number, type and date) is that of the payment
// placed on it last that is still there: taking a payment back gives the
// stamp to the one before it, or leaves no number and no date.
TEST_F(Ledger, TheStampFollowsThePaymentPlacedLastThatIsLeft)
{
    const int s = student("060606-66666");
    const int inv = invoice(s, d1, "100");
    auto pay = [&](const char* number, int type, const QDate& date) {
        PaymentEntry e = entry(s, "30");
        e.numurs = number;
        e.apmaksveids = type;
        e.datums = date;
        return SaveOnOpenInvoices(tr(), e).isn;
    };
    const int first = pay("B-1", Cash, d1);
    const int second = pay("K-2", Bank, d2);
    const int third = pay("A-3", DebtCancelled, d3);
    auto stamp = [&] {
        const kv::db::RowSet r = Query::select(tr(), "SELECT APMAKS_NR, APMAKSVEIDS, APMAKS_DAT FROM O_PAVOUT_HD WHERE ISN=:I",
                                               {{"I", inv}});
        return QStringLiteral("%1/%2/%3").arg(r.value(0, "APMAKS_NR").toString()).arg(r.value(0, "APMAKSVEIDS").toInt())
            .arg(r.value(0, "APMAKS_DAT").toDate().toString("dd.MM.yyyy"));
    };
    EXPECT_EQ(stamp(), "A-3/2/01.11.2020");
    DeletePayment(tr(), second); // not the last: the stamp stays
    EXPECT_EQ(stamp(), "A-3/2/01.11.2020");
    DeletePayment(tr(), third);
    EXPECT_EQ(stamp(), "B-1/1/01.09.2020");
    EXPECT_EQ(paid(inv), 3000);
    // a payment moved to another invoice is no longer placed on this one
    const int other = invoice(s, d2, "50");
    ASSERT_EQ(RelinkPayment(tr(), first, other), "");
    EXPECT_EQ(paid(inv), 0);
    EXPECT_EQ(stamp(), "/1/"); // no number, no date; the type stays as the invoice's own
    EXPECT_EQ(scalar("SELECT APMAKS_NR FROM O_PAVOUT_HD WHERE ISN=:I", {{"I", other}}).toString(), "B-1");
}

TEST_F(Ledger, TwoWorkstationsPayingOneInvoiceKeepBothAmounts)
{
    const int s = student("040404-44444");
    const int inv = invoice(s, d1, "100");
    const SavedPayment mine = SaveAdvance(tr(), entry(s, "30"));
    const SavedPayment theirs = SaveAdvance(tr(), entry(s, "90"));
    commitWork();

    kv::db::Connection other;
    other.open(databasePath(), connectionOptions());
    // the other workstation has listed the invoice with 100 open
    ASSERT_EQ(AtlasitParadus(other.defaultTransaction(), s, 0).value(0).open(), 10000);
    // and writes in a unit of its own
    kv::db::Transaction otr(other);

    EXPECT_EQ(ApplyToInvoice(tr(), inv, mine.isn, cents("30")), 3000);
    // while ours is not committed, theirs is refused at once, nothing lost
    EXPECT_THROW(ApplyToInvoice(otr, inv, theirs.isn, cents("90")), kv::db::DbError);
    otr.rollback();
    commitWork();
    // after our commit theirs places only what is still open
    EXPECT_EQ(AllocateFifo(otr, s, theirs.isn, cents("90"), 0), 7000);
    otr.commit();
    EXPECT_EQ(paid(inv), 10000);
    EXPECT_EQ(links(mine.isn), QStringList{QStringLiteral("%1:30.00").arg(inv)});
    EXPECT_EQ(links(theirs.isn), QStringList{QStringLiteral("%1:70.00").arg(inv)});
}

TEST_F(Ledger, TwoWorkstationsPayingSmallAmountsBothLand)
{
    const int s = student("050505-55555");
    const int inv = invoice(s, d1, "100");
    const SavedPayment a = SaveAdvance(tr(), entry(s, "30"));
    const SavedPayment b = SaveAdvance(tr(), entry(s, "40"));
    commitWork();
    kv::db::Connection other;
    other.open(databasePath(), connectionOptions());
    kv::db::Transaction otr(other);
    // both read the invoice before either writes
    ASSERT_EQ(AtlasitParadus(otr, s, 0).size(), 1);
    ASSERT_EQ(AtlasitParadus(tr(), s, 0).size(), 1);
    EXPECT_EQ(ApplyToInvoice(otr, inv, b.isn, cents("40")), 4000);
    otr.commit();
    EXPECT_EQ(ApplyToInvoice(tr(), inv, a.isn, cents("30")), 3000);
    commitWork();
    EXPECT_EQ(paid(inv), 7000);
}
