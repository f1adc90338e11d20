/*
 * Exercises the invoice rules against a real database: numbering, header checks, lines and their
 * totals, the lock that payments put on an invoice, copying, listing and the import from text
 * lines. The tests share a fixture whose small builders store a fee item and prepare headers and
 * lines with fixed defaults, so a test names only the values it is about. Results are checked in
 * three places: the returned outcome or report, the rows of the tables, and the operation log.
 * Tests that import or open a second connection commit their students and fee items first, then
 * work in a unit of work of their own. Import tests then compare the report, whose refusals and
 * keys follow the order of the lines, with what was stored.
 */
#include "FinanceFixture.h"

#include "core/Amounts.h"
#include "core/MyProcLookups.h"
#include "core/Registry.h"
#include "core/Session.h"
#include "core/ui/ImportLines.h"
#include "core/ui/Progress.h"
#include "finance/InvoiceList.h"
#include "finance/InvoiceNumbering.h"
#include "finance/Invoices.h"
#include "finance/InvoiceImport.h"
#include "finance/Ledger.h"
#include "platform/db/DbError.h"
#include "platform/db/OpenWrites.h"
#include "support/QStringPrinting.h"

#include <QFile>
#include <QRegularExpression>

using namespace kv::finance;
using kv::db::Query;

