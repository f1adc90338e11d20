#include "FinanceFixture.h"

#include "finance/InvoiceNumbering.h"
#include "finance/Invoices.h"
#include "platform/db/DbError.h"
#include "support/QStringPrinting.h"

#include <QSet>
#include <atomic>
#include <thread>

using namespace kv::finance;

namespace {

// Two workstations (on the Firebird server, and on one embedded file),
// each issuing invoices in the same series the way the invoices window does:
// "Jauns" takes the number in a unit of its own, "Saglabāt" stores the
// invoice in another.
class InvoiceSeries : public kv::test::FinanceTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        onServer = GetParam();
        FinanceTest::SetUp();
    }
};

struct Workstation {
    QStringList numbers;  // the numbers "Jauns" gave
    QStringList failures; // what the user would have been told
};

void issue(const QString& path, const kv::db::ConnectionOptions& options, int student, int count, Workstation* out)
{
    kv::db::Connection db;
    db.open(path, options);
    for (int i = 0; i < count; ++i) {
        InvoiceHeader h;
        try {
            kv::db::UnitOfWork take(db);
            h.numurs = TakeInvoiceNumber(take.transaction(), QStringLiteral("RZ"));
            take.commit();
        } catch (const kv::db::DbError& e) {
            out->failures << QStringLiteral("Jauns: ") + e.serverText();
            continue;
        }
        out->numbers << h.numurs;
        h.serija = QStringLiteral("RZ");
        h.student = student;
        h.datums = QDate(2026, 9, 1);
        h.apmaksLidz = DueDateFor(h.datums);
        try {
            kv::db::UnitOfWork save(db);
            const SaveOutcome o = InsertInvoice(save.transaction(), h, 1);
            if (!o.ok()) {
                out->failures << o.refusal;
                continue;
            }
            save.commit();
        } catch (const kv::db::DbError& e) {
            out->failures << QStringLiteral("Saglabāt: ") + e.serverText();
        }
    }
    db.close();
}

} // namespace

TEST_P(InvoiceSeries, TwoWorkstationsIssueFiftyEachInOneSeriesAllStoredWithoutGaps)
{
    const int s = student("010101-11111");
    commitWork();
    constexpr int each = 50;
    Workstation a, b;
    std::thread first(issue, databasePath(), connectionOptions(), s, each, &a);
    std::thread second(issue, databasePath(), connectionOptions(), s, each, &b);
    first.join();
    second.join();
    EXPECT_TRUE(a.failures.isEmpty()) << a.failures.join(u'\n').toStdString();
    EXPECT_TRUE(b.failures.isEmpty()) << b.failures.join(u'\n').toStdString();

    QStringList expected;
    for (int n = 1; n <= 2 * each; ++n)
        expected << FormatInvoiceNumber(n, QStringLiteral("RZ"));
    QStringList stored;
    kv::db::Query q(tr(), "SELECT NUMURS FROM O_PAVOUT_HD WHERE SERIJA='RZ' ORDER BY NUMURS");
    q.exec();
    while (q.next())
        stored << q.value(0).toString();
    // every number given out is an invoice, one each, and none is missing
    EXPECT_EQ(stored.join(u' '), expected.join(u' '));
    QStringList given = a.numbers + b.numbers;
    given.sort();
    EXPECT_EQ(given.join(u' '), expected.join(u' '));
}

INSTANTIATE_TEST_SUITE_P(Workstations, InvoiceSeries, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "OnServer" : "Embedded"; });

class InvoiceNumberBlock : public kv::test::FinanceTest {};

TEST_F(InvoiceNumberBlock, ABlockGivesWhatSingleTakesWouldGive)
{
    const int s = student("010101-11111");
    auto fixed = [](qint64 n) { return QStringLiteral("AR-") + QString::number(n); };
    // numbers typed by hand earlier are passed over, in the block as one by one
    for (const char* typed : {"AR-2", "AR-3", "AR-6"})
        exec("INSERT INTO O_PAVOUT_HD (ISSTUDENTS, SERIJA, NUMURS) VALUES (:S, 'A', :N)", {{"S", s}, {"N", typed}});
    // another series' numbers are no obstacle
    exec("INSERT INTO O_PAVOUT_HD (ISSTUDENTS, SERIJA, NUMURS) VALUES (:S, 'B', 'AR-1')", {{"S", s}});
    EXPECT_EQ(TakeNumbers(tr(), "A", 4, fixed).join(u' '), "AR-1 AR-4 AR-5 AR-7");
    EXPECT_EQ(TakeNumber(tr(), "A", fixed), "AR-8");
    EXPECT_EQ(TakeNumbers(tr(), "A", 2, fixed).join(u' '), "AR-9 AR-10");
    EXPECT_TRUE(TakeNumbers(tr(), "A", 0, fixed).isEmpty());
    EXPECT_EQ(TakeNumbers(tr(), "C", 2, fixed).join(u' '), "AR-1 AR-2");
}
