/*
 * Runs the order builder against a test database: it finds or creates an order header by date,
 * number and kind, then puts students on it one at a time. The tests fill the builder's public
 * fields, call FindOrCreateHeader and then AddStudent, and compare the returned status, the Status
 * field and the rows in O_PAVELE_HD, O_PAVELE_DT and O_OPERACIJAS. Builder and checks share the
 * fixture's one unit of work, so the order of calls within a test matters: a refusal or a deleted
 * row affects what follows. One test takes the way through the core's placer instead of the
 * fields.
 */
#include "affairs/TO_paveleTable.h"
#include "core/OrderPlacement.h"
#include "core/Session.h"
#include "platform/clock/Clock.h"
#include "platform/db/Query.h"
#include "support/TestSupport.h"

#include <optional>

using namespace kv::affairs;
using kv::test::DbTest;

namespace {

// Pins the clock to 2 September 2024, 10:15, and the user to 7, because the tests compare audit
// columns and log dates with fixed values.
class OrderBuilder : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        kv::clock::setFixed(QDateTime(QDate(2024, 9, 2), QTime(10, 15)));
        kv::core::MainFormDati().UserIsn = 7;
        // the order kinds, students and programme the orders below name
        for (int kind : {1, 2})
            ensureRow("N_PAVELES", kind);
        for (int student : {3, 5, 6, 9, 40, 41})
            ensureRow("N_STUDENTS", student);
        ensureRow("N_STUDPROGR", 3);
        unit.emplace(sessionDb());
    }
    void TearDown() override
    {
        // The unit was built on the session's database, so it has to go before the base class
        // tears down.
        unit.reset();
        kv::clock::reset();
        DbTest::TearDown();
    }

    // The caller's unit of work the builder writes in; the tests read in it
    // too, so they see what the builder wrote before anything is committed.
    kv::db::Transaction& work() { return unit->transaction(); }
    // Reads through the unit's transaction, unlike scalar, which the last test uses to look from
    // the session.
    QVariant inUnit(const QString& sql) { return kv::db::Query::scalar(work(), sql); }

    // Fills in the header's fields only. A test still has to call FindOrCreateHeader and set
    // StudentIsn before AddStudent can succeed.
    TO_paveleTable builder(const QString& number, const QDate& date, int kind = 1)
    {
        TO_paveleTable b(work());
        b.KindIsn = kind;
        b.Number = number;
        b.OrderDate = date;
        b.Wording = QStringLiteral("Ieskaitīt studentos");
        b.Grounds = QStringLiteral("Uzņemšanas komisijas protokols...");
        return b;
    }
    // Table and condition are pasted into the SQL as text, so string values in the condition need
    // their own quotes. Rows marked DZESTS are counted too unless the condition leaves them out.
    int count(const QString& table, const QString& where = QStringLiteral("1=1"))
    {
        return inUnit(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
    }

    // Optional so that SetUp can build it once the session exists and TearDown can end it at a
    // chosen moment.
    std::optional<kv::db::UnitOfWork> unit;
};

// Differs from the fixed clock's day, so a header dated by the clock instead of by OrderDate would
// fail the comparison.
const QDate kDate(2024, 8, 30);

// The number is checked before the date: the last case lacks both and still reports the number.
// Three spaces count as no number.
TEST_F(OrderBuilder, MissingNumberOrDateFindsNothingAndWritesNothing)
{
    struct Case {
        QString number;
        QDate date;
        int status;
    } cases[] = {
        {QString(), kDate, OrderBuildNoNumber},
        {QStringLiteral("   "), kDate, OrderBuildNoNumber},
        {QStringLiteral("12-i"), QDate(), OrderBuildNoDate},
        {QString(), QDate(), OrderBuildNoNumber},
    };
    for (const Case& c : cases) {
        TO_paveleTable b = builder(c.number, c.date);
        b.HeaderIsn = 99; // a stale key must not survive
        b.FindOrCreateHeader();
        EXPECT_EQ(b.Status, c.status) << c.number.toStdString();
        EXPECT_EQ(b.HeaderIsn, 0);
        // the builder stays refused, even for a real student
        b.StudentIsn = 5;
        // The answer is the same for the case refused because of its date: with the header key at
        // 0 there is no order to write to.
        EXPECT_EQ(b.AddStudent(), OrderBuildNoNumber);
    }
    EXPECT_EQ(count("O_PAVELE_HD"), 0);
    EXPECT_EQ(count("O_PAVELE_DT"), 0);
    EXPECT_EQ(count("O_OPERACIJAS"), 0);
}