namespace {

// Adds builders for invoice data to the finance fixture. The header and line builders only fill
// structs and write nothing, so a test can change a field, or send a faulty value, before it calls
// the code under test.
class InvoicesTest : public kv::test::FinanceTest {
protected:
    // The price given here includes VAT, while invoice lines work with the price before it. A
    // gross 121.00 at 21 % is therefore read back by ReadFeeItem as a net 100.00.
    static int feeItem(const QString& name, double gross, double vat)
    {
        return Query::insertReturningIsn(tr(), "INSERT INTO N_PRECE (GNOS, PARDCENA1, NODOKLIS) VALUES (:G, :P, :V) RETURNING ISN",
                                         {{"G", name}, {"P", gross}, {"V", vat}});
    }
    // The date is fixed at 1 September 2025 and the due date comes from DueDateFor, so two headers
    // of one student differ only in what the test passes. The kind stays at its default, which the
    // list test finds under StudentDocs.
    static InvoiceHeader header(int studentIsn, const QString& number, const QString& series = {})
    {
        InvoiceHeader h;
        h.student = studentIsn;
        h.datums = QDate(2025, 9, 1);
        h.apmaksLidz = DueDateFor(h.datums);
        h.numurs = number;
        h.serija = series;
        return h;
    }
    // Amounts come in as text and go through dec with the scale of their own field, so no binary
    // fraction gets into an expected total. With the default quantity 1 and VAT 0 the line comes
    // to exactly its price.
    static InvoiceLine lineOf(int invoice, int item, const QString& price, const QString& quantity = "1",
                              const QString& vat = "0")
    {
        InvoiceLine l;
        l.invoice = invoice;
        l.prece = item;
        l.cena = dec(price, kPriceScale);
        l.daudzums = dec(quantity, kQuantityScale);
        l.nodoklis = dec(vat, kPercentScale);
        return l;
    }
    // Counts the log entries for one operation on one table. The tests below meet three keys: J
    // after a row is added, L after it is changed and D after it is deleted.
    static int logRows(const QString& key, const QString& table)
    {
        return count("O_OPERACIJAS", QStringLiteral("TAUSTINS='%1' AND BAZE='%2'").arg(key, table));
    }
};

TEST_F(InvoicesTest, NumbersFormatAndTails)
{
    // A number under a series is padded to six digits, and one without a series is not: 42 gives
    // 000042 or 42. Six is a minimum width, so 1234567 keeps its seven digits.
    struct Case { qint64 counter; const char* series; const char* number; } cases[] = {
        {42, "A", "000042"}, {42, "", "42"}, {1234567, "A", "1234567"}, {7, "RZ", "000007"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatInvoiceNumber(c.counter, QString::fromLatin1(c.series)), QString::fromLatin1(c.number));
    // The tail is the run of digits that ends the text, whatever stands before it, and leading
    // zeros do not count: RZ-000058 gives 58.
    struct Tail { const char* typed; qint64 tail; } tails[] = {{"000058", 58}, {"RZ-000058", 58}, {"A5", 5}, {"B-75", 75}};
    for (const auto& t : tails)
        EXPECT_EQ(NumberTail(QString::fromLatin1(t.typed)).value_or(-1), t.tail) << t.typed;
    // No tail is found when the text ends in a letter, has no digits or is empty. The fourteen
    // nines would fit a qint64, so their refusal shows a limit lower than that of the type.
    for (const char* none : {"12A", "AB", "", "99999999999999"})
        EXPECT_FALSE(NumberTail(QString::fromLatin1(none))) << none;
}

TEST_F(InvoicesTest, NumbersPerSeriesTypedNumbersAndDuplicates)
{
    const int s = student("010101-11111");
    // Each series counts from 1 on its own. The two numbers taken for A must not move the counter
    // of the empty series, which then gives a plain 1.
    EXPECT_EQ(TakeInvoiceNumber(tr(), "A"), "000001");
    EXPECT_EQ(TakeInvoiceNumber(tr(), "A"), "000002");
    EXPECT_EQ(TakeInvoiceNumber(tr(), ""), "1");      // another series, its own counter
    // a number typed by hand moves its series past it, never back
    ASSERT_TRUE(InsertInvoice(tr(), header(s, "B-75", "A"), 0).ok());
    // B-75 was stored under series A, and its tail 75 is what moved the counter; the next number
    // is 75 + 1, padded in the usual way.
    EXPECT_EQ(TakeInvoiceNumber(tr(), "A"), "000076");
    ASSERT_TRUE(InsertInvoice(tr(), header(s, "3", "A"), 0).ok());
    // The typed 3 lies below the counter, which stands at 76, so it changes nothing. Were the
    // counter set back, the next numbers would run into ones already given out.
    EXPECT_EQ(TakeInvoiceNumber(tr(), "A"), "000077");
    // a number used already under the series is passed over
    ASSERT_TRUE(InsertInvoice(tr(), header(s, "000078", "A"), 0).ok());
    ASSERT_TRUE(InsertInvoice(tr(), header(s, "000080", "A"), 0).ok());
    // With 78 and 80 typed by hand the next number is 81. The free 79 between them is not used, as
    // the counter moves only forward.
    EXPECT_EQ(TakeInvoiceNumber(tr(), "A"), "000081");

    // the same number by hand: refused with a message, nothing written
    const int before = count("O_PAVOUT_HD");
    // The refusal has to come back as an outcome with its message and field, not as an exception,
    // so that a form can show the text and put the cursor on the number.
    const SaveOutcome dup = InsertInvoice(tr(), header(s, "B-75", "A"), 0);
    EXPECT_EQ(dup.refusal, "Rēķins ar sēriju A un numuru B-75 jau ir !!!");
    EXPECT_EQ(dup.field, HeaderField::Number);
    EXPECT_EQ(count("O_PAVOUT_HD"), before);
    // the same number under another series is another invoice
    EXPECT_TRUE(InsertInvoice(tr(), header(s, "B-75", "C"), 0).ok());
    // and the database itself refuses a second one whatever road writes it
    EXPECT_THROW(exec("INSERT INTO O_PAVOUT_HD (ISSTUDENTS, SERIJA, NUMURS) VALUES (:S, 'C', 'B-75')", {{"S", s}}),
                 kv::db::DbError);
    // an empty series is one series too
    ASSERT_TRUE(InsertInvoice(tr(), header(s, "9"), 0).ok());
    // Without a series the message leaves out the part about it. The duplicate is still found, so
    // an empty series has to be compared as a value; in SQL a plain comparison with NULL would
    // match nothing.
    EXPECT_EQ(InsertInvoice(tr(), header(s, "9"), 0).refusal, "Rēķins ar numuru 9 jau ir !!!");
}

TEST_F(InvoicesTest, TwoWorkstationsNeverTakeTheSameNumber)
{
    // Ends the fixture's pending work before units of work are opened on the same session and a
    // second connection joins in.
    commitWork();
    kv::db::Connection other;
    other.open(databasePath(), connectionOptions());
    QString first;
    {
        // Both units are open at once here. The first has taken a number without committing, so
        // the second attempt must fail with a DbError; if it got an answer, that could only be a
        // number the first may still give back or keep.
        kv::db::UnitOfWork a(sessionDb());
        first = TakeInvoiceNumber(a.transaction(), "S");
        // while the first workstation has not finished, the second is held off, not given the same number
        kv::db::UnitOfWork b(other);
        EXPECT_THROW(TakeInvoiceNumber(b.transaction(), "S"), kv::db::DbError);
        a.commit();
    }
    // After the first commit the same request goes through and gives 000002. The failed attempt
    // has used up no number.
    kv::db::UnitOfWork b(other);
    const QString second = TakeInvoiceNumber(b.transaction(), "S");
    b.commit();
    // The first connection takes its turn again and gets 000003, which shows that the counter is
    // read from the database and not remembered by a connection.
    kv::db::UnitOfWork a(sessionDb());
    const QString third = TakeInvoiceNumber(a.transaction(), "S");
    a.commit();
    EXPECT_EQ(first, "000001");
    EXPECT_EQ(second, "000002");
    EXPECT_EQ(third, "000003");
}

TEST_F(InvoicesTest, HeaderChecksInOrderAndDueDate)
{
    // Each row mends the fault the row before it was refused for, so the table also fixes the
    // order of the checks: date, then number, then student. The lower limit is exclusive: 1
    // January 1900 is refused and 2 January is the first date taken.
    struct Case { QDate date; const char* number; int student; const char* message; HeaderField field; } cases[] = {
        {QDate(), "", 0, "Nav ievadīts pavadzīmes datums !!!", HeaderField::Date},
        {QDate(1900, 1, 1), "", 0, "Datums nevar būt mazāks par 01.01.1900 !!!", HeaderField::Date},
        {QDate(1900, 1, 2), "", 0, "Nav ievadīts rēķina numurs !!!", HeaderField::Number},
        {QDate(1900, 1, 2), "1", 0, "Nav izvēlēts students !!!", HeaderField::Student},
        {QDate(1900, 1, 2), "1", 5, "", HeaderField::None},
    };
    for (const auto& c : cases) {
        InvoiceHeader h;
        h.datums = c.date;
        h.numurs = QString::fromLatin1(c.number);
        h.student = c.student;
        // Starts at Date, not None, so the last row passes only if the check itself writes None
        // when it finds nothing wrong.
        HeaderField f = HeaderField::Date;
        EXPECT_EQ(CheckInvoiceHeader(h, &f), QString::fromUtf8(c.message));
        EXPECT_EQ(f, c.field);
    }
    // The due date is five calendar days after the invoice date: 28 February 2025 has no 29th
    // after it, so the count ends on 5 March.
    const QDate due(2025, 3, 5);
    EXPECT_EQ(DueDateFor(QDate(2025, 2, 28)), due);
    EXPECT_EQ(DueDateAfterDateEdit(true, QDate(), QDate(2025, 2, 28), QDate()), due);
    // an old invoice keeps its agreed due date while its date stays the same
    EXPECT_EQ(DueDateAfterDateEdit(false, QDate(2025, 2, 28), QDate(2025, 2, 28), QDate(2025, 4, 1)), QDate(2025, 4, 1));
    // Moving the date from 27 to 28 February drops the agreed 1 April and sets the due date anew,
    // to 5 March.
    EXPECT_EQ(DueDateAfterDateEdit(false, QDate(2025, 2, 27), QDate(2025, 2, 28), QDate(2025, 4, 1)), due);
}

TEST_F(InvoicesTest, LinesKeepTheTotalsAndNeedAFeeItem)
{
    const int s = student("010101-11111");
    // 121.00 with 21 % VAT inside gives 121 / 1.21 = 100.00 net, the price a line takes over from
    // this item.
    const int item = feeItem("Mācību maksa", 121.00, 21);
    const FeeItem f = ReadFeeItem(tr(), item);
    EXPECT_EQ(f.netPrice, dec("100", kPriceScale));
    const SaveOutcome h = InsertInvoice(tr(), header(s, "1"), 0);
    ASSERT_TRUE(h.ok());
    EXPECT_EQ(total(h.isn), 0);

    // Item 0 stands for no item chosen. The refusal must come before anything is written, which
    // the row count after it confirms.
    EXPECT_EQ(SaveInvoiceLine(tr(), lineOf(h.isn, 0, "10"), 0).refusal, "Nav izvēlēta prece !!!");
    EXPECT_EQ(count("O_PAVOUT_DT"), 0);

    // Starts with no item and a price of 0, so what the saved line bills can only have come from
    // ChooseFeeItem: 100.00 net plus 21.00 VAT.
    InvoiceLine first = lineOf(h.isn, 0, "0");
    ChooseFeeItem(first, f);
    const SaveOutcome l1 = SaveInvoiceLine(tr(), first, 0);
    ASSERT_TRUE(l1.ok());
    // A negative atlaide takes off the price: 50 × 2 = 100, less 10 % is 90.00, with no VAT.
    // Together with the first line the invoice has 190.00 net, 21.00 VAT and 211.00 in all.
    InvoiceLine second = lineOf(h.isn, item, "50", "2", "0");
    second.atlaide = dec("-10", kPercentScale); // 90.00
    const SaveOutcome l2 = SaveInvoiceLine(tr(), second, 0);
    ASSERT_TRUE(l2.ok());
    InvoiceHeader r = ReadInvoice(tr(), h.isn);
    EXPECT_EQ(r.kopsumma, cents("211.00"));
    EXPECT_EQ(r.bezPvn, cents("190.00"));
    EXPECT_EQ(r.pvn, cents("21.00"));

    // With its isn set the line is saved over its own row and not added as a new one. The total
    // must be worked out afresh, 121.00 + 45.00 = 166.00; adding the new amount to the old total
    // would give 256.00.
    second.isn = l2.isn;
    second.daudzums = dec("1", kQuantityScale); // 45.00
    ASSERT_TRUE(SaveInvoiceLine(tr(), second, 0).ok());
    EXPECT_EQ(total(h.isn), cents("166.00"));
    EXPECT_EQ(DeleteInvoiceLines(tr(), h.isn, {l1.isn}), "");
    EXPECT_EQ(total(h.isn), cents("45.00"));

    // a line whose fee item is gone from its row still lists (left join)
    exec("UPDATE O_PAVOUT_DT SET ISPRECE = NULL WHERE ISN=:I", {{"I", l2.isn}});
    EXPECT_EQ(Query::select(tr(), InvoiceLinesSql(LineOrder::Item), {{"H", h.isn}}).size(), 1);
    // Two lines added, one changed, one deleted. The line refused at the start left no entry, and
    // neither did the direct UPDATE just above, which is why L stays at 1.
    EXPECT_EQ(logRows("J", "O_PAVOUT_DT"), 2);
    EXPECT_EQ(logRows("L", "O_PAVOUT_DT"), 1);
    EXPECT_EQ(logRows("D", "O_PAVOUT_DT"), 1);
}

TEST_F(InvoicesTest, AnInvoiceWithPaymentsIsLocked)
{
    const int s = student("010101-11111");
    const int other = student("020202-22222", "Ozols");
    const int item = feeItem("Maksa", 100, 0);
    const int inv = InsertInvoice(tr(), header(s, "7"), 0).isn;
    const int lineIsn = SaveInvoiceLine(tr(), lineOf(inv, item, "100"), 0).isn;
    // The payment starts with nothing allocated and 40 left over. AllocateFifo then puts the whole
    // 40 on the student's one invoice of 100, and being partly paid is enough to lock it.
    const int payment = Query::insertReturningIsn(
        tr(), "INSERT INTO O_APMAKS_HD (ISSTUDENTS, DATUMS, NUMURS, SUMMA, PARPALIKUMS) VALUES (:S, :D, 'P1', 0, 40) RETURNING ISN",
        {{"S", s}, {"D", QDate(2025, 9, 2)}});
    ASSERT_EQ(AllocateFifo(tr(), s, payment, cents("40"), StudentDocs), cents("40"));

    const QString locked = "Rēķinam ir apmaksas: tā rindas mainīt un dzēst nedrīkst !!!\n(Vispirms jāatceļ tā apmaksas)";
    // Three roads lead to the lines and each must meet the lock: changing a line, adding one and
    // deleting one. Deleting the invoice has its own message. The total of 100 afterwards shows
    // that none of the refused calls changed it.
    InvoiceLine change = ReadInvoiceLine(tr(), lineIsn);
    change.cena = dec("1", kPriceScale);
    EXPECT_EQ(SaveInvoiceLine(tr(), change, 0).refusal, locked);
    EXPECT_EQ(SaveInvoiceLine(tr(), lineOf(inv, item, "5"), 0).refusal, locked);
    EXPECT_EQ(DeleteInvoiceLines(tr(), inv, {lineIsn}), locked);
    EXPECT_EQ(DeleteInvoice(tr(), inv), "Pavadzīmi ar apmaksu dzēst nedrīkst !!!");
    EXPECT_EQ(total(inv), cents("100"));

    // the header: its date and number may change, its student and kind may not;
    // what the ledger wrote in between is never written back
    const InvoiceHeader before = ReadInvoice(tr(), inv);
    // UpdateInvoice gets the header as it was read and as it should be. Each attempt starts again
    // from the read one, so only a single field differs and the refusal can be put down to that
    // field.
    InvoiceHeader after = before;
    after.student = other;
    EXPECT_FALSE(UpdateInvoice(tr(), before, after).ok());
    after = before;
    after.kind = AccountingDocs;
    EXPECT_FALSE(UpdateInvoice(tr(), before, after).ok());
    after = before;
    after.numurs = "7A";
    // Raises the paid sum from 40 to 50 behind the back of the two headers, which still hold 40.
    // If the update wrote back the whole header, those 10 would be lost; the test expects the new
    // number and a paid sum of 50.
    exec("UPDATE O_PAVOUT_HD SET APMAKS_SUM = APMAKS_SUM + 10 WHERE ISN=:I", {{"I", inv}}); // another workstation
    ASSERT_TRUE(UpdateInvoice(tr(), before, after).ok());
    const InvoiceHeader now = ReadInvoice(tr(), inv);
    EXPECT_EQ(now.numurs, "7A");
    EXPECT_EQ(now.apmaksSum, cents("50"));
    EXPECT_EQ(now.kopsumma, cents("100"));

    // after its payments are taken back it can be changed and deleted again
    exec("UPDATE O_PAVOUT_HD SET APMAKS_SUM = APMAKS_SUM - 10 WHERE ISN=:I", {{"I", inv}});
    // Takes back the 40 this payment had put on the invoice. The extra 10 came from no allocation,
    // so it had to be subtracted by hand first, or the paid sum would not return to 0.
    ReverseAllocations(tr(), payment);
    // Only the start of the message is compared, its first 11 characters. An invoice free of
    // payments but still holding lines is refused, so the lines go first and the header after
    // them.
    EXPECT_EQ(DeleteInvoice(tr(), inv).left(11), "Dzēst nevar"); // lines first
    EXPECT_EQ(DeleteInvoiceLines(tr(), inv, {lineIsn}), "");
    EXPECT_EQ(DeleteInvoice(tr(), inv), "");
    EXPECT_EQ(count("O_PAVOUT_HD", QStringLiteral("ISN=%1").arg(inv)), 0);
    EXPECT_EQ(logRows("D", "O_PAVOUT_HD"), 1);
}

TEST_F(InvoicesTest, CopyKeepsKindAndLinesNotPayments)
{
    const int s = student("010101-11111");
    const int item = feeItem("Maksa", 121, 21);
    // The blanks around 58 are there on purpose: the copy's number must come out as 58-KOPIJA,
    // without them.
    InvoiceHeader h = header(s, "  58 ", "Z");
    h.kind = AccountingDocs;
    h.komentars = "Komentārs";
    const int inv = InsertInvoice(tr(), h, 0).isn;
    // The lines come to 100 × 2 × 1.21 = 242.00 and 10.00, so both the invoice and its copy should
    // total 252.00.
    SaveInvoiceLine(tr(), lineOf(inv, item, "100", "2", "21"), 0);
    SaveInvoiceLine(tr(), lineOf(inv, item, "10", "1", "0"), 0);
    exec("UPDATE O_PAVOUT_HD SET APMAKS_SUM = 5, APMAKS_NR = 'X' WHERE ISN=:I", {{"I", inv}});

    const int copy = CopyInvoice(tr(), inv, 3).isn;
    const InvoiceHeader c = ReadInvoice(tr(), copy);
    EXPECT_EQ(c.numurs, "58-KOPIJA");
    EXPECT_EQ(c.serija, "Z");
    EXPECT_EQ(c.kind, AccountingDocs);
    EXPECT_EQ(c.komentars, "Komentārs");
    EXPECT_EQ(c.student, s);
    EXPECT_EQ(c.datums, h.datums);
    EXPECT_EQ(c.apmaksSum, 0);
    // stored as 0, as on an invoice typed in, so the list shows 0.00 and not a blank
    EXPECT_FALSE(scalar("SELECT APMAKS_SUM FROM O_PAVOUT_HD WHERE ISN=:I", {{"I", copy}}).isNull());
    EXPECT_TRUE(c.apmaksNr.isEmpty());
    EXPECT_EQ(c.kopsumma, cents("252.00"));
    EXPECT_EQ(count("O_PAVOUT_DT", QStringLiteral("ISPAVOUTHD=%1").arg(copy)), 2);
    // a second copy gets a number of its own; long numbers stay within 20 characters
    EXPECT_EQ(ReadInvoice(tr(), CopyInvoice(tr(), inv, 0).isn).numurs, "58-KOPIJA2");
    // 15 characters plus the 7 of -KOPIJA make 22, so the first copy loses the last two letters of
    // the suffix. For the second copy the number itself is cut instead, to 12 characters, because
    // -KOPIJA2 must keep its digit to differ from the first.
    const int longOne = InsertInvoice(tr(), header(s, "ABCDEFGHIJKLMNO"), 0).isn;
    EXPECT_EQ(ReadInvoice(tr(), CopyInvoice(tr(), longOne, 0).isn).numurs, "ABCDEFGHIJKLMNO-KOPI");
    EXPECT_EQ(ReadInvoice(tr(), CopyInvoice(tr(), longOne, 0).isn).numurs, "ABCDEFGHIJKL-KOPIJA2");
}

// A copy and a deletion of lines keep the invoice billing something too: a
// copy of an invoice of nothing (one written before the rule) and a deletion
// that leaves only the lines that take off are refused whole, leaving
// nothing behind; deleting every line is a deletion like any other.
TEST_F(InvoicesTest, ACopyOrADeletionNeverLeavesAnInvoiceOfNothing)
{
    const int s = student("010101-11111");
    const int item = feeItem("Maksa", 100, 0);
    const QChar point = kv::core::WorkstationDecimalPoint();
    // Builds the expected refusal around an amount. The amount is given with a point and shown
    // with the workstation's own separator, so the test does not depend on the regional settings.
    auto sum = [&](const char* total) {
        return QStringLiteral("Rēķina summa būtu ") + QString::fromLatin1(total).replace(u'.', point)
            + QStringLiteral(", bet tai jābūt lielākai par 0 !!!");
    };
    const int old = InsertInvoice(tr(), header(s, "OLD"), 0).isn;
    // Written by the fixture's helper, which neither applies the rule nor logs: 10 less 150 % is
    // -5.00. SaveInvoiceLine is not used, as the test needs an invoice that already breaks the
    // rule.
    line(old, "10", "1", "0", "-150");
    ASSERT_EQ(total(old), cents("-5"));
    const SaveOutcome copy = CopyInvoice(tr(), old, 0);
    EXPECT_EQ(copy.refusal, sum("-5.00"));
    // A refused copy gives no key, and the counts below show one header and one line, those of the
    // source. Nothing the copy may have written before the total was known can stay, in the log
    // either.
    EXPECT_EQ(copy.isn, 0);
    EXPECT_EQ(count("O_PAVOUT_HD"), 1);
    EXPECT_EQ(count("O_PAVOUT_DT"), 1);
    EXPECT_EQ(logRows("J", "O_PAVOUT_HD"), 1); // the invoice's own
    EXPECT_EQ(logRows("J", "O_PAVOUT_DT"), 0);

    const int inv = InsertInvoice(tr(), header(s, "7"), 0).isn;
    const int fee = SaveInvoiceLine(tr(), lineOf(inv, item, "100"), 0).isn;
    // A line of -30 is accepted because the invoice still bills 70. The rule looks at the total of
    // the invoice, not at the sign of a line.
    const int off = SaveInvoiceLine(tr(), lineOf(inv, item, "-30"), 0).isn;
    ASSERT_EQ(total(inv), cents("70"));
    // Without the fee line only -30 would be left, so the deletion is refused and both lines stay.
    EXPECT_EQ(DeleteInvoiceLines(tr(), inv, {fee}), sum("-30.00"));
    EXPECT_EQ(count("O_PAVOUT_DT", QStringLiteral("ISPAVOUTHD=%1").arg(inv)), 2);
    EXPECT_EQ(total(inv), cents("70"));
    EXPECT_EQ(logRows("D", "O_PAVOUT_DT"), 0);
    // In the other order both deletions go through: first the line that takes off, leaving 100,
    // then the last line. An invoice without lines is allowed, though its total is 0. The log
    // holds these two deletions and none for the refused one.
    EXPECT_EQ(DeleteInvoiceLines(tr(), inv, {off}), "");
    EXPECT_EQ(total(inv), cents("100"));
    EXPECT_EQ(DeleteInvoiceLines(tr(), inv, {fee}), "");
    EXPECT_EQ(count("O_PAVOUT_DT", QStringLiteral("ISPAVOUTHD=%1").arg(inv)), 0);
    EXPECT_EQ(logRows("D", "O_PAVOUT_DT"), 2);
}

TEST_F(InvoicesTest, ListFilterAndOverdue)
{
    const int s = student("010101-11111");
    const int item = feeItem("Maksa", 10, 0);
    const int a = InsertInvoice(tr(), header(s, "1"), 0).isn;
    SaveInvoiceLine(tr(), lineOf(a, item, "10"), 0);
    InvoiceHeader acc = header(s, "2");
    acc.kind = AccountingDocs;
    const int b = InsertInvoice(tr(), acc, 0).isn;
    SaveInvoiceLine(tr(), lineOf(b, item, "10"), 0);
    const int c = InsertInvoice(tr(), header(s, "3"), 0).isn; // no lines: 0.00, paid
    // Gives the first column of the listed rows, the key of the invoice, in key order, so a result
    // can be compared with the keys kept above. The map p carries the values that the built SQL
    // refers to by name.
    auto keys = [&](const InvoiceFilter& f) {
        QVariantMap p;
        QList<int> out;
        for (const auto& row : Query::select(tr(), InvoiceListSql(f, InvoiceOrder::Key, p), p).rows)
            out << row[0].toInt();
        return out;
    };
    InvoiceFilter f;
    // The default filter leaves out b, which is of the accounting kind, and takes both paid and
    // unpaid invoices.
    EXPECT_EQ(keys(f), (QList<int>{a, c}));
    f.paid = PaidFilter::Unpaid;
    EXPECT_EQ(keys(f), (QList<int>{a}));
    // An invoice without lines owes nothing, 0.00 of 0.00, and so it is listed as paid.
    f.paid = PaidFilter::Paid;
    EXPECT_EQ(keys(f), (QList<int>{c}));
    f.paid = PaidFilter::All;
    f.kind = AccountingDocs;
    EXPECT_EQ(keys(f), (QList<int>{b}));
    f.kind = StudentDocs;
    f.number = "3";
    EXPECT_EQ(keys(f), (QList<int>{c}));
    f.number.clear();
    // The invoices are dated 1 September, so an upper limit of 31 August leaves none. The number
    // was cleared first, so that the date alone decides.
    f.to = QDate(2025, 8, 31);
    EXPECT_TRUE(keys(f).isEmpty());
    // orders come only from the fixed list
    EXPECT_EQ(InvoiceOrderFromKey("DATUMS; DROP TABLE N_STUDENTS"), InvoiceOrder::Default);
    EXPECT_EQ(InvoiceOrderForColumn("SERIJA"), InvoiceOrder::DateDesc);

    // An invoice is overdue only from the day after its due date, and only while something is
    // unpaid. Without a due date, a missing 1 of 100 is enough; a fully paid one is not overdue
    // even past its date.
    const QDate today(2025, 9, 10);
    EXPECT_TRUE(InvoiceOverdue(100, 0, today.addDays(-1), today));
    EXPECT_FALSE(InvoiceOverdue(100, 0, today, today));
    EXPECT_TRUE(InvoiceOverdue(100, 99, QDate(), today));
    EXPECT_FALSE(InvoiceOverdue(100, 100, today.addDays(-1), today));
}

TEST_F(InvoicesTest, ImportStoresGoodLinesAndReportsTheRest)
{
    const int s = student("010101-11111");
    feeItem("Mācību maksa", 100, 0);
    commitWork();
    const QString path = tempPath("rekini.csv");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file has nine lines, the fifth of them empty; it still counts, so the line with 31
    // February is reported as the sixth. Lines one and nine are good and use a decimal comma and a
    // decimal point. The second line has another series but the same student, date and number as
    // the first, which makes it a repeat to be skipped and not a refusal.
    file.write(QStringLiteral(
                   "010101-11111;01.09.2025;A;100;06.09.2025;Septembris;0;Mācību maksa;12,50;2;21;-10;rinda\n"
                   "010101-11111;01.09.2025;B;100;06.09.2025;;0;Mācību maksa;1;1;0;0;\n"     // same student, date, number
                   "010101-11111;01.09.2025;A;101;06.09.2025;;0;Nezināma prece;1;1;0;0;\n"   // unknown fee item
                   "999999-99999;01.09.2025;A;102;06.09.2025;;0;Mācību maksa;1;1;0;0;\n"     // unknown student
                   "\n"
                   "010101-11111;31.02.2025;A;103;06.09.2025;;0;Mācību maksa;1;1;0;0;\n"     // bad date
                   "010101-11111;01.09.2025;A;104;;;0;Mācību maksa;1;1;0;0;\n"               // no due date
                   "010101-11111;01.09.2025;A;105;06.09.2025;;0;Mācību maksa;divi;1;0;0;\n"  // price of letters
                   "010101-11111;02.09.2025;;106;07.09.2025;;1;Mācību maksa;20.5;1;0;0;\n")
                   .toUtf8());
    file.close();
    kv::ui::NullProgress progress;
    kv::ui::ImportReport r;
    {
        // One transaction takes the whole file and is committed even though some lines are
        // refused. A refused line therefore has to undo its own writes without losing the lines
        // imported before it.
        kv::db::UnitOfWork unit(sessionDb());
        r = ImportInvoiceFile(unit.transaction(), path, progress, 0);
        unit.commit();
    }
    EXPECT_EQ(r.imported, 2);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(r.emptyLines, 1);
    ASSERT_EQ(r.refused.size(), 5);
    QList<int> refusedLines;
    for (const auto& n : r.refused)
        refusedLines << n.line;
    EXPECT_EQ(refusedLines, (QList<int>{3, 4, 6, 7, 8}));
    EXPECT_TRUE(r.refused[0].text.contains("Nav preces \"Nezināma prece\""));
    EXPECT_TRUE(r.refused[1].text.contains("999999-99999"));
    // the line passed over is named, as the payment import names its own
    ASSERT_EQ(r.notes.size(), 1);
    EXPECT_EQ(r.notes[0].line, 2);
    // A note quotes the first 30 characters of the line, which here end just after the number 100.
    EXPECT_EQ(r.notes[0].text, QStringLiteral("\"010101-11111;01.09.2025;B;100;\": Rēķins 100 no 01.09.2025 šim studentam jau ir ievadīts"));
    EXPECT_TRUE(kv::ui::ImportReportText(r, InvoiceImportWording()).contains(QStringLiteral("2. rinda: ") + r.notes[0].text));
    // nothing of a refused line was written: every header has its line
    EXPECT_EQ(committedValue("SELECT COUNT(*) FROM O_PAVOUT_HD").toInt(), 2);
    // Looks for headers without lines. One would be left if a header were stored and its line then
    // refused, as with an unknown fee item.
    EXPECT_EQ(committedValue("SELECT COUNT(*) FROM O_PAVOUT_HD H WHERE NOT EXISTS "
                             "(SELECT 1 FROM O_PAVOUT_DT D WHERE D.ISPAVOUTHD=H.ISN)").toInt(), 0);
    const InvoiceHeader first = ReadInvoice(tr(), r.keys[0]);
    EXPECT_EQ(first.student, s);
    EXPECT_EQ(first.serija, "A");
    EXPECT_EQ(first.komentars, "Septembris");
    // 12.50 × 2 = 25.00, less 10 % is 22.50, plus 21 % is 27.225, rounded up to 27.23.
    EXPECT_EQ(first.kopsumma, cents("27.23")); // 12.50 × 2 × 0.9 × 1.21
    EXPECT_EQ(ReadInvoice(tr(), r.keys[1]).apmaksveids, 1);
    EXPECT_EQ(logRows("J", "O_PAVOUT_HD"), 2);
    // the same file again imports nothing
    {
        kv::db::UnitOfWork unit(sessionDb());
        r = ImportInvoiceFile(unit.transaction(), path, progress, 0);
        unit.commit();
    }
    EXPECT_EQ(r.imported, 0);
    // The two lines imported before are now repeats as well, so they join the second line among
    // those skipped: 1, 2 and 9.
    EXPECT_EQ(r.skipped, 3);
    QList<int> skippedLines;
    for (const auto& note : r.notes)
        skippedLines << note.line;
    EXPECT_EQ(skippedLines, (QList<int>{1, 2, 9}));
}

// The students sharing a personal code are chosen before the file's one
// transaction begins, once per code (codes stored with trailing blanks are
// the code the file names), and the lines go to the one chosen.
TEST_F(InvoicesTest, ImportAsksOnceForEachSharedCodeBeforeItsTransaction)
{
    // This student shares the code with nobody, so no question may be asked about it. The two that
    // follow have the same code stored with one and with two trailing blanks, which must count as
    // one code.
    const int alone = student("151515-15151");
    student("1616161616 ", "Liepa");
    const int twin = student("1616161616  ", "Liepa");
    feeItem("Mācību maksa", 100, 0);
    commitWork();
    // Stands in for the dialog: it gives a fixed answer, keeps the codes it was asked about, and
    // notes whether a write was open on the session at the time. Once set, held stays true, so a
    // single question asked too late is enough to fail the test.
    struct Chooser : kv::core::PersonalCodeChooser {
        int answer = 0;
        QStringList asked;
        bool held = false;
        int choose(const QString& code) override
        {
            asked << code;
            held = held || kv::db::WriteOpen(kv::core::sessionConnection());
            return answer;
        }
    } chooser;
    // The answer is the student added second, so an import that simply took the first match would
    // be noticed.
    chooser.answer = twin;
    kv::core::Registry::instance().provide<kv::core::PersonalCodeChooser>(&chooser);
    const QStringList lines = {"151515-15151;01.09.2025;A;200;06.09.2025;;0;Mācību maksa;10;1;0;0;",
                               "1616161616;01.09.2025;A;201;06.09.2025;;0;Mācību maksa;10;1;0;0;",
                               "1616161616;02.09.2025;A;202;07.09.2025;;0;Mācību maksa;10;1;0;0;"};
    kv::ui::StudentChoices choices;
    // Must run before the unit of work begins: a question waits for a person, and an open write
    // would be held all that time. The answers are kept in choices and handed to the import below.
    choices.askAbout(InvoiceImportCodes(lines));
    // Takes the chooser out of the registry again, as the registry was given the address of a
    // local object. The import that follows must manage with the stored choices alone.
    kv::core::Registry::instance().provide<kv::core::PersonalCodeChooser>(nullptr);
    EXPECT_EQ(chooser.asked, QStringList{"1616161616"});
    EXPECT_FALSE(chooser.held);
    kv::ui::NullProgress progress;
    kv::ui::ImportReport r;
    {
        kv::db::UnitOfWork unit(sessionDb());
        r = ImportInvoiceLines(unit.transaction(), lines, progress, 0, choices);
        unit.commit();
    }
    ASSERT_EQ(r.keys.size(), 3) << kv::ui::ImportReportText(r, InvoiceImportWording()).toStdString();
    EXPECT_EQ(ReadInvoice(tr(), r.keys[0]).student, alone);
    EXPECT_EQ(ReadInvoice(tr(), r.keys[1]).student, twin);
    EXPECT_EQ(ReadInvoice(tr(), r.keys[2]).student, twin);
}

// An invoice bills something: a line whose invoice would come to 0.00 or
// less is refused, named with the field that makes it so, and leaves
// nothing; what the database refuses is told in its own Latvian words.
TEST_F(InvoicesTest, ImportRefusesInvoicesOfNothingAndTellsTheDatabasesRefusalsInWords)
{
    student("030303-33333");
    feeItem("Maksa", 100, 0);
    commitWork();
    // The reasons below are written with a point. The pattern puts this separator in only where a
    // digit, a point and two digits meet, so 0.00 is changed while the point in "9. lauks" stays.
    const QString pt = kv::core::WorkstationDecimalPoint();
    // The total is judged after rounding to cents: 0.001 becomes 0.00 and is refused, 0.005
    // becomes 0.01 and is imported. A negative price alone is refused, but with a negative
    // quantity, -10 × -1, the invoice comes to 10.00 and passes. The row of huge values cannot be
    // calculated at all and has a reason of its own.
    const struct {
        const char* tail; // fields 9 to 12: price; quantity; VAT; discount
        const char* reason; // empty: imported, with `total`
        const char* total;
    } cases[] = {
        {"0;1;21;0", "9. lauks (cena bez PVN): cena ir 0; rēķina summa būtu 0.00, bet tai jābūt lielākai par 0", ""},
        {"10;0;21;0", "10. lauks (daudzums): daudzums ir 0; rēķina summa būtu 0.00, bet tai jābūt lielākai par 0", ""},
        {"10;1;0;-100", "12. lauks (piecenojums/atlaide): atlaide -100 % atņem visu cenu; rēķina summa būtu 0.00, bet tai "
                        "jābūt lielākai par 0", ""},
        {"10;1;0;-150", "12. lauks (piecenojums/atlaide): atlaide -150 % atņem visu cenu; rēķina summa būtu -5.00, bet tai "
                        "jābūt lielākai par 0", ""},
        {"-10;1;21;0", "9. lauks (cena bez PVN): cena ir negatīva (-10); rēķina summa būtu -12.10, bet tai jābūt lielākai "
                       "par 0", ""},
        {"10;-2;0;0", "10. lauks (daudzums): daudzums ir negatīvs (-2); rēķina summa būtu -20.00, bet tai jābūt lielākai "
                      "par 0", ""},
        {"0,001;1;0;0", "9. lauks (cena bez PVN): cena 0.001 ir par mazu; rēķina summa būtu 0.00, bet tai jābūt lielākai "
                        "par 0", ""},
        {"9999999;999999;999;999", "Rēķina rindas cena, daudzums vai procenti ir pārāk lieli, lai summu aprēķinātu", ""},
        {"0,005;1;0;0", "", "0.01"},
        {"10;1;0;-99", "", "0.10"},
        {"-10;-1;0;0", "", "10.00"},
    };
    QStringList lines;
    int n = 0;
    // Numbers the invoices from 1 in the order of the cases, so the invoice number, the line
    // number in the report and the place in the table agree.
    for (const auto& c : cases)
        lines << QStringLiteral("030303-33333;01.09.2025;Z;%1;06.09.2025;;0;Maksa;%2;").arg(++n).arg(QString::fromUtf8(c.tail));
    kv::ui::NullProgress progress;
    kv::ui::ImportReport r;
    {
        kv::db::UnitOfWork unit(sessionDb());
        r = ImportInvoiceLines(unit.transaction(), lines, progress, 0);
        unit.commit();
    }
    // Two cursors, one into the refusals and one into the imported keys. Both lists follow the
    // order of the lines, so each case takes the next entry of the list it belongs to; the size
    // checks before each step keep a missing entry from being read past the end.
    int refused = 0, imported = 0;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].tail);
        const QString number = QString::number(i + 1);
        // amounts with the workstation's decimal separator
        const QString reason = QString::fromUtf8(cases[i].reason)
                                   .replace(QRegularExpression(QStringLiteral("(\\d)\\.(\\d\\d)")), QStringLiteral("\\1") + pt + QStringLiteral("\\2"));
        if (reason.isEmpty()) {
            ASSERT_LT(imported, r.keys.size());
            EXPECT_EQ(ReadInvoice(tr(), r.keys[imported++]).kopsumma, cents(cases[i].total));
            continue;
        }
        ASSERT_LT(refused, r.refused.size());
        const kv::ui::ImportNote& note = r.refused[refused++];
        EXPECT_EQ(note.line, i + 1);
        EXPECT_EQ(note.text, u'"' + lines[i].left(30) + QStringLiteral("\": ") + reason);
        EXPECT_EQ(count("O_PAVOUT_HD", QStringLiteral("NUMURS='%1'").arg(number)), 0);
    }
    // Catches what the loop cannot: a refusal or an import reported beyond those the cases account
    // for.
    EXPECT_EQ(refused, r.refused.size());
    EXPECT_EQ(imported, r.imported);
    // nothing of a refused line is left: every header has its line
    EXPECT_EQ(committedValue("SELECT COUNT(*) FROM O_PAVOUT_HD").toInt(), imported);
    EXPECT_EQ(committedValue("SELECT COUNT(*) FROM O_PAVOUT_DT").toInt(), imported);
}

