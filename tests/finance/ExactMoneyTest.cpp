#include "FinanceFixture.h"

#include "core/MyProcStrings.h"
#include "core/Schema.h"
#include "finance/InvoiceEditors.h"
#include "finance/InvoiceList.h"
#include "finance/Invoices.h"
#include "finance/TPrRekinsForm.h"
#include "platform/db/Migrations.h"
#include "platform/report/Format.h"

#include <QLineEdit>
#include <QTest>
#include <QRandomGenerator>
#include <cmath>
#include <limits>

using namespace kv::finance;
using kv::db::Query;

namespace {

using Wide = __int128;

// The exact amount of a line in units of 10^-22, computed here on its own
// (128-bit integers) from the four columns' units: price (6 decimals) ×
// quantity (4) × (10^6 + discount units (4)) × (10^6 + VAT units (4)).
Wide exactLine(qint64 price6, qint64 quantity4, qint64 discount4, qint64 vat4, bool withVat)
{
    return Wide(price6) * quantity4 * (1000000 + discount4) * (withVat ? 1000000 + vat4 : 1000000);
}

// units of 10^-22 rounded to cents, half away from zero
qint64 toCents(Wide v)
{
    const Wide unit = Wide(10000000000LL) * 10000000000LL; // 10^20
    Wide q = v / unit;
    const Wide r = v % unit;
    if ((r < 0 ? -r : r) * 2 >= unit)
        q += v < 0 ? -1 : 1;
    return qint64(q);
}

class ExactMoney : public kv::test::FinanceTest {
protected:
    static int feeItem(const QString& name, const QString& gross, const QString& vat)
    {
        return Query::insertReturningIsn(tr(),
                                         "INSERT INTO N_PRECE (GNOS, PARDCENA1, NODOKLIS) VALUES (:G, :P, :V) RETURNING ISN",
                                         {{"G", name}, {"P", Exact(dec(gross, kPriceScale))}, {"V", vat.toInt()}});
    }
    static int header(int student)
    {
        return Query::insertReturningIsn(tr(),
                                         "INSERT INTO O_PAVOUT_HD (ISSTUDENTS, DATUMS, NUMURS) VALUES (:S, :D, :N) RETURNING ISN",
                                         {{"S", student}, {"D", QDate(2025, 9, 1)}, {"N", QStringLiteral("E-%1").arg(++s_invoiceNumber)}});
    }
    static Cents column(int invoice, const char* name)
    {
        return centsOf(QStringLiteral("SELECT %1 FROM O_PAVOUT_HD WHERE ISN=:I").arg(QLatin1String(name)), {{"I", invoice}});
    }
};

} // namespace

