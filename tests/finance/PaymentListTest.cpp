/*
 * Checks how the payment list is ordered and filtered. The first test needs no database: it maps
 * field names and stored settings to order keys. The second saves four advances for two students,
 * then runs the generated SQL with one filter changed at a time and compares the keys returned,
 * order included.
 */
#include "FinanceFixture.h"
#include "finance/PaymentList.h"
#include "finance/Payments.h"

using namespace kv::finance;

TEST(PaymentOrders, OnlyKeysOfTheFixedListReachTheStatement)
{
    EXPECT_EQ(PaymentOrderKeyForField("KOPA"), "KOPA");
    EXPECT_EQ(PaymentOrderKeyForField("VARDSUZVARDS"), "VARDS");
    EXPECT_EQ(PaymentOrderKeyForField("MAKSAT_REGNR"), "");
    // Blanks, a table prefix or a whole column list still resolve to a key; text matching none
    // falls back to DATUMS, whereas an unlisted field gives an empty key.
    EXPECT_EQ(PaymentOrderKeyFromSetting(" O_APMAKS_HD.ISN "), "ISN");
    EXPECT_EQ(PaymentOrderKeyFromSetting("N_STUDENTS.UZVARDS, N_STUDENTS.VARDS"), "VARDS");
    EXPECT_EQ(PaymentOrderKeyFromSetting("1; DELETE FROM O_APMAKS_HD"), "DATUMS");
    EXPECT_EQ(PaymentOrderSql("1; DELETE FROM O_APMAKS_HD"), PaymentOrderSql("DATUMS"));
}

class PaymentListing : public kv::test::FinanceTest {};

TEST_F(PaymentListing, FilterKeepsDatesNumberTypeStudentKindAndUnplaced)
{
    const int a = student("010101-11111", "Apinis");
    const int b = student("020202-22222", "Bērziņš");
    auto pay = [&](int s, const QDate& d, const char* nr, Cents amount, int type, int kind) {
        PaymentEntry e;
        e.datums = d;
        e.numurs = nr;
        e.student = s;
        e.amount = amount;
        e.apmaksveids = type;
        e.kind = kind;
        return SaveAdvance(tr(), e).isn;
    };
    const int p1 = pay(a, QDate(2020, 1, 1), "N1", 100, Bank, 0);
    const int p2 = pay(a, QDate(2020, 1, 31), "N2", 100, Cash, 0);
    const int p3 = pay(b, QDate(2020, 2, 1), "N3", 100, Bank, 0);
    const int p4 = pay(b, QDate(2020, 1, 15), "N4", 100, Bank, 1);
    // SUMMA is worked out from the remainder as it was before this statement, leaving p2 almost
    // wholly placed for the onlyUnplaced case.
    exec("UPDATE O_APMAKS_HD SET SUMMA = PARPALIKUMS - 0.005, PARPALIKUMS = 0.005 WHERE ISN=:I", {{"I", p2}});
    auto keys = [&](const PaymentFilter& f, const QString& order = {}) {
        // Starts empty on each call, so no value bound for one filter reaches the next.
        QVariantMap params;
        QList<int> out;
        for (const QVariantList& r : kv::db::Query::select(tr(), PaymentListSql(f, order, params), params).rows)
            out << r[0].toInt();
        return out;
    };
    PaymentFilter all;
    EXPECT_EQ(keys(all), (QList<int>{p3, p2, p1})); // newest first, student kind
    PaymentFilter january = all;
    january.from = QDate(2020, 1, 1);
    // Both ends count: p1 falls on the first day, p2 on the last, and p3 one day later drops out.
    // p4 is in range but of kind 1.
    january.to = QDate(2020, 1, 31);
    EXPECT_EQ(keys(january), (QList<int>{p2, p1}));
    // The dates stay set, yet allDates overrides them and p3 returns.
    january.allDates = true;
    EXPECT_EQ(keys(january).size(), 3);
    PaymentFilter number = all;
    number.number = "N1";
    EXPECT_EQ(keys(number), QList<int>{p1});
    PaymentFilter cash = all;
    cash.allTypes = false;
    cash.type = Cash;
    EXPECT_EQ(keys(cash), QList<int>{p2});
    PaymentFilter onlyB = all;
    onlyB.allStudents = false;
    onlyB.student = b;
    EXPECT_EQ(keys(onlyB), QList<int>{p3});
    PaymentFilter accounting = all;
    accounting.kind = 1;
    EXPECT_EQ(keys(accounting), QList<int>{p4});
    PaymentFilter unplaced = all;
    unplaced.onlyUnplaced = true; // 0.01 stored for 0.005: still listed from 0.01
    EXPECT_EQ(keys(unplaced), (QList<int>{p3, p2, p1}));
    // Apinis sorts before Bērziņš, and his two payments come in the reverse of their default
    // order.
    EXPECT_EQ(keys(all, "VARDS"), (QList<int>{p1, p2, p3}));
}