// What the import shows at its end names every refused line with its whole
// reason, the longest ones too (once the box cut them at "bet tai jābūt …").
TEST_F(InvoicesTest, TheImportsResultShowsEveryRefusedLinesReasonWhole)
{
    student("030303-33333");
    feeItem("Maksa", 100, 0);
    commitWork();
    QStringList lines;
    // Three refusals with long reasons and one good line: 10 less 99.99 % is 0.001, which rounds
    // to 0.00; 10 less 150 % is -5.00; -10 with 21 % is -12.10; and 10 less 99 % is 0.10, which is
    // imported.
    for (const char* tail : {"10;1;0;-99,99", "10;1;0;-150", "-10;1;21;0", "10;1;0;-99"})
        lines << QStringLiteral("030303-33333;01.09.2025;Z;%1;06.09.2025;;0;Maksa;%2;").arg(lines.size() + 1).arg(QLatin1String(tail));
    kv::ui::NullProgress progress;
    kv::ui::ImportReport r;
    {
        kv::db::UnitOfWork unit(sessionDb());
        r = ImportInvoiceLines(unit.transaction(), lines, progress, 0);
        unit.commit();
    }
    ASSERT_EQ(r.refused.size(), 3);
    ASSERT_EQ(r.imported, 1);
    const kv::ui::ImportResultMessage m = kv::ui::ImportResult(r, InvoiceImportWording());
    // the box holds each line whole as one line of its text (the box wraps
    // it between words); nothing waits behind its details
    EXPECT_TRUE(m.detail.isEmpty()) << m.detail.toStdString();
    // The list is searched for whole elements, so a reason that was cut short or broken over two
    // lines of the text would not be found.
    const QStringList shown = m.text.split(u'\n');
    for (const kv::ui::ImportNote& note : r.refused) {
        EXPECT_TRUE(note.text.endsWith(QStringLiteral(", bet tai jābūt lielākai par 0"))) << note.text.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("%1. rinda: ").arg(note.line) + note.text)) << m.text.toStdString();
    }
}

