// Two workstations on one order: signing, adding and removing students and
// deleting the order take turns on the order's header, so a signed order
// never ends with a student its signing did not change, and a deleted order
// never receives a student. Each case runs on the embedded engine (two
// connections in one process) and on the test Firebird server.
#include "OrdersFixture.h"

#include "affairs/OrderRules.h"
#include "affairs/OrderSigning.h"
#include "affairs/OrderStore.h"
#include "platform/db/DbError.h"

#include <atomic>
#include <barrier>
#include <thread>

using namespace kv::affairs;
using namespace kv::affairs::test;
using kv::db::Query;

namespace {

class OrderRaces : public OrdersTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        onServer = GetParam();
        OrdersTest::SetUp();
        if (IsSkipped())
            return;
        other.open(databasePath(), connectionOptions());
        courseKind = kind({"MAINA_KURSS"});
        anna = student("Anna", "Zariņa", {{"KURSS", 1}});
        juris = student("Juris", "Čakste", {{"KURSS", 1}});
        hd = order(courseKind, {anna}, {{"KURSS_UZ", 2}});
    }
    void TearDown() override
    {
        try {
            other.close();
        } catch (...) {
        }
        OrdersTest::TearDown();
    }
    // The work of the second workstation must be refused by the lock the first holds.
    template <typename F>
    static void expectLockConflict(F&& work)
    {
        try {
            work();
            ADD_FAILURE() << "the second workstation was not stopped by the first one's lock";
        } catch (const kv::db::DbError& e) {
            EXPECT_TRUE(e.isLockConflict()) << e.serverText().toStdString();
        }
    }
    static int liveLines(int header)
    {
        return count("O_PAVELE_DT", QStringLiteral("ISPAVELE_HD = %1 AND (DZESTS IS NULL OR DZESTS = 0)").arg(header));
    }
    // Every student on the signed order has the course its signing gave.
    static void expectSignedOrderIsWhole(int header)
    {
        ASSERT_TRUE(IsOrderSigned(row("O_PAVELE_HD", header).value("DATUMS_PARAKSTS")));
        const kv::db::RowSet rs = Query::select(kv::core::sessionTransaction(),
            "SELECT N_STUDENTS.ISN, N_STUDENTS.KURSS FROM O_PAVELE_DT JOIN N_STUDENTS ON N_STUDENTS.ISN = "
            "O_PAVELE_DT.ISSTUDENTS WHERE O_PAVELE_DT.ISPAVELE_HD = :HD AND (O_PAVELE_DT.DZESTS IS NULL OR "
            "O_PAVELE_DT.DZESTS = 0)",
            {{"HD", header}});
        for (int r = 0; r < rs.size(); ++r)
            EXPECT_EQ(rs.value(r, "KURSS").toInt(), 2) << "student " << rs.value(r, "ISN").toInt()
                                                       << " is on the signed order but was never changed";
    }

    kv::db::Connection other;
    kv::ui::NullProgress quiet; // the additions here are of one student
    int courseKind = 0, anna = 0, juris = 0, hd = 0;
};