TEST_F(OrderBuilder, CreatesOneUnsignedHeaderAndReusesIt)
{
    TO_paveleTable first = builder(QStringLiteral("12-i"), kDate);
    first.FindOrCreateHeader();
    ASSERT_GT(first.HeaderIsn, 0);
    EXPECT_TRUE(first.headerCreated());
    EXPECT_EQ(first.Status, OrderBuildDone);

    const kv::db::RowSet hd = kv::db::Query::select(work(),
        "SELECT * FROM O_PAVELE_HD WHERE ISN = :ISN", {{"ISN", first.HeaderIsn}});
    ASSERT_EQ(hd.size(), 1);
    EXPECT_EQ(hd.value(0, "DATUMS").toDate(), kDate);
    EXPECT_EQ(hd.value(0, "NUMURS").toString(), "12-i");
    EXPECT_EQ(hd.value(0, "ISPAVELE").toInt(), 1);
    EXPECT_EQ(hd.value(0, "FORMULEJUMS").toString(), "Ieskaitīt studentos");
    EXPECT_EQ(hd.value(0, "PAMATOJUMS").toString(), "Uzņemšanas komisijas protokols...");
    EXPECT_EQ(hd.value(0, "DZESTS").toInt(), 0);
    // An empty signing date arrives as an invalid variant. It has to be empty, since even
    // 01.01.1900 in this column closes the order to students.
    EXPECT_FALSE(hd.value(0, "DATUMS_PARAKSTS").isValid());
    EXPECT_EQ(hd.value(0, "ISUSER_NEW").toInt(), 7);
    EXPECT_EQ(hd.value(0, "ISUSER_EDIT").toInt(), 7);
    // The clock stands at 10:15 but the stamp is midnight: just the day is kept.
    EXPECT_EQ(hd.value(0, "IEVDAT_NEW").toDateTime(), QDateTime(QDate(2024, 9, 2), QTime(0, 0)));
    EXPECT_EQ(hd.value(0, "IEVDAT_EDIT").toDateTime(), QDateTime(QDate(2024, 9, 2), QTime(0, 0)));

    // a second import with the same date and number: same header, no second log row
    TO_paveleTable second = builder(QStringLiteral("12-i"), kDate);
    second.FindOrCreateHeader();
    EXPECT_EQ(second.HeaderIsn, first.HeaderIsn);
    EXPECT_FALSE(second.headerCreated());
    EXPECT_EQ(count("O_PAVELE_HD"), 1);
    EXPECT_EQ(count("O_OPERACIJAS", "BAZE = 'O_PAVELE_HD'"), 1);
    // BAZE names the table a log row is about and ISN_BAZE the key of the row in it.
    EXPECT_EQ(inUnit("SELECT ISN_BAZE FROM O_OPERACIJAS WHERE BAZE = 'O_PAVELE_HD'").toInt(), first.HeaderIsn);
    EXPECT_EQ(inUnit("SELECT TAUSTINS FROM O_OPERACIJAS WHERE BAZE = 'O_PAVELE_HD'").toString(), "J");
}