// Every number of an invoice line goes through the one amount reader: what
// is no number (empty text included) is refused with its field, never read as
// 0 or as a value that breaks the totals; a number too long for its column
// is refused, not cut.
TEST_F(InvoicesTest, ImportReadsEveryNumberExactlyOrRefusesIt)
{
    student("020202-22222");
    feeItem("Maksa", 100, 0);
    commitWork();
    // An ordinary conversion to a floating-point number accepts nan, inf and 1e308, so these texts
    // show that the reader has stricter rules. Empty text has its own wording, a negative VAT rate
    // is refused, and so is a price with more digits than its field holds.
    const struct {
        const char* tail; // fields 9 to 12: price; quantity; VAT; discount
        const char* reason;
    } cases[] = {
        {"nan;1;21;0", "9. lauks (cena bez PVN): \"nan\" nav skaitlis"},
        {"inf;1;21;0", "9. lauks (cena bez PVN): \"inf\" nav skaitlis"},
        {"1e308;1;21;0", "9. lauks (cena bez PVN): \"1e308\" nav skaitlis"},
        {";1;21;0", "9. lauks (cena bez PVN): nav norādīts skaitlis"},
        {"3,50;;21;0", "10. lauks (daudzums): nav norādīts skaitlis"},
        {"3,50;1;-21;0", "11. lauks (PVN likme): \"-21\""},
        {"20000000000;1;21;0", "9. lauks (cena bez PVN): \"20000000000\" ir pārāk daudz ciparu"},
    };
    QStringList lines;
    int n = 0;
    for (const auto& c : cases)
        lines << QStringLiteral("020202-22222;01.09.2025;N;%1;06.09.2025;;0;Maksa;%2;").arg(++n).arg(QString::fromUtf8(c.tail));
    // This invoice number has 21 characters, one more than the 20 allowed. It follows the table's
    // cases, so its refusal is the last one and the expected count is the table's size plus one.
    lines << QStringLiteral("020202-22222;01.09.2025;N;123456789012345678901;06.09.2025;;0;Maksa;1;1;0;0;");
    lines << QStringLiteral("020202-22222;01.09.2025;N;OK;06.09.2025;;0;Maksa;3,50;1;21;0;");
    kv::ui::NullProgress progress;
    kv::ui::ImportReport r;
    {
        kv::db::UnitOfWork unit(sessionDb());
        r = ImportInvoiceLines(unit.transaction(), lines, progress, 0);
        unit.commit();
    }
    ASSERT_EQ(r.refused.size(), int(std::size(cases)) + 1);
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_TRUE(r.refused[i].text.contains(QString::fromUtf8(cases[i].reason))) << r.refused[i].text.toStdString();
    EXPECT_TRUE(r.refused.last().text.contains("ir 21 zīmes garš")) << r.refused.last().text.toStdString();
    ASSERT_EQ(r.imported, 1);
    EXPECT_EQ(ReadInvoice(tr(), r.keys[0]).kopsumma, cents("4.24")); // 3.50 + 21 % = 4.235, half away from zero
    EXPECT_EQ(committedValue("SELECT COUNT(*) FROM O_PAVOUT_HD").toInt(), 1);
}