INSTANTIATE_TEST_SUITE_P(Db, OrderRaces, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Server" : "Embedded"; });

TEST_P(OrderRaces, AStudentAddedWhileTheSignerPausesBeforeCommitIsRefused)
{
    {
        kv::db::UnitOfWork signer(kv::core::sessionConnection());
        ASSERT_TRUE(SignOrder(signer.transaction(), hd, QDate(2026, 12, 13)).done);
        // the signer pauses before its commit; the other workstation adds Juris now
        kv::db::UnitOfWork adder(other);
        expectLockConflict([&] { AddStudentsToOrder(adder.transaction(), hd, {juris}, quiet); });
        signer.commit();
        // tried again after the signing: the signed order keeps its students
        kv::db::UnitOfWork again(other);
        EXPECT_EQ(AddStudentsToOrder(again.transaction(), hd, {juris}, quiet).refusal, SignedOrderStudentsRefusal());
        again.commit();
    }
    EXPECT_EQ(liveLines(hd), 1);
    expectSignedOrderIsWhole(hd);
}

TEST_P(OrderRaces, SigningWhileAStudentIsBeingAddedWaitsForTheAddition)
{
    kv::db::UnitOfWork adder(other);
    EXPECT_EQ(AddStudentsToOrder(adder.transaction(), hd, {juris}, quiet).added, 1);
    {
        kv::db::UnitOfWork signer(kv::core::sessionConnection());
        expectLockConflict([&] { SignOrder(signer.transaction(), hd, QDate(2026, 12, 13)); });
    }
    adder.commit();
    kv::db::UnitOfWork signer(kv::core::sessionConnection());
    const SignOutcome out = SignOrder(signer.transaction(), hd, QDate(2026, 12, 13));
    signer.commit();
    EXPECT_EQ(out.students, 2);
    EXPECT_EQ(liveLines(hd), 2);
    expectSignedOrderIsWhole(hd);
}

TEST_P(OrderRaces, RemovingAndSigningTakeTurns)
{
    const int annaLine = scalar(QStringLiteral("SELECT ISN FROM O_PAVELE_DT WHERE ISPAVELE_HD = %1").arg(hd)).toInt();
    {
        kv::db::UnitOfWork remover(other);
        EXPECT_TRUE(RemoveStudentsFromOrder(remover.transaction(), hd, {annaLine}).isEmpty());
        kv::db::UnitOfWork signer(kv::core::sessionConnection());
        expectLockConflict([&] { SignOrder(signer.transaction(), hd, QDate(2026, 12, 13)); });
        // not committed: Anna stays on the order
    }
    kv::db::UnitOfWork signer(kv::core::sessionConnection());
    ASSERT_TRUE(SignOrder(signer.transaction(), hd, QDate(2026, 12, 13)).done);
    kv::db::UnitOfWork remover(other);
    expectLockConflict([&] { RemoveStudentsFromOrder(remover.transaction(), hd, {annaLine}); });
    signer.commit();
    EXPECT_EQ(RemoveStudentsFromOrder(remover.transaction(), hd, {annaLine}), SignedOrderStudentsRefusal());
    EXPECT_EQ(liveLines(hd), 1);
    expectSignedOrderIsWhole(hd);
}

TEST_P(OrderRaces, ADeletedOrderReceivesNoStudent)
{
    {
        kv::db::UnitOfWork deleter(kv::core::sessionConnection());
        ASSERT_TRUE(DeleteOrderHeader(deleter.transaction(), hd));
        kv::db::UnitOfWork adder(other);
        expectLockConflict([&] { AddStudentsToOrder(adder.transaction(), hd, {juris}, quiet); });
        deleter.commit();
        kv::db::UnitOfWork again(other);
        EXPECT_FALSE(AddStudentsToOrder(again.transaction(), hd, {juris}, quiet).refusal.isEmpty());
        again.commit();
    }
    EXPECT_EQ(count("O_PAVELE_DT", QStringLiteral("ISPAVELE_HD = %1 AND ISSTUDENTS = %2").arg(hd).arg(juris)), 0);

    // the other way round: the deletion waits for a student being added
    const int second = order(courseKind, {anna}, {{"KURSS_UZ", 2}}, "R-2");
    kv::db::UnitOfWork adder(other);
    EXPECT_EQ(AddStudentsToOrder(adder.transaction(), second, {juris}, quiet).added, 1);
    kv::db::UnitOfWork deleter(kv::core::sessionConnection());
    expectLockConflict([&] { DeleteOrderHeader(deleter.transaction(), second); });
}

// Both workstations press their button at the same instant, many times: a
// signed order never ends with a student its signing did not change, and
// whoever meets the other's lock is refused (and may try again).
TEST_P(OrderRaces, SigningAndAddingAtTheSameInstant)
{
    constexpr int tries = 8;
    for (int t = 0; t < tries; ++t) {
        const int s = student(QStringLiteral("Students%1").arg(t), QStringLiteral("Jauns"), {{"KURSS", 1}});
        const int header = order(courseKind, {anna}, {{"KURSS_UZ", 2}}, QStringLiteral("R-%1").arg(100 + t));
        std::barrier start(2);
        std::atomic<bool> signerFailed{false}, adderFailed{false};
        std::thread signer([&] {
            kv::db::Connection mine;
            mine.open(databasePath(), connectionOptions());
            start.arrive_and_wait();
            try {
                kv::db::UnitOfWork unit(mine);
                if (SignOrder(unit.transaction(), header, QDate(2026, 12, 13)).done)
                    unit.commit();
            } catch (const kv::db::DbError& e) {
                signerFailed = true;
                if (!e.isLockConflict())
                    ADD_FAILURE() << e.serverText().toStdString();
            }
            mine.close();
        });
        std::thread adder([&] {
            kv::db::Connection mine;
            mine.open(databasePath(), connectionOptions());
            start.arrive_and_wait();
            try {
                kv::db::UnitOfWork unit(mine);
                if (AddStudentsToOrder(unit.transaction(), header, {s}, quiet).refusal.isEmpty())
                    unit.commit();
            } catch (const kv::db::DbError& e) {
                adderFailed = true;
                if (!e.isLockConflict())
                    ADD_FAILURE() << e.serverText().toStdString();
            }
            mine.close();
        });
        signer.join();
        adder.join();
        if (IsOrderSigned(row("O_PAVELE_HD", header).value("DATUMS_PARAKSTS")))
            expectSignedOrderIsWhole(header);
        else
            EXPECT_TRUE(signerFailed);
    }
}

} // namespace