// Number 5 exists as a deleted header (100) and under kind 2 (101), so kind 1 needs a new one.
// Number 6 exists live as 102 and is taken, but only for its own date.
TEST_F(OrderBuilder, OnlyALiveHeaderOfTheSameKindIsTaken)
{
    const QVariantMap at{{"D", kDate}};
    exec("INSERT INTO O_PAVELE_HD (ISN, DATUMS, NUMURS, ISPAVELE, DZESTS) VALUES (100, :D, '5', 1, 1)", at);
    exec("INSERT INTO O_PAVELE_HD (ISN, DATUMS, NUMURS, ISPAVELE, DZESTS) VALUES (101, :D, '5', 2, 0)", at);
    exec("INSERT INTO O_PAVELE_HD (ISN, DATUMS, NUMURS, ISPAVELE, DZESTS) VALUES (102, :D, '6', 1, NULL)", at);

    TO_paveleTable deletedOrOther = builder(QStringLiteral("5"), kDate, 1);
    deletedOrOther.FindOrCreateHeader();
    EXPECT_TRUE(deletedOrOther.headerCreated());
    EXPECT_GT(deletedOrOther.HeaderIsn, 102);

    TO_paveleTable live = builder(QStringLiteral("6"), kDate, 1);
    live.FindOrCreateHeader();
    EXPECT_EQ(live.HeaderIsn, 102); // DZESTS null counts as live
    EXPECT_FALSE(live.headerCreated());

    TO_paveleTable otherDate = builder(QStringLiteral("6"), kDate.addDays(1), 1);
    otherDate.FindOrCreateHeader();
    EXPECT_TRUE(otherDate.headerCreated());
    // the deleted header and the other kind's header received nothing
    EXPECT_EQ(count("O_PAVELE_HD"), 5);
}

// The order line keeps programme, course and group as they stand in the builder's fields when
// AddStudent is called.
TEST_F(OrderBuilder, AddsEachStudentOnceWithItsSnapshot)
{
    TO_paveleTable b = builder(QStringLiteral("12-i"), kDate);
    b.FindOrCreateHeader();
    b.StudentIsn = 40;
    b.ProgrammeIsn = 3;
    b.Course = 2;
    b.Group = QStringLiteral("IT-2");
    ASSERT_EQ(b.AddStudent(), OrderBuildDone);

    const kv::db::RowSet dt = kv::db::Query::select(work(),
        "SELECT * FROM O_PAVELE_DT WHERE ISPAVELE_HD = :HD", {{"HD", b.HeaderIsn}});
    ASSERT_EQ(dt.size(), 1);
    EXPECT_EQ(dt.value(0, "ISSTUDENTS").toInt(), 40);
    EXPECT_EQ(dt.value(0, "ISSTUDPROGR").toInt(), 3);
    EXPECT_EQ(dt.value(0, "KURSS").toInt(), 2);
    EXPECT_EQ(dt.value(0, "GRUPA").toString(), "IT-2");
    EXPECT_EQ(dt.value(0, "DZESTS").toInt(), 0);
    EXPECT_EQ(dt.value(0, "ISUSER_NEW").toInt(), 7);
    EXPECT_EQ(inUnit("SELECT ISN_BAZE FROM O_OPERACIJAS WHERE BAZE = 'O_PAVELE_DT'").toInt(),
              dt.value(0, "ISN").toInt());

    // the same student again: refused, nothing inserted
    EXPECT_EQ(b.AddStudent(), OrderBuildAlreadyOnOrder);
    EXPECT_EQ(b.Status, OrderBuildAlreadyOnOrder);
    // a deleted line counts as well (the orders window revives it)
    kv::db::Query::execute(work(), "UPDATE O_PAVELE_DT SET DZESTS = 1");
    EXPECT_EQ(b.AddStudent(), OrderBuildAlreadyOnOrder);
    EXPECT_EQ(count("O_PAVELE_DT"), 1);
    // after -4 the next student is taken
    b.StudentIsn = 41;
    EXPECT_EQ(b.AddStudent(), OrderBuildDone);
    EXPECT_EQ(count("O_PAVELE_DT"), 2);
    // One log row for each of the two lines written; the refusals in between logged nothing.
    EXPECT_EQ(count("O_OPERACIJAS", "BAZE = 'O_PAVELE_DT'"), 2);
}

