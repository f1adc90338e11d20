/*
 * Runs the order list, the number counter, the save checks, the header editor and the student
 * lines of an order against the fixture's database. Tests store their own kinds, students and
 * orders with the fixture helpers, call the functions under test, then read the rows back, so what
 * is compared is the stored result and not only the returned one. A second workstation is played
 * by another connection or by a direct update made while an editor is open, which is why an editor
 * has to be opened before that update. Deletions and student changes go through committed, which
 * gives the call its transaction. The expected values rest on the fixture's day, 13.12.2026, and
 * on its first order number, R-15.
 */
#include "OrdersFixture.h"

#include "affairs/AffairsTables.h"
#include "affairs/OrderList.h"
#include "affairs/OrderRules.h"
#include "affairs/OrderStore.h"
#include "platform/db/DbError.h"
#include "support/StepsHeard.h"

#include <QHash>
#include <QSet>

using namespace kv::affairs;
using namespace kv::affairs::test;
using kv::db::Query;

namespace {

// Adds one helper to the shared fixture: it runs the list's SQL and returns only the keys, so a
// case states both which orders are found and in what sequence. The select uses the session
// transaction.
class OrderRegister : public OrdersTest {
protected:
    // The keys the list gives, in its order.
    static QList<int> listed(const OrderFilter& filter, OrderSort sort = OrderSort::Default)
    {
        // Filled by OrderListSql with the values the filter asks for while it builds the text, so
        // the select must be given this same map.
        QVariantMap params;
        const kv::db::RowSet rs = Query::select(kv::core::sessionTransaction(), OrderListSql(filter, sort, params), params);
        QList<int> keys;
        for (int r = 0; r < rs.size(); ++r)
            keys << rs.value(r, "ISN").toInt();
        return keys;
    }
};

TEST_F(OrderRegister, ThresholdsOfSignedAreNamedAndTheFilterAgreesWithTheLock)
{
    // There are two limits, and the rows stand on both sides of each. From 01.01.1900 an order
    // counts as signed, but it prints as signed only from 10.01.1900, so 1 to 9 January 1900 are
    // signed without printing so. No date at all is neither.
    const struct {
        QVariant date;
        bool isSigned;
        bool printsSigned;
    } cases[] = {
        {QVariant(), false, false},
        {QDate(1899, 12, 31), false, false},
        {QDate(1900, 1, 1), true, false},
        {QDate(1900, 1, 9), true, false},
        {QDate(1900, 1, 10), true, true},
        {QDate(2026, 12, 1), true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsOrderSigned(c.date), c.isSigned) << c.date.toString().toStdString();
        EXPECT_EQ(PrintsAsSignedOrder(c.date), c.printsSigned) << c.date.toString().toStdString();
    }
}

TEST_F(OrderRegister, FilterAndSortBuildTheListAsTable)
{
    // The letters A and B in front of the names fix which kind comes first when the list is sorted
    // by kind name.
    const int k1 = kind({"IMATRIKULACIJA"}, "A imatrikulācija");
    const int k2 = kind({"MAINA_KURSS"}, "B kurss");
    // The orders are chosen so that each sort gives a different sequence. R-11 and R-2 share
    // 01.10.2026, so the number decides between them, and it is compared as text: R-11 comes
    // before R-2, and R-1, R-10, R-11, R-2, X-1 is the full order by number. The signing date
    // 30.12.1899 lies before the limit and leaves its order unsigned.
    const int o1 = order(k1, {}, {{"DATUMS_PARAKSTS", QDate(2026, 9, 2)}}, "R-10", QDate(2026, 9, 1));
    const int o2 = order(k2, {}, {}, "R-11", QDate(2026, 10, 1));
    const int o3 = order(k1, {}, {{"DATUMS_PARAKSTS", QDate(1900, 1, 1)}}, "R-2", QDate(2026, 10, 1));
    const int o4 = order(k2, {}, {{"DATUMS_PARAKSTS", QDate(1899, 12, 30)}}, "R-1", QDate(2025, 5, 5));
    const int lost = order(0, {}, {}, "X-1", QDate(2026, 11, 1)); // no kind row (none stored)
    order(k1, {}, {{"DZESTS", 1}}, "R-9", QDate(2026, 11, 2));      // deleted: never listed

    OrderFilter all;
    OrderFilter byKind;
    byKind.kinds = {k1};
    OrderFilter twoKinds;
    // The order without a kind was also created with 0, yet asking for 0 must not bring it back:
    // only the two orders of the second kind are expected.
    twoKinds.kinds = {k2, 0};
    OrderFilter byNumber;
    byNumber.number = "R-1";
    OrderFilter partNumber;
    partNumber.number = "R";
    OrderFilter signedOnly;
    signedOnly.signedStatus = OrderFilter::Signed;
    OrderFilter unsignedOnly;
    unsignedOnly.signedStatus = OrderFilter::Unsigned;
    OrderFilter range;
    // Both ends are the same day, so an excluded end on either side would leave the list empty
    // instead of giving the two orders of 01.10.2026.
    range.from = QDate(2026, 10, 1);
    range.to = QDate(2026, 10, 1);
    OrderFilter hostile;
    // Pasted into the SQL text, this would make the condition true for every order. Bound as a
    // value it is compared whole with the numbers and equals none of them.
    hostile.number = "R-1' OR '1'='1";

    const struct {
        const char* name;
        OrderFilter filter;
        OrderSort sort;
        QList<int> expected;
    } cases[] = {
        {"default: date desc, then number", all, OrderSort::Default, {lost, o2, o3, o1, o4}},
        {"one kind", byKind, OrderSort::Default, {o3, o1}},
        {"kinds bound as integers; a key of no kind matches no order", twoKinds, OrderSort::Default, {o2, o4}},
        {"number matched whole", byNumber, OrderSort::Default, {o4}},
        {"a part of a number finds nothing", partNumber, OrderSort::Default, {}},
        {"a quote is only a character", hostile, OrderSort::Default, {}},
        {"signed includes 01.01.1900", signedOnly, OrderSort::Default, {o3, o1}},
        {"unsigned: empty or before 1900", unsignedOnly, OrderSort::Default, {lost, o2, o4}},
        {"date range, both ends included", range, OrderSort::Default, {o2, o3}},
        {"by number", all, OrderSort::Number, {o4, o1, o2, o3, lost}},
        {"by signing date desc", signedOnly, OrderSort::SigningDate, {o1, o3}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(listed(c.filter, c.sort), c.expected) << c.name;
    }
    // by kind name alone (no second key): the lost kind, then A, then B
    const QList<int> byName = listed(all, OrderSort::Kind);
    // The positions below are read without a check, so the size has to hold first. Position 0 is
    // the order without a kind, 1 and 2 are those of kind A (the range ends before begin() + 3), 3
    // and 4 those of kind B. Sets are compared because orders of one kind may come in either
    // sequence.
    ASSERT_EQ(byName.size(), 5);
    EXPECT_EQ(byName[0], lost);
    EXPECT_EQ(QSet<int>(byName.begin() + 1, byName.begin() + 3), (QSet<int>{o1, o3}));
    EXPECT_EQ(QSet<int>(byName.begin() + 3, byName.end()), (QSet<int>{o2, o4}));

    // the lost kind is listed and marked
    QVariantMap params;
    const kv::db::RowSet rs = Query::select(kv::core::sessionTransaction(), OrderListSql(all, OrderSort::Default, params),
                                            params);
    // In the default sort row 0 is the order of 01.11.2026, which has no kind row, and row 1 is
    // R-11 of the second kind, so the mark is checked both set and unset.
    EXPECT_EQ(rs.value(0, "KIND_MISSING").toInt(), 1);
    EXPECT_EQ(rs.value(0, "PAVELE_NOS").toString(), MissingKindText());
    EXPECT_EQ(rs.value(1, "KIND_MISSING").toInt(), 0);
    EXPECT_EQ(rs.value(1, "PAVELE_NOS").toString(), "B kurss");
}

TEST_F(OrderRegister, OnlyTheFixedSortsAreTakenFromTheSettings)
{
    // Each row is followed three ways: from the clicked column to the sort, from the sort to its
    // stored text, and from that text back to the sort. STUD_SKAITS and ISN have no sort of their
    // own and fall to Date, so their stored text is that of DATUMS.
    const struct {
        const char* column;
        OrderSort sort;
        const char* stored;
    } columns[] = {
        {"NUMURS", OrderSort::Number, "O_PAVELE_HD.NUMURS"},
        {"PAVELE_NOS", OrderSort::Kind, "N_PAVELES.GNOS"},
        {"DATUMS_PARAKSTS", OrderSort::SigningDate, "O_PAVELE_HD.DATUMS_PARAKSTS DESC"},
        {"DATUMS", OrderSort::Date, "O_PAVELE_HD.DATUMS DESC"},
        {"STUD_SKAITS", OrderSort::Date, "O_PAVELE_HD.DATUMS DESC"},
        {"ISN", OrderSort::Date, "O_PAVELE_HD.DATUMS DESC"},
    };
    for (const auto& c : columns) {
        EXPECT_EQ(OrderSortForColumn(c.column), c.sort) << c.column;
        EXPECT_EQ(OrderSortText(c.sort), QString::fromLatin1(c.stored));
        EXPECT_EQ(OrderSortFromText(QString::fromLatin1(c.stored)), c.sort);
    }
    // A stored text is accepted only when it equals a known one exactly, case included; anything
    // else gives Default. ISN therefore gives Default as a stored text, although as a clicked
    // column it gives Date.
    for (const char* junk : {"", "ISN", "O_PAVELE_HD.NUMURS; DELETE FROM O_PAVELE_HD", "o_pavele_hd.numurs"})
        EXPECT_EQ(OrderSortFromText(QString::fromLatin1(junk)), OrderSort::Default) << junk;
}

TEST_F(OrderRegister, NumbersComeFromPrefixAndCounterAndAreUsedUpAtOnce)
{
    auto& db = kv::core::sessionConnection();
    // The number is the prefix followed by the counter, and the counter then grows by one: R- and
    // 15 give R-15 and leave 16. An empty counter adds nothing to the number but counts as 0 for
    // the step, so 1 is stored after it. With both empty the number is an empty text.
    const struct {
        QVariant prefix;
        QVariant counter;
        const char* number;
        int after;
    } cases[] = {
        {"R-", 15, "R-15", 16},
        {"P", QVariant(), "P", 1},
        {QVariant(), 7, "7", 8},
        {QVariant(), QVariant(), "", 1},
    };
    for (const auto& c : cases) {
        exec("UPDATE N_ISI SET PAVNR_PREFIX = :P, PAVNR_COUNTER = :C", {{"P", c.prefix}, {"C", c.counter}});
        EXPECT_EQ(TakeOrderNumber(db), QString::fromLatin1(c.number));
        // committed by itself: another connection sees the counter moved
        kv::db::Connection other;
        // Opened anew in each case, after the number was taken, so it can see the moved counter
        // only if TakeOrderNumber has already committed it.
        other.open(databasePath(), connectionOptions());
        EXPECT_EQ(Query::scalar(other.defaultTransaction(), "SELECT PAVNR_COUNTER FROM N_ISI").toInt(), c.after);
    }
}

TEST_F(OrderRegister, TwoWorkstationsNeverGetTheSameNumber)
{
    auto& mine = kv::core::sessionConnection();
    kv::db::Connection theirs;
    theirs.open(databasePath(), connectionOptions());
    QStringList numbers;
    // The connections alternate, so each call has to read the value the other has just committed.
    // Eight numbers from 15 to 22 leave the counter at 23.
    for (int i = 0; i < 4; ++i) {
        numbers << TakeOrderNumber(mine);
        numbers << TakeOrderNumber(theirs);
    }
    EXPECT_EQ(numbers, (QStringList{"R-15", "R-16", "R-17", "R-18", "R-19", "R-20", "R-21", "R-22"}));

    // While the other workstation is in the middle of taking one, this one
    // waits and then says so rather than reading a stale counter.
    kv::db::UnitOfWork busy(theirs);
    // Moves the counter from 23 to 24 and keeps the row locked until busy commits, so the call on
    // the other connection ends in an error.
    Query::execute(busy.transaction(), "UPDATE N_ISI SET PAVNR_COUNTER = PAVNR_COUNTER + 1");
    EXPECT_THROW(TakeOrderNumber(mine), kv::db::DbError);
    busy.commit();
    // R-24 proves two things: the value committed by busy is read once its lock is gone, and the
    // call that failed used up no number, otherwise this would be R-25.
    EXPECT_EQ(TakeOrderNumber(mine), "R-24");
}

TEST_F(OrderRegister, SaveChecksRunInTheirOrder)
{
    const auto flags = [](const QStringList& set) {
        QVariantMap m;
        for (const QString& f : set)
            m.insert(f, "T");
        return OrderKindFlags::fromValues(m);
    };
    const QVariantMap ok{{"NUMURS", "R-1"}, {"DATUMS", QDate(2026, 1, 1)}};
    // Lays the given values over a header that passes the number check. A column named in both
    // takes the new value, so a case can also spoil the number.
    const auto with = [&ok](const QVariantMap& more) {
        QVariantMap m = ok;
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            m.insert(it.key(), it.value());
        return m;
    };
    // Only the first failure is reported, so a case that breaks several rules shows which check
    // runs earlier. With the course filled and the group missing, the course check passes and the
    // group's message comes; a check that stopped after the first flag would let this header
    // through.
    const struct {
        const char* name;
        QStringList kindFlags;
        QVariantMap header;
        const char* message; // empty: passes
        const char* column;
    } cases[] = {
        {"number first, before any kind check", {"MAINA_UZVARDS"}, {{"NUMURS", ""}, {"DATUMS", QDate(2026, 1, 1)}},
         "Nav aizpildīts rīkojuma numurs !!!", "NUMURS"},
        {"number of blanks", {}, with({{"NUMURS", "   "}}), "Nav aizpildīts rīkojuma numurs !!!", "NUMURS"},
        {"surname", {"MAINA_UZVARDS", "MAINA_DATUMS"}, ok, "Nav aizpildīts jaunais uzvārds !!!", "UZVARDS_NEW"},
        {"programme placeholder counts as none", {"MAINA_PROGR"}, with({{"ISSTUDPROGR_UZ", 1}}),
         "Nav izvēlēta jaunā programma !!!", "ISSTUDPROGR_UZ"},
        {"course", {"MAINA_KURSS"}, ok, "Nav aizpildīts jaunais kurss !!!", "KURSS_UZ"},
        {"course and group: both are checked", {"MAINA_KURSS", "MAINA_GRUPA"}, with({{"KURSS_UZ", 2}}),
         "Nav aizpildīta jaunā grupa !!!", "GRUPA_UZ"},
        {"topic after the others", {"MAINA_GRUPA", "MAINA_DIPL_TEMA"}, with({{"GRUPA_UZ", "DS-2"}}),
         "Nav ievadīta diplomdarba tēma !!!", "DIPLOMD_TEMA"},
        {"all filled", {"MAINA_KURSS", "MAINA_GRUPA", "MAINA_DIPL_TEMA"},
         with({{"KURSS_UZ", 2}, {"GRUPA_UZ", "DS-2"}, {"DIPLOMD_TEMA", "Tīkli"}}), "", ""},
        {"a kind without checks", {"IMATRIKULACIJA", "MAINA_SEMESTRIS"}, ok, "", ""},
    };
    for (const auto& c : cases) {
        const auto failure = CheckOrderHeader(c.header, flags(c.kindFlags));
        // An empty message stands for a header that passes. The loop goes on here because there is
        // no failure to look into.
        if (*c.message == 0) {
            EXPECT_FALSE(failure.has_value()) << c.name;
            continue;
        }
        // Ends the test if there is no failure, since the next lines read through the optional.
        ASSERT_TRUE(failure.has_value()) << c.name;
        EXPECT_EQ(failure->message, QString::fromUtf8(c.message)) << c.name;
        EXPECT_EQ(failure->column, QString::fromLatin1(c.column)) << c.name;
    }
}

TEST_F(OrderRegister, KindFieldsAndTheirDefaults)
{
    // The leave period starts the day after today and usually ends a year after today: 13.12.2026
    // gives 14.12.2026 to 13.12.2027. The row for 28.02.2028 is the exception. The start is
    // 29.02.2028 and the expected end is 31.01.2029, so simply adding a year to today, which gives
    // 28.02.2029, would fail here.
    QVariantMap leave{{"MAINA_DATUMS", "T"}, {"AKADEMATVALIN_UZ", "T"}};
    const struct {
        QDate today;
        QDate from;
        QDate to;
    } periods[] = {
        {QDate(2026, 12, 13), QDate(2026, 12, 14), QDate(2027, 12, 13)},
        {QDate(2028, 2, 28), QDate(2028, 2, 29), QDate(2029, 1, 31)}, // 29.02.2029 does not exist
        {QDate(2026, 12, 31), QDate(2027, 1, 1), QDate(2027, 12, 31)},
    };
    for (const auto& p : periods) {
        // The order's date, 05.01.2026, is kept far from today, so a period counted from the
        // order's date would be noticed.
        const QVariantMap d = KindFieldDefaults(OrderKindFlags::fromValues(leave), QDate(2026, 1, 5), p.today);
        EXPECT_EQ(d.value("DAT_NO").toDate(), p.from) << p.today.toString().toStdString();
        EXPECT_EQ(d.value("DAT_LIDZ").toDate(), p.to) << p.today.toString().toStdString();
        EXPECT_FALSE(d.contains("IMATRIK_DAT"));
    }
    // Here it is the other way round: the matriculation date follows the order's date and not
    // today. Comparing the whole map also shows that no other field gets a default.
    const QVariantMap imat =
        KindFieldDefaults(OrderKindFlags::fromValues({{"IMATRIKULACIJA", "T"}}), QDate(2026, 9, 1), QDate(2026, 12, 13));
    EXPECT_EQ(imat, (QVariantMap{{"IMATRIK_DAT", QDate(2026, 9, 1)}}));

    // every flagged field is shown, also where a kind asks for two changes
    const auto shown = [](const QVariantMap& f) { return ShownKindFields(OrderKindFlags::fromValues(f)); };
    // Comparing lists fixes the sequence too. Course comes before Group although MAINA_GRUPA sorts
    // before MAINA_KURSS in the map, so the sequence does not come from the map.
    EXPECT_EQ(shown({{"MAINA_KURSS", "T"}, {"MAINA_GRUPA", "T"}}), (QList<KindField>{KindField::Course, KindField::Group}));
    EXPECT_EQ(shown({{"MAINA_GRUPA", "T"}, {"MAINA_SEMESTRIS", "T"}}),
              (QList<KindField>{KindField::Group, KindField::Semester}));
    EXPECT_EQ(shown({{"MAINA_DIPL_TEMA", "T"}, {"MAINA_DIPL_RECENZ", "T"}}),
              (QList<KindField>{KindField::Topic, KindField::Reviewer}));
    EXPECT_EQ(shown({{"MAINA_DATUMS", "T"}, {"MAINA_UZVARDS", "T"}}),
              (QList<KindField>{KindField::Period, KindField::Surname}));
    // Only a capital T sets a flag; F and a small t both leave the field hidden.
    EXPECT_EQ(shown({{"MAINA_KURSS", "F"}, {"MAINA_GRUPA", "t"}}), QList<KindField>());
}

TEST_F(OrderRegister, HeaderSaveWritesOnlyWhatChangedAndLogsInTheSameUnit)
{
    const int k = kind({"MAINA_GRUPA"});
    // Read after the kind above is stored, because the save checks look up that kind's flags here.
    // The number source in the next statement is a fixed text, so this test does not move the
    // counter.
    const auto kinds = std::make_shared<OrderKinds>(OrderKinds::read(kv::core::sessionTransaction()));
    const kv::ui::EditorSpec spec = OrderHeaderSpec(kinds, [] { return QStringLiteral("R-15"); });

    // a new order: the number taken for it, today, the proposed kind, live
    kv::ui::RecordEditing created(spec);
    ASSERT_TRUE(created.open(0));
    EXPECT_EQ(created.record().value("NUMURS").toString(), "R-15");
    EXPECT_EQ(created.record().value("DATUMS").toDate(), QDate(2026, 12, 13));
    EXPECT_EQ(created.record().value("ISPAVELE").toInt(), kinds->proposed());
    EXPECT_EQ(created.record().value("DZESTS").toInt(), 0);
    // the checks in their order, by the kind the record names
    created.record()["ISPAVELE"] = k;
    // The save is tried three times on one editing object. A refused save names the message and
    // the field to focus and leaves the record open for correction: first the number is missing,
    // then the group, then both are there and the row is stored.
    created.record()["NUMURS"] = QVariant();
    kv::ui::SaveResult res = created.save();
    EXPECT_EQ(res.message, "Nav aizpildīts rīkojuma numurs !!!");
    EXPECT_EQ(res.focusField, "NUMURS");
    created.record()["NUMURS"] = "R-15";
    res = created.save();
    EXPECT_EQ(res.message, "Nav aizpildīta jaunā grupa !!!");
    EXPECT_EQ(res.focusField, "GRUPA_UZ");
    created.record()["GRUPA_UZ"] = "DS-2";
    created.record()["FORMULEJUMS"] = "Pārcelt";
    res = created.save();
    ASSERT_TRUE(res.ok) << res.error.toStdString();
    const int isn = res.key;
    QVariantMap stored = row("O_PAVELE_HD", isn);
    EXPECT_EQ(stored.value("GRUPA_UZ").toString(), "DS-2");
    EXPECT_FALSE(stored.value("ISSTUDPROGR_UZ").isValid()); // nothing chosen is NULL, not 0
    EXPECT_FALSE(stored.value("DATUMS_PARAKSTS").isValid());
    // The log row carries the order's number, date and key. The letter tells the action: J for a
    // new order here, L for a change and D for a deletion further down.
    EXPECT_EQ(count("O_OPERACIJAS", QStringLiteral("TAUSTINS = 'J' AND BAZE = 'O_PAVELE_HD' AND NUMURS = 'R-15' "
                                                   "AND DATUMS = '2026-12-13' AND ISN_BAZE = %1").arg(isn)),
              1);

    // another workstation changes the wording meanwhile; this one the group
    kv::ui::RecordEditing edited(spec);
    ASSERT_TRUE(edited.open(isn));
    // The editor still holds the old wording, Pārcelt. A save that wrote every field would put it
    // back over Cits.
    exec("UPDATE O_PAVELE_HD SET FORMULEJUMS = 'Cits' WHERE ISN = :I", {{"I", isn}});
    edited.record()["GRUPA_UZ"] = "DS-3";
    ASSERT_TRUE(edited.save().ok);
    stored = row("O_PAVELE_HD", isn);
    EXPECT_EQ(stored.value("GRUPA_UZ").toString(), "DS-3");
    EXPECT_EQ(stored.value("FORMULEJUMS").toString(), "Cits"); // not written back
    EXPECT_EQ(count("O_OPERACIJAS", QStringLiteral("TAUSTINS = 'L' AND ISN_BAZE = %1").arg(isn)), 1);

    // a value another workstation changed is not overwritten blindly
    kv::ui::RecordEditing stale(spec);
    ASSERT_TRUE(stale.open(isn));
    // Three values meet here: the editor loaded DS-3, the row now holds DS-9 and the user wants
    // DS-4. The save has to compare the row with what was loaded, report a conflict and leave
    // DS-9.
    exec("UPDATE O_PAVELE_HD SET GRUPA_UZ = 'DS-9' WHERE ISN = :I", {{"I", isn}});
    stale.record()["GRUPA_UZ"] = "DS-4";
    EXPECT_TRUE(stale.save().conflict);
    EXPECT_EQ(row("O_PAVELE_HD", isn).value("GRUPA_UZ").toString(), "DS-9");

    // signed meanwhile: its number stays, its wording may still change
    kv::ui::RecordEditing late(spec);
    ASSERT_TRUE(late.open(isn));
    // The editor was opened while the order was unsigned, so its own copy cannot tell it of the
    // signing. The refusal has to come from the row as it is at the save.
    exec("UPDATE O_PAVELE_HD SET DATUMS_PARAKSTS = '2026-12-13' WHERE ISN = :I", {{"I", isn}});
    late.record()["NUMURS"] = "R-99";
    res = late.save();
    EXPECT_FALSE(res.ok);
    EXPECT_EQ(res.message, SignedMeanwhileText());
    EXPECT_EQ(row("O_PAVELE_HD", isn).value("NUMURS").toString(), "R-15");
    // With the loaded number back in place the wording is the only change, and the same editor may
    // save it.
    late.record()["NUMURS"] = "R-15";
    late.record()["FORMULEJUMS"] = "Jauns teksts";
    ASSERT_TRUE(late.save().ok);
    EXPECT_EQ(row("O_PAVELE_HD", isn).value("FORMULEJUMS").toString(), "Jauns teksts");

    // deleting keeps the row, marks it and logs it; an editor open meanwhile saves nothing
    kv::ui::RecordEditing open(spec);
    ASSERT_TRUE(open.open(isn));
    // Returns whether the call deleted the order. The second call finds it already marked and
    // gives false, and the count of D rows below stays at one.
    const auto deleteOrder = [isn] { return committed([isn](kv::db::Transaction& tr) { return DeleteOrderHeader(tr, isn); }); };
    EXPECT_TRUE(deleteOrder());
    EXPECT_FALSE(deleteOrder());
    open.record()["FORMULEJUMS"] = "Pēc dzēšanas";
    EXPECT_EQ(open.save().message, DeletedOrderText());
    EXPECT_EQ(row("O_PAVELE_HD", isn).value("DZESTS").toInt(), 1);
    EXPECT_EQ(row("O_PAVELE_HD", isn).value("FORMULEJUMS").toString(), "Jauns teksts");
    // For a deletion the log's NUMURS holds a date as text, not the order's number R-15.
    EXPECT_EQ(count("O_OPERACIJAS", QStringLiteral("TAUSTINS = 'D' AND NUMURS = '13.12.2026' AND ISN_BAZE = %1").arg(isn)), 1);
}

TEST_F(OrderRegister, TheHeaderDescriptionMatchesTheSchema)
{
    // the editor's widths and names reach SQL only through the description
    const kv::db::RowSet rs = Query::select(kv::core::sessionTransaction(),
        "SELECT TRIM(rf.RDB$FIELD_NAME), f.RDB$FIELD_TYPE, f.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS rf "
        "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE WHERE rf.RDB$RELATION_NAME = 'O_PAVELE_HD'");
    // Maps each column to its length in characters if it is VARCHAR (type 37) or CHAR (type 14),
    // and to 0 otherwise, so the description must give width 0 to columns that are not text. The
    // names are trimmed in the query because Firebird pads its system names with blanks, and a
    // padded name would not be found.
    QHash<QString, int> schema;
    for (const QVariantList& r : rs.rows)
        schema.insert(r.value(0).toString(), r.value(1).toInt() == 37 || r.value(1).toInt() == 14 ? r.value(2).toInt() : 0);
    const kv::core::TableDef& t = tables::O_PAVELE_HD();
    EXPECT_EQ(t.columns.first().name, "ISN");
    for (const kv::core::ColumnDef& c : t.columns) {
        // Must stop the test: for an unknown name the hash would return 0, which looks like the
        // right width of a column that is not text.
        ASSERT_TRUE(schema.contains(c.name)) << c.name.toStdString();
        EXPECT_EQ(c.width, schema.value(c.name)) << c.name.toStdString();
    }
}

TEST_F(OrderRegister, StudentsAreAddedRemovedAndRevived)
{
    const int k = kind({"MAINA_GRUPA"});
    const int anna = student("Anna", "Zariņa", {{"KURSS", 2}, {"GRUPA", "DS-2"}});
    const int juris = student("Juris", "Čakste");
    const int hd = order(k, {}, {{"GRUPA_UZ", "DS-3"}});
    // each call is a unit of its own, as the window runs it
    const auto add = [](int header, const QList<int>& students) {
        return committed([&](kv::db::Transaction& tr) {
            kv::ui::NullProgress quiet;
            return AddStudentsToOrder(tr, header, students, quiet);
        });
    };
    const auto removeLines = [](int header, const QList<int>& lines) {
        return committed([&](kv::db::Transaction& tr) { return RemoveStudentsFromOrder(tr, header, lines); });
    };

    AddStudentsResult r = add(hd, {anna, juris});
    EXPECT_TRUE(r.refusal.isEmpty());
    EXPECT_EQ(r.added, 2);
    // The student alone is enough to find the line, as she is on one order only. The key is kept
    // because removing and reviving work on this same row.
    const int annaLine = scalar("SELECT ISN FROM O_PAVELE_DT WHERE ISSTUDENTS = :S", {{"S", anna}}).toInt();
    EXPECT_EQ(row("O_PAVELE_DT", annaLine).value("GRUPA").toString(), "DS-2"); // snapshot

    EXPECT_TRUE(removeLines(hd, {annaLine}).isEmpty());
    EXPECT_EQ(row("O_PAVELE_DT", annaLine).value("DZESTS").toInt(), 1);
    EXPECT_EQ(count("O_OPERACIJAS", QStringLiteral("TAUSTINS = 'D' AND BAZE = 'O_PAVELE_DT' AND ISN_BAZE = %1").arg(annaLine)),
              1);

    // Her group now differs from the one copied to the line, so the check after the revival can
    // tell a kept copy (DS-2) from a fresh one (DS-7).
    exec("UPDATE N_STUDENTS SET GRUPA = 'DS-7' WHERE ISN = :S", {{"S", anna}});
    r = add(hd, {anna, juris});
    EXPECT_EQ(r.added, 0);
    EXPECT_EQ(r.revived, 1); // Juris was never removed
    EXPECT_EQ(count("O_PAVELE_DT"), 2);
    EXPECT_EQ(row("O_PAVELE_DT", annaLine).value("DZESTS").toInt(), 0);
    EXPECT_EQ(row("O_PAVELE_DT", annaLine).value("GRUPA").toString(), "DS-2"); // the old snapshot stays

    // no header yet
    EXPECT_EQ(add(0, {anna}).refusal, "Sākumā jāizveido rīkojuma galva !!!");

    // a signed order keeps its students
    exec("UPDATE O_PAVELE_HD SET DATUMS_PARAKSTS = '1900-01-01' WHERE ISN = :I", {{"I", hd}});
    const int third = student("Pēteris", "Ozols");
    EXPECT_EQ(add(hd, {third}).refusal, SignedOrderStudentsRefusal());
    EXPECT_EQ(removeLines(hd, {annaLine}), SignedOrderStudentsRefusal());
    EXPECT_EQ(count("O_PAVELE_DT"), 2);
    EXPECT_EQ(row("O_PAVELE_DT", annaLine).value("DZESTS").toInt(), 0);
}

// Additions stopped before the k-th student (by the user, or at the
// program's end) take back every student put on the order before it: the
// unit holds no line, no revived line and no log row of them, so even a
// caller that commits stores nothing; the progress named each student and
// the count.
TEST_F(OrderRegister, AdditionsStoppedAtAStudentLeaveTheOrderAsItWas)
{
    const int k = kind({"MAINA_GRUPA"});
    const int hd = order(k, {}, {{"GRUPA_UZ", "DS-3"}});
    // The surnames are already in Latvian order, so the k-th student of this list is also the k-th
    // the progress names.
    const QList<int> students = {student("Anna", "Ābola"), student("Juris", "Bērziņš"), student("Pēteris", "Cers"),
                                 student("Zane", "Dālberga")};
    // Bērziņš was on the order and was removed: he would come back on his old line
    const int removed = insertInto("O_PAVELE_DT", {{"ISPAVELE_HD", hd}, {"ISSTUDENTS", students[1]}, {"DZESTS", 1}});
    // Counts afresh at each call and puts three counts into one text, so a single comparison
    // covers new lines, revived lines and log rows.
    const auto state = [&] {
        return QStringLiteral("lines %1, live %2, log rows %3")
            .arg(count("O_PAVELE_DT"))
            .arg(count("O_PAVELE_DT", "DZESTS = 0"))
            .arg(count("O_OPERACIJAS"))
            .toStdString();
    };
    const std::string before = state();
    ASSERT_EQ(before, "lines 1, live 0, log rows 0");
    // Stopping at 1 comes before any work, at 3 after one student was added and one revived, at 4
    // after a further addition. All have to end in the same state as before.
    for (const int stopAt : {1, 3, 4}) {
        kv::test::StepsHeard user(stopAt);
        const AddStudentsResult r =
            committed([&](kv::db::Transaction& tr) { return AddStudentsToOrder(tr, hd, students, user); });
        EXPECT_EQ(r.end, kv::ui::RunEnd::Cancelled);
        EXPECT_EQ(r.added + r.revived, 0);
        EXPECT_EQ(user.total, 4);
        // The student at whom the run stops is still named, so there are as many texts as stopAt.
        // The size is asserted because last() needs a list that is not empty.
        ASSERT_EQ(user.texts.size(), stopAt);
        EXPECT_EQ(user.texts.last().toStdString(),
                  (QStringList{"Ābola Anna (1 no 4)", "Bērziņš Juris (2 no 4)", "Cers Pēteris (3 no 4)",
                               "Dālberga Zane (4 no 4)"}[stopAt - 1]).toStdString());
        EXPECT_EQ(state(), before) << "stopped at the student " << stopAt;
    }
    // the same to the end
    kv::ui::NullProgress quiet;
    const AddStudentsResult whole =
        committed([&](kv::db::Transaction& tr) { return AddStudentsToOrder(tr, hd, students, quiet); });
    EXPECT_EQ(whole.end, kv::ui::RunEnd::Done);
    EXPECT_EQ(whole.added, 3);
    EXPECT_EQ(whole.revived, 1);
    EXPECT_EQ(row("O_PAVELE_DT", removed).value("DZESTS").toInt(), 0);
    // The old line and three new ones make four, all live. The log rows equal the three additions,
    // so the revival adds none.
    EXPECT_EQ(state(), "lines 4, live 4, log rows 3");
}

TEST_F(OrderRegister, SurnameChangeTakesOneStudent)
{
    const int k = kind({"MAINA_UZVARDS"});
    const int hd = order(k, {}, {{"UZVARDS_NEW", "Kalniņa"}});
    // The student expected on the order stands fourth in the list. By plain character codes Ā
    // sorts after Z, so such a sort would pick Bērziņa; only the Latvian order puts Ābola first.
    const QList<int> five = {student("A", "Zīle"), student("B", "Bērziņa"), student("C", "Cers"), student("D", "Ābola"),
                             student("E", "Šmite")};
    const auto add = [hd](const QList<int>& students) {
        return committed([&](kv::db::Transaction& tr) {
            kv::ui::NullProgress quiet;
            return AddStudentsToOrder(tr, hd, students, quiet);
        });
    };
    const AddStudentsResult r = add(five);
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(r.ignored, 4);
    // the first in Latvian order, not the first the server happens to return
    EXPECT_EQ(scalar("SELECT ISSTUDENTS FROM O_PAVELE_DT WHERE ISPAVELE_HD = :H", {{"H", hd}}).toInt(), five[3]);
    // The order already holds its one student, so a further one is refused outright and not
    // counted as ignored as in the first call.
    EXPECT_EQ(add({five[0]}).refusal,
              "Uzvārda maiņas rīkojumā drīkst būt tikai viens students !!!");
}

} // namespace