// Two workstations, on the Firebird server and on one embedded file.
class InvoiceImportWorkstations : public InvoicesTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        // The parameter is stored before the base SetUp runs, so that it is already there when the
        // fixture prepares its database.
        onServer = GetParam();
        InvoicesTest::SetUp();
    }
};

// Another workstation is storing an invoice of the same series and number
// while the file is imported: the line is refused in words, never with the
// server's text, and stores nothing; the lines around it are imported.
TEST_P(InvoiceImportWorkstations, ALineMeetingAnotherWorkstationsInvoiceIsRefusedInWords)
{
    const int s = student("040404-44444");
    feeItem("Maksa", 100, 0);
    commitWork();
    kv::db::Connection other;
    other.open(databasePath(), connectionOptions());
    // This unit stays open with its invoice uncommitted while the import runs. The import cannot
    // find that row with a query, so the clash shows only when its own insert meets the unique
    // series and number.
    kv::db::UnitOfWork theirs(other);
    // Dated 1 August, not 1 September, so the imported line is no repeat of the same student, date
    // and number. Only the series and number collide.
    Query::execute(theirs.transaction(), "INSERT INTO O_PAVOUT_HD (ISSTUDENTS, DATUMS, SERIJA, NUMURS) VALUES (:S, :D, 'W', '2')",
                   {{"S", s}, {"D", QDate(2025, 8, 1)}});
    // The clash is put in the middle, so the test shows both that the line before it survives and
    // that the transaction can still be used for the line after it.
    const QStringList lines{"040404-44444;01.09.2025;W;1;06.09.2025;;0;Maksa;10;1;0;0;",
                            "040404-44444;01.09.2025;W;2;06.09.2025;;0;Maksa;10;1;0;0;",
                            "040404-44444;01.09.2025;W;3;06.09.2025;;0;Maksa;10;1;0;0;"};
    kv::ui::NullProgress progress;
    kv::ui::ImportReport r;
    {
        kv::db::UnitOfWork unit(sessionDb());
        r = ImportInvoiceLines(unit.transaction(), lines, progress, 0);
        unit.commit();
    }
    // Rolled back only after the import is finished, so the counts below see just the two imported
    // invoices.
    theirs.rollback();
    EXPECT_EQ(r.imported, 2);
    ASSERT_EQ(r.refused.size(), 1);
    EXPECT_EQ(r.refused[0].line, 2);
    EXPECT_EQ(r.refused[0].text, QStringLiteral("\"040404-44444;01.09.2025;W;2;06\": ") + DuplicateNumberMessage("W", "2"))
        << r.refused[0].text.toStdString();
    EXPECT_EQ(committedValue("SELECT COUNT(*) FROM O_PAVOUT_HD").toInt(), 2);
    EXPECT_EQ(committedValue("SELECT COUNT(*) FROM O_PAVOUT_DT").toInt(), 2);
}

// Runs the test once with false, on the embedded file, and once with true, on the server; the
// lambda turns the value into the name shown in the results.
INSTANTIATE_TEST_SUITE_P(Workstations, InvoiceImportWorkstations, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "OnServer" : "Embedded"; });

} // namespace