// The totals round as RoundDigits rounds: half a cent goes away from zero,
// where the floating sums used to round it down.
TEST_F(ExactMoney, TotalsRoundHalfAwayFromZero)
{
    const int s = student("010101-10101");
    const struct {
        const char* price;
        const char* quantity;
        const char* vat;
        const char* discount;
        const char* total; // written by hand
        const char* net;
        const char* vatSum;
    } cases[] = {
        {"3.50", "1", "21", "0", "4.24", "3.50", "0.74"},        // 4.235
        {"2.50", "3", "21", "0", "9.08", "7.50", "1.58"},        // 9.075
        {"0.70", "3", "5", "0", "2.21", "2.10", "0.11"},         // 2.205
        {"-3.50", "1", "21", "0", "-4.24", "-3.50", "-0.74"},    // a credit line: away from zero too
        {"100", "2", "21", "-10", "217.80", "180.00", "37.80"},  // surcharge or discount before VAT
        {"102.024793", "1", "21", "0", "123.45", "102.02", "21.43"}, // a net price worked back from 123.45
        {"0.001", "5", "0", "0", "0.01", "0.01", "0.00"},        // 0.005
        {"0.0049", "1", "0", "0", "0.00", "0.00", "0.00"},
        {"9999999.999999", "999.9999", "21", "50", "18149998185.00", "14999998500.00", "3149999685.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.price);
        const int h = header(s);
        line(h, c.price, c.quantity, c.vat, c.discount);
        EXPECT_EQ(column(h, "KOPSUMMA"), cents(c.total));
        EXPECT_EQ(column(h, "BEZPVNSUMMA"), cents(c.net));
        EXPECT_EQ(column(h, "PVNSUMMA"), cents(c.vatSum));
    }
    // two lines of 4.235 are 8.47 exactly, not 4.24 + 4.24: the invoice rounds once
    const int two = header(s);
    line(two, "3.50", "1", "21");
    line(two, "3.50", "1", "21");
    EXPECT_EQ(column(two, "KOPSUMMA"), 847);
    // each line's own amount, for the list and the printout, rounds the same way
    const kv::db::RowSet lines = Query::select(tr(), InvoiceLinesSql(LineOrder::Key), {{"H", two}});
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(kv::core::UnitsOf(lines.value(0, "ARPVN").toDouble(), 2), 424);
    const kv::db::RowSet printed = InvoicePrintRows(tr(), two);
    ASSERT_EQ(printed.size(), 2);
    EXPECT_EQ(kv::core::UnitsOf(printed.value(0, "CENA_PVN").toDouble(), 3), 4235);
    EXPECT_EQ(kv::core::UnitsOf(printed.value(0, "SUMMA_PVN").toDouble(), 3), 4235);
}

// The database's exact arithmetic against an independent one, on many
// random invoices of one to four lines, small and large amounts alike.
TEST_F(ExactMoney, TotalsAgreeWithAnExactReferenceOnRandomInvoices)
{
    const int s = student("020202-20202");
    QRandomGenerator rng(20250901);
    auto pick = [&](qint64 limit) { return qint64(rng.bounded(quint64(limit))); };
    for (int n = 0; n < 120; ++n) {
        const int h = header(s);
        Wide net = 0, gross = 0;
        const int lines = 1 + int(pick(4));
        for (int i = 0; i < lines; ++i) {
            // mostly tuition-sized figures, now and then the largest the fields take
            const bool large = pick(10) == 0;
            const qint64 price6 = (pick(2) ? -1 : 1) * pick(large ? 9999999999999LL : 99999999999LL);
            const qint64 quantity4 = pick(large ? 9999999999LL : 1000000LL);
            const qint64 discount4 = pick(2000000) - 1000000; // -100 % … +100 %
            const qint64 vat4 = pick(4) == 0 ? 0 : pick(300000);
            exec("INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, CENA, DAUDZUMS, ATLAIDE, NODOKLIS) VALUES (:H, :C, :Q, :A, :V)",
                 {{"H", h},
                  {"C", Exact({price6, 6})},
                  {"Q", Exact({quantity4, 4})},
                  {"A", Exact({discount4, 4})},
                  {"V", Exact({vat4, 4})}});
            net += exactLine(price6, quantity4, discount4, vat4, false);
            gross += exactLine(price6, quantity4, discount4, vat4, true);
        }
        ASSERT_EQ(column(h, "KOPSUMMA"), toCents(gross)) << "invoice " << n;
        ASSERT_EQ(column(h, "BEZPVNSUMMA"), toCents(net)) << "invoice " << n;
        ASSERT_EQ(column(h, "PVNSUMMA"), toCents(gross) - toCents(net)) << "invoice " << n;
    }
}

// The automatic invoices know each invoice's total before its lines are
// written: the total of lines of quantity 1 without discount, summed here,
// is the one the database gives once they are written, at half a cent, past
// 64 bits of the exact sum and with credit lines alike.
TEST_F(ExactMoney, TheTotalOfWholeLinesIsKnownBeforeTheyAreWritten)
{
    const int s = student("030303-30303");
    struct Line {
        qint64 price6;
        qint64 vat4;
    };
    QList<QList<Line>> invoices = {
        {{NetPrice(dec("0.005", kPriceScale), dec("21", kPercentScale)).units, 210000}}, // 0.00499972
        {{3500000, 210000}},                                                             // 4.235
        {{3000, 0}, {3000, 0}},                                                          // 0.006, not 0.00 + 0.00
        {{4000, 0}},
        {{-10004000, 0}, {10000000, 0}},                                                 // -0.004
        {{10000, 0}, {-5000, 0}},                                                        // 0.005 from a whole cent down
        {{-10000, 0}, {5000, 0}},                                                        // -0.005 from a whole cent up
        {{-6000, 0}},
        {{-3500000, 210000}},                                                            // -4.235
        {{9999999999999LL, 299999}, {9999999999999LL, 299999}, {-1, 0}},                 // beyond 64 bits in 10^-12
        {{-9999999999999LL, 299999}, {5, 55000}},
    };
    QRandomGenerator rng(20250902);
    auto pick = [&](qint64 limit) { return qint64(rng.bounded(quint64(limit))); };
    for (int n = 0; n < 80; ++n) {
        QList<Line> lines;
        for (int i = 1 + int(pick(3)); i > 0; --i)
            lines << Line{(pick(5) ? 1 : -1) * pick(pick(10) ? 99999999999LL : 9999999999999LL),
                          pick(3) ? pick(300000) : 0};
        invoices << lines;
    }
    for (int n = 0; n < invoices.size(); ++n) {
        const int h = header(s);
        WholeLinesGross known;
        for (const Line& l : invoices[n]) {
            exec("INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, CENA, DAUDZUMS, ATLAIDE, NODOKLIS) VALUES (:H, :C, 1, 0, :V)",
                 {{"H", h}, {"C", Exact({l.price6, 6})}, {"V", Exact({l.vat4, 4})}});
            known.add({l.price6, 6}, {l.vat4, 4});
        }
        ASSERT_EQ(known.cents(), column(h, "KOPSUMMA")) << "invoice " << n;
    }
}

// Choosing a fee item sets the line's VAT rate and net price; editing the
// quantity of an old line later keeps the rate it was made with, and a
// price left as the field shows it keeps its exact value.
TEST_F(ExactMoney, TheVatRateFollowsTheFeeItemOnlyWhenItIsChosen)
{
    const int s = student("030303-30303");
    const int item = feeItem("Mācību maksa", "123.45", "21");
    const SaveOutcome h = InsertInvoice(tr(), [&] {
        InvoiceHeader x;
        x.student = s;
        x.datums = QDate(2025, 9, 1);
        x.numurs = "V-1";
        return x;
    }(), 0);
    ASSERT_TRUE(h.ok()) << h.refusal.toStdString();

    InvoiceLine fresh;
    fresh.invoice = h.isn;
    ChooseFeeItem(fresh, ReadFeeItem(tr(), item));
    EXPECT_EQ(fresh.cena, dec("102.024793", kPriceScale));
    EXPECT_EQ(fresh.nodoklis, dec("21", kPercentScale));
    commitWork();

    // the line's editor shows the mask "#0.00"; left so, the exact price stays
    InvoiceLineEditor ed;
    ed.InvoiceIsn = h.isn;
    ed.EditKey = 0;
    ASSERT_TRUE(ed.prepare());
    ed.chooseFeeItem(item);
    auto field = [&](const char* name) { return ed.findChild<QLineEdit*>(QString::fromLatin1(name)); };
    const QChar point = kv::core::WorkstationDecimalPoint();
    EXPECT_EQ(field("CENA")->text(), QStringLiteral("102") + point + QStringLiteral("02"));
    ASSERT_TRUE(ed.trySave()) << prompts.lastMessage().toStdString();
    const int line = ed.EditKey;
    EXPECT_EQ(ReadInvoiceLine(tr(), line).cena, fresh.cena);
    EXPECT_EQ(total(h.isn), 12345);
    commitWork();

    // the fee item's rate changes; the old line is edited: only its quantity
    exec("UPDATE N_PRECE SET NODOKLIS = 12 WHERE ISN=:I", {{"I", item}});
    commitWork();
    ed.EditKey = line;
    ASSERT_TRUE(ed.prepare());
    field("DAUDZUMS")->setText("2");
    ASSERT_TRUE(ed.trySave()) << prompts.lastMessage().toStdString();
    const InvoiceLine after = ReadInvoiceLine(tr(), line);
    EXPECT_EQ(after.nodoklis, dec("21", kPercentScale));        // kept
    EXPECT_EQ(after.cena, dec("102.024793", kPriceScale));      // exact, not 102.02
    EXPECT_EQ(after.daudzums, dec("2", kQuantityScale));
    EXPECT_EQ(total(h.isn), 24690);
    commitWork();

    // choosing the fee item again takes today's rate and price
    ed.EditKey = line;
    ASSERT_TRUE(ed.prepare());
    ed.chooseFeeItem(item);
    ASSERT_TRUE(ed.trySave()) << prompts.lastMessage().toStdString();
    EXPECT_EQ(ReadInvoiceLine(tr(), line).nodoklis, dec("12", kPercentScale));
    EXPECT_EQ(ReadInvoiceLine(tr(), line).cena, dec("110.223214", kPriceScale)); // 123.45 / 1.12
    EXPECT_EQ(total(h.isn), 24690);
    commitWork();

    // a typed text that is no number is refused with its field; the line is unchanged
    ed.EditKey = line;
    ASSERT_TRUE(ed.prepare());
    field("CENA")->setText("nan");
    EXPECT_FALSE(ed.trySave());
    EXPECT_TRUE(prompts.lastMessage().startsWith("Cena bez PVN: \"nan\" nav skaitlis")) << prompts.lastMessage().toStdString();
    EXPECT_EQ(ReadInvoiceLine(tr(), line).cena, dec("110.223214", kPriceScale));
}

// A price typed in counts for its value, whatever its text: "3.50" typed
// over a stored 3.504132 that shows as 3.50 stores 3.50, and the invoice's
// total then agrees with its lines as they show (3.50 + 102.02, not 105.53).
// A price nobody typed in keeps its hidden digits.
TEST_F(ExactMoney, APriceTypedOverAsShownIsStoredAndTheTotalFollowsTheLines)
{
    const int s = student("050505-50505");
    const int item = feeItem("Maksa", "100", "0");
    const int h = header(s);
    auto addLine = [&](const char* price) {
        return Query::insertReturningIsn(tr(),
                                         "INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, ISPRECE, CENA, DAUDZUMS, ATLAIDE, NODOKLIS) "
                                         "VALUES (:H, :P, :C, 1, 0, 0) RETURNING ISN",
                                         {{"H", h}, {"P", item}, {"C", Exact(dec(price, kPriceScale))}});
    };
    const int first = addLine("3.504132");
    const int second = addLine("102.024793");
    commitWork();
    EXPECT_EQ(total(h), 10553); // 105.528925

    const QChar point = kv::core::WorkstationDecimalPoint();
    InvoiceLineEditor ed;
    ed.InvoiceIsn = h;
    ed.EditKey = first;
    ASSERT_TRUE(ed.prepare());
    ed.show();
    auto* price = ed.findChild<QLineEdit*>("CENA");
    const QString shown = QStringLiteral("3") + point + QStringLiteral("50");
    ASSERT_EQ(price->text(), shown);
    price->selectAll();
    QTest::keyClicks(price, shown);
    EXPECT_EQ(price->text(), shown);
    EXPECT_TRUE(ed.hasUnsavedChanges());
    ASSERT_TRUE(ed.trySave()) << prompts.lastMessage().toStdString();
    EXPECT_EQ(ReadInvoiceLine(tr(), first).cena, dec("3.50", kPriceScale));
    EXPECT_EQ(ReadInvoiceLine(tr(), second).cena, dec("102.024793", kPriceScale)); // not typed in: as stored
    EXPECT_EQ(total(h), 10552);
    Cents lines = 0;
    const kv::db::RowSet shownLines = Query::select(tr(), InvoiceLinesSql(LineOrder::Key), {{"H", h}});
    for (int i = 0; i < shownLines.size(); ++i)
        lines += kv::core::UnitsOf(shownLines.value(i, "ARPVN").toDouble(), 2).value_or(-1);
    EXPECT_EQ(lines, total(h));
    commitWork();

    // the second line: only its quantity typed in; its price stays exact
    ed.EditKey = second;
    ASSERT_TRUE(ed.prepare());
    auto* quantity = ed.findChild<QLineEdit*>("DAUDZUMS");
    quantity->selectAll();
    QTest::keyClicks(quantity, QStringLiteral("2"));
    ASSERT_TRUE(ed.trySave()) << prompts.lastMessage().toStdString();
    EXPECT_EQ(ReadInvoiceLine(tr(), second).cena, dec("102.024793", kPriceScale));
    EXPECT_EQ(ReadInvoiceLine(tr(), second).daudzums, dec("2", kQuantityScale));
    EXPECT_EQ(total(h), 20755); // 3.50 + 204.049586
}

// An empty price or quantity is refused with its field, never taken as 0;
// so is a price with more decimals than the column keeps.
TEST_F(ExactMoney, TheLineEditorRefusesAnEmptyOrTooFinePriceOrQuantity)
{
    const int s = student("060606-60606");
    const int item = feeItem("Maksa", "100", "0");
    const int h = header(s);
    const int line = Query::insertReturningIsn(tr(),
                                               "INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, ISPRECE, CENA, DAUDZUMS, ATLAIDE, NODOKLIS) "
                                               "VALUES (:H, :P, 100, 1, 0, 0) RETURNING ISN",
                                               {{"H", h}, {"P", item}});
    commitWork();
    InvoiceLineEditor ed;
    ed.InvoiceIsn = h;
    const struct {
        const char* field;
        const char* typed;
        const char* message;
    } cases[] = {
        {"CENA", "", "Cena bez PVN: nav norādīts skaitlis !!!"},
        {"CENA", "  ", "Cena bez PVN: nav norādīts skaitlis !!!"},
        {"DAUDZUMS", "", "Daudzums: nav norādīts skaitlis !!!"},
        {"ATLAIDE", "", "Piec(+)/Atlaide(-): nav norādīts skaitlis !!!"},
        {"CENA", "3.5041321", "Cena bez PVN: \"3.5041321\" ir pārāk daudz ciparu aiz komata (ne vairāk kā 6) !!!"},
        {"DAUDZUMS", "1.00005", "Daudzums: \"1.00005\" ir pārāk daudz ciparu aiz komata (ne vairāk kā 4) !!!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " \"" + c.typed + "\"");
        ed.EditKey = line;
        ASSERT_TRUE(ed.prepare());
        ed.findChild<QLineEdit*>(QString::fromLatin1(c.field))->setText(QString::fromUtf8(c.typed));
        EXPECT_FALSE(ed.trySave());
        EXPECT_EQ(prompts.lastMessage(), QString::fromUtf8(c.message));
        const InvoiceLine stored = ReadInvoiceLine(tr(), line);
        EXPECT_EQ(stored.cena, dec("100", kPriceScale));
        EXPECT_EQ(stored.daudzums, dec("1", kQuantityScale));
        EXPECT_EQ(total(h), 10000);
    }
}

// One rounding, half away from zero, wherever a floating value is rounded:
// the common rounding, the report engine's formats, the one text of an
// amount, a floating column read as cents, and the invoice's VAT caption.
// The values lie on a half or a hair below it in their binary form.
TEST_F(ExactMoney, OneRoundingForEveryFormerCaller)
{
    const struct {
        double value;
        const char* rounded; // written by hand
        Cents cents;
    } cases[] = {
        {2.675, "2.68", 268},     {1.005, "1.01", 101},     {-1.005, "-1.01", -101},    {0.125, "0.13", 13},
        {-0.125, "-0.13", -13},   {1.115, "1.12", 112},     {10.075, "10.08", 1008},    {123.455, "123.46", 12346},
        {0.285, "0.29", 29},      {12.345, "12.35", 1235},  {4.235, "4.24", 424},       {-2.675, "-2.68", -268},
        {1.0049999, "1.00", 100}, {21.0, "21.00", 2100},    {9.995, "10.00", 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const QString text = QString::fromLatin1(c.rounded);
        const double expected = text.toDouble();
        EXPECT_DOUBLE_EQ(kv::core::RoundDigits(2, c.value), expected);
        EXPECT_EQ(kv::core::UnitsOf(c.value, 2), c.cents);
        EXPECT_EQ(kv::core::FixedText(c.value, 2), text);
        EXPECT_EQ(kv::report::formatValue(c.value, QStringLiteral("%.2f")), text);
        EXPECT_EQ(kv::report::formatValue(c.value, QStringLiteral("0.00")), text);
        Query q(tr(), QStringLiteral("SELECT CAST(:X AS DOUBLE PRECISION) FROM RDB$DATABASE"));
        q.bind("X", c.value);
        q.exec();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.scaledValue(0, 2), c.cents);
        EXPECT_EQ(VatCaption({c.value}), QStringLiteral("PVN %1 % ").arg(QString::number(expected, 'g', 6)));
    }
}

// Another workstation changed the line meanwhile: the editor's stale copy
// is refused instead of writing over it.
TEST_F(ExactMoney, ALineChangedMeanwhileIsNotOverwritten)
{
    const int s = student("040404-40404");
    const int item = feeItem("Maksa", "100", "0");
    const int h = header(s);
    InvoiceLine l;
    l.invoice = h;
    ChooseFeeItem(l, ReadFeeItem(tr(), item));
    const int isn = SaveInvoiceLine(tr(), InvoiceLine{}, l, 0).isn;
    const InvoiceLine read = ReadInvoiceLine(tr(), isn);
    exec("UPDATE O_PAVOUT_DT SET DAUDZUMS = 3 WHERE ISN=:I", {{"I", isn}}); // the other workstation
    InvoiceLine mine = read;
    mine.daudzums = dec("2", kQuantityScale);
    const SaveOutcome out = SaveInvoiceLine(tr(), read, mine, 0);
    EXPECT_FALSE(out.ok());
    EXPECT_TRUE(out.refusal.contains("cits lietotājs")) << out.refusal.toStdString();
    EXPECT_EQ(ReadInvoiceLine(tr(), isn).daudzums, dec("3", kQuantityScale));
    EXPECT_EQ(total(h), 30000);
}

// An older database: the floating columns become exact and a value that is
// no number becomes empty rather than stopping the upgrade; but an invoice
// already issued keeps the totals it was issued with, paid or not, so the
// one paid at 4.23 stays paid and the next payment takes nothing of it. The
// exact rounding is for invoices written or changed afterwards.
TEST(ExactMoneyUpgrade, FloatingLineColumnsBecomeExactAndIssuedTotalsAreKept)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("old.fdb");
    kv::db::Connection::createDatabase(file);
    kv::db::Connection c;
    c.open(file);
    kv::db::createSchemaVersionTable(c);
    const QList<kv::db::Migration> all = kv::db::loadMigrations(QStringLiteral(":/migrations"));
    QList<kv::db::Migration> before, after;
    for (const kv::db::Migration& m : all)
        (m.number < 1030 ? before : after) << m;
    kv::db::applyMigrations(c, before);
    int s = 0, invoice = 0, paidInvoice = 0, line = 0, broken = 0, item = 0, tmpl = 0, oldPayment = 0;
    {
        kv::db::UnitOfWork w(c);
        auto& t = w.transaction();
        s = Query::insertReturningIsn(t, "INSERT INTO N_STUDENTS (VARDS, UZVARDS, PERS_KODS) VALUES ('A', 'B', '1') RETURNING ISN");
        item = Query::insertReturningIsn(t, "INSERT INTO N_PRECE (GNOS, PARDCENA1, NODOKLIS) VALUES ('Maksa', :P, 21) RETURNING ISN",
                                         {{"P", 123.45}});
        tmpl = Query::insertReturningIsn(t, "INSERT INTO O_AUTOREKINI (ISSTUDENTS, ISPRECE, SUMMA) VALUES (:S, :P, :A) RETURNING ISN",
                                         {{"S", s}, {"P", item}, {"A", 142.28718106319258}});
        // two invoices of 3.50 + 21 % (4.235, stored as 4.23): one unpaid, one paid
        invoice = Query::insertReturningIsn(t, "INSERT INTO O_PAVOUT_HD (ISSTUDENTS, DATUMS, NUMURS) VALUES (:S, :D, '1') RETURNING ISN",
                                            {{"S", s}, {"D", QDate(2020, 1, 1)}});
        line = Query::insertReturningIsn(t, "INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, ISPRECE, CENA, DAUDZUMS, ATLAIDE, NODOKLIS) "
                                            "VALUES (:H, :P, :C, 1, 0, 21) RETURNING ISN",
                                         {{"H", invoice}, {"P", item}, {"C", 3.5}});
        paidInvoice = Query::insertReturningIsn(t, "INSERT INTO O_PAVOUT_HD (ISSTUDENTS, DATUMS, NUMURS) VALUES (:S, :D, '3') RETURNING ISN",
                                                {{"S", s}, {"D", QDate(2019, 12, 1)}});
        Query::execute(t, "INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, ISPRECE, CENA, DAUDZUMS, ATLAIDE, NODOKLIS) VALUES (:H, :P, 3.5, 1, 0, 21)",
                       {{"H", paidInvoice}, {"P", item}});
        // paid in full as the program of that time placed it
        oldPayment = Query::insertReturningIsn(t, "INSERT INTO O_APMAKS_HD (ISSTUDENTS, DATUMS, NUMURS, SUMMA, PARPALIKUMS, APMAKSVEIDS) "
                                                  "VALUES (:S, :D, 'B-1', 4.23, 0, 0) RETURNING ISN",
                                               {{"S", s}, {"D", QDate(2019, 12, 5)}});
        Query::execute(t, "INSERT INTO O_APMAKS_DT (ISAPMAKSHD, ISPAVOUTHD, NUMURS, DATUMS, SUMMA) VALUES (:P, :H, '3', :D, 4.23)",
                       {{"P", oldPayment}, {"H", paidInvoice}, {"D", QDate(2019, 12, 1)}});
        Query::execute(t, "UPDATE O_PAVOUT_HD SET APMAKS_SUM = 4.23, APMAKS_NR = 'B-1', APMAKS_DAT = :D WHERE ISN=:H",
                       {{"H", paidInvoice}, {"D", QDate(2019, 12, 5)}});
        const int other = Query::insertReturningIsn(t, "INSERT INTO O_PAVOUT_HD (ISSTUDENTS, DATUMS, NUMURS) VALUES (:S, :D, '2') RETURNING ISN",
                                                    {{"S", s}, {"D", QDate(2020, 1, 2)}});
        // a price that is no number, as a database written by other means may hold
        broken = Query::insertReturningIsn(t, "INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, CENA, DAUDZUMS, NODOKLIS) VALUES (:H, :C, 1, 0) RETURNING ISN",
                                           {{"H", other}, {"C", std::numeric_limits<double>::quiet_NaN()}});
        w.commit();
    }
    auto units = [&](kv::db::Transaction& t, const QString& sql, int key, int scale) {
        Query q(t, sql);
        q.bind("I", key);
        q.exec();
        return q.next() ? q.scaledValue(0, scale) : std::nullopt;
    };
    {
        kv::db::Transaction t(c);
        // the floating sum rounded half a cent down
        EXPECT_EQ(units(t, "SELECT KOPSUMMA FROM O_PAVOUT_HD WHERE ISN=:I", invoice, 2), 423);
        EXPECT_EQ(units(t, "SELECT KOPSUMMA FROM O_PAVOUT_HD WHERE ISN=:I", paidInvoice, 2), 423);
    }
    kv::db::applyMigrations(c, after);
    {
        kv::db::Transaction t(c);
        // what the invoices said when they were issued, they still say
        for (const int h : {invoice, paidInvoice}) {
            EXPECT_EQ(units(t, "SELECT KOPSUMMA FROM O_PAVOUT_HD WHERE ISN=:I", h, 2), 423) << h;
            EXPECT_EQ(units(t, "SELECT BEZPVNSUMMA FROM O_PAVOUT_HD WHERE ISN=:I", h, 2), 350) << h;
            EXPECT_EQ(units(t, "SELECT PVNSUMMA FROM O_PAVOUT_HD WHERE ISN=:I", h, 2), 73) << h;
        }
        EXPECT_EQ(units(t, "SELECT APMAKS_SUM FROM O_PAVOUT_HD WHERE ISN=:I", paidInvoice, 2), 423);
        EXPECT_EQ(units(t, "SELECT CENA FROM O_PAVOUT_DT WHERE ISN=:I", line, 6), 3500000);
        EXPECT_EQ(units(t, "SELECT NODOKLIS FROM O_PAVOUT_DT WHERE ISN=:I", line, 4), 210000);
        EXPECT_EQ(units(t, "SELECT PARDCENA1 FROM N_PRECE WHERE ISN=:I", item, 6), 123450000);
        EXPECT_EQ(units(t, "SELECT SUMMA FROM O_AUTOREKINI WHERE ISN=:I", tmpl, 6), 142287181);
        EXPECT_FALSE(units(t, "SELECT CENA FROM O_PAVOUT_DT WHERE ISN=:I", broken, 6).has_value());
        EXPECT_EQ(Query::scalar(t, "SELECT RDB$FIELD_TYPE FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F "
                                   "ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = 'O_PAVOUT_DT' "
                                   "AND RF.RDB$FIELD_NAME = 'CENA'").toInt(), 16); // a scaled 64-bit integer

        // the paid one is not listed as unpaid, and the next payment, oldest
        // first, takes nothing of it
        QList<int> unpaid;
        for (const OpenInvoice& o : AtlasitParadus(t, s, StudentDocs))
            unpaid << o.isn;
        EXPECT_FALSE(unpaid.contains(paidInvoice));
        ASSERT_FALSE(unpaid.isEmpty());
        EXPECT_EQ(unpaid.first(), invoice);
        PaymentStamp next;
        next.payment = Query::insertReturningIsn(t, "INSERT INTO O_APMAKS_HD (ISSTUDENTS, DATUMS, NUMURS, SUMMA, PARPALIKUMS) "
                                                    "VALUES (:S, :D, 'B-2', 0, 4.23) RETURNING ISN",
                                                 {{"S", s}, {"D", QDate(2020, 2, 1)}});
        next.numurs = "B-2";
        EXPECT_EQ(AllocateFifo(t, s, next, 423, StudentDocs), 423);
        EXPECT_EQ(units(t, "SELECT APMAKS_SUM FROM O_PAVOUT_HD WHERE ISN=:I", paidInvoice, 2), 423);
        EXPECT_EQ(units(t, "SELECT APMAKS_SUM FROM O_PAVOUT_HD WHERE ISN=:I", invoice, 2), 423);
        EXPECT_EQ(Query::scalar(t, "SELECT COUNT(*) FROM O_APMAKS_DT WHERE ISPAVOUTHD=:I", {{"I", paidInvoice}}).toInt(), 1);

        // written afterwards, the same line is rounded exactly
        const int fresh = Query::insertReturningIsn(t, "INSERT INTO O_PAVOUT_HD (ISSTUDENTS, DATUMS, NUMURS) VALUES (:S, :D, '4') RETURNING ISN",
                                                    {{"S", s}, {"D", QDate(2020, 3, 1)}});
        Query::execute(t, "INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, CENA, DAUDZUMS, ATLAIDE, NODOKLIS) VALUES (:H, 3.5, 1, 0, 21)",
                       {{"H", fresh}});
        EXPECT_EQ(units(t, "SELECT KOPSUMMA FROM O_PAVOUT_HD WHERE ISN=:I", fresh, 2), 424);
        t.rollback();
    }
}