TEST_F(OrderBuilder, RefusalsAndTheirAftermath)
{
    // no header yet: refused without storing
    TO_paveleTable none = builder(QStringLiteral("1"), kDate);
    none.StudentIsn = 5;
    EXPECT_EQ(none.AddStudent(), OrderBuildNoNumber);
    // The refusal is in the return value alone, so a caller that looks only at Status would miss
    // it.
    EXPECT_EQ(none.Status, OrderBuildDone);

    // no student: -3, and every later student is refused with -1
    TO_paveleTable b = builder(QStringLiteral("1"), kDate);
    b.FindOrCreateHeader();
    b.StudentIsn = 0;
    EXPECT_EQ(b.AddStudent(), OrderBuildNoStudent);
    EXPECT_EQ(b.Status, OrderBuildNoStudent);
    b.StudentIsn = 5;
    // The header key is still good, as the direct builder below uses it. It is the earlier refusal
    // that keeps student 5 out.
    EXPECT_EQ(b.AddStudent(), OrderBuildNoNumber);
    EXPECT_EQ(count("O_PAVELE_DT"), 0);

    // a caller may set the header key itself
    TO_paveleTable direct(work());
    // Number, date and kind stay unset here: with a header key given, AddStudent does not need
    // them.
    direct.HeaderIsn = b.HeaderIsn;
    direct.StudentIsn = 6;
    EXPECT_EQ(direct.AddStudent(), OrderBuildDone);
    EXPECT_EQ(count("O_PAVELE_DT", "ISSTUDENTS = 6"), 1);
}

TEST_F(OrderBuilder, ASignedOrDeletedOrderTakesNoStudent)
{
    const QVariantMap at{{"D", kDate}};
    // signed on the date that counts as signed, and deleted, each found by the caller's key
    kv::db::Query::execute(work(), "INSERT INTO O_PAVELE_HD (ISN, DATUMS, NUMURS, ISPAVELE, DZESTS, DATUMS_PARAKSTS) "
                                   "VALUES (200, :D, 'S', 1, 0, '01.01.1900')", at);
    kv::db::Query::execute(work(), "INSERT INTO O_PAVELE_HD (ISN, DATUMS, NUMURS, ISPAVELE, DZESTS) "
                                   "VALUES (201, :D, 'D', 1, 1)", at);
    TO_paveleTable onSigned(work());
    onSigned.HeaderIsn = 200;
    onSigned.StudentIsn = 3;
    EXPECT_EQ(onSigned.AddStudent(), OrderBuildSigned);
    EXPECT_EQ(onSigned.Status, OrderBuildSigned);
    EXPECT_EQ(OrderBuildStatusText(OrderBuildSigned), "rīkojums jau ir parakstīts");
    TO_paveleTable onDeleted(work());
    onDeleted.HeaderIsn = 201;
    onDeleted.StudentIsn = 3;
    // A deleted header is treated like a missing one, hence the same status as for an order
    // without a number.
    EXPECT_EQ(onDeleted.AddStudent(), OrderBuildNoNumber);
    EXPECT_EQ(count("O_PAVELE_DT"), 0);
    // Both headers came in by plain SQL, so a log row here could come only from a refused
    // AddStudent.
    EXPECT_EQ(count("O_OPERACIJAS"), 0);
}

// The caller hands back the header key from the first answer with the next student. The date and
// number stay in the request because they are what a replacement is searched by when that key has
// gone dead.
TEST_F(OrderBuilder, PlacingThroughCoreReusesAKnownHeaderAndLooksUpADeletedOneAnew)
{
    kv::core::OrderPlacementRequest q;
    q.kindIsn = 1;
    q.orderDate = kDate;
    q.number = QStringLiteral("9-i");
    q.studentIsn = 3;
    kv::core::OrderPlacer& placer = OrderBuilderPlacer();
    const kv::core::OrderPlacement first = placer.placeStudent(work(), q);
    ASSERT_EQ(first.outcome, kv::core::OrderPlacement::Placed);
    ASSERT_GT(first.headerIsn, 0);
    // the next student goes to the header given
    q.studentIsn = 5;
    q.headerIsn = first.headerIsn;
    EXPECT_EQ(placer.placeStudent(work(), q).headerIsn, first.headerIsn);
    EXPECT_EQ(count("O_PAVELE_DT", QStringLiteral("ISPAVELE_HD = %1").arg(first.headerIsn)), 2);
    // deleted meanwhile: a new header of that date and number takes the student
    kv::db::Query::execute(work(), "UPDATE O_PAVELE_HD SET DZESTS = 1 WHERE ISN = :H", {{"H", first.headerIsn}});
    q.studentIsn = 6;
    const kv::core::OrderPlacement later = placer.placeStudent(work(), q);
    EXPECT_EQ(later.outcome, kv::core::OrderPlacement::Placed);
    EXPECT_NE(later.headerIsn, first.headerIsn);
    EXPECT_EQ(count("O_PAVELE_DT", QStringLiteral("ISPAVELE_HD = %1 AND ISSTUDENTS = 6").arg(later.headerIsn)), 1);
    // without a number the student stays off any order
    q.number.clear();
    // The request still carries the first header's key, but that header is deleted, and without a
    // number there is nothing to search by.
    EXPECT_EQ(placer.placeStudent(work(), q).outcome, kv::core::OrderPlacement::NotOrdered);
}

// The number takes seven characters and the space one, which leaves two of the ten for the date.
// It is written day first, so 30 August ends as "30".
TEST_F(OrderBuilder, LogNumberIsNumberAndDateCutToTen)
{
    TO_paveleTable b = builder(QStringLiteral("1234567"), kDate);
    b.FindOrCreateHeader();
    b.StudentIsn = 9;
    b.AddStudent();
    // Sorted by key, the rows come in the order written: the header's first, then the student's
    // line.
    const kv::db::RowSet log = kv::db::Query::select(work(),
        "SELECT NUMURS, BAZE, PIEZIMES, DATUMS FROM O_OPERACIJAS ORDER BY ISN");
    ASSERT_EQ(log.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(log.value(i, "NUMURS").toString(), "1234567 30");
        EXPECT_TRUE(log.value(i, "PIEZIMES").toString().isEmpty());
        // The log row is dated by the clock, while its NUMURS carries the order's own date.
        EXPECT_EQ(log.value(i, "DATUMS").toDateTime().date(), QDate(2024, 9, 2));
    }
    EXPECT_EQ(log.value(0, "BAZE").toString(), "O_PAVELE_HD");
    EXPECT_EQ(log.value(1, "BAZE").toString(), "O_PAVELE_DT");
}

TEST_F(OrderBuilder, LeavesTheCommitToItsCaller)
{
    TO_paveleTable b = builder(QStringLiteral("77"), kDate);
    b.FindOrCreateHeader();
    b.StudentIsn = 3;
    ASSERT_EQ(b.AddStudent(), OrderBuildDone);
    EXPECT_EQ(count("O_PAVELE_HD"), 1);
    // One row for the header and one for the student's line.
    EXPECT_EQ(count("O_OPERACIJAS"), 2);
    // nothing is committed: the session sees none of it
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM O_PAVELE_HD").toInt(), 0);
    // Header, line and log rows were written in one transaction, so they disappear together.
    unit->rollback();
    for (const char* table : {"O_PAVELE_HD", "O_PAVELE_DT", "O_OPERACIJAS"})
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table))).toInt(), 0) << table;
}

} // namespace
