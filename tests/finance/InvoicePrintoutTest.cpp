/*
 * Checks the wording of invoice totals and the printed invoice that carries it. The first tests
 * call the wording and caption functions directly, with totals in cents. The InvoicePrintout tests
 * store invoices in the test database, lay them out through TPrRekinsForm and compare the named
 * texts of the resulting document. The last test takes the longer way, through the actions of the
 * TIzrakstisana window and a replaced preview function. Runs made through print() share one form,
 * so their order matters wherever a text must not carry over.
 */
#include "FinanceFixture.h"

#include "documents/AmountWords.h"
#include "finance/TIzrakstisana.h"
#include "finance/TPrRekinsForm.h"
#include "core/ui/KeyedGrid.h"
#include "platform/report/Printout.h"
#include "support/ReportTexts.h"

#include <QAction>
#include "platform/db/Query.h"

using namespace kv::finance;
using kv::db::Query;
using kv::test::namedTexts;

TEST(AmountInWordsTest, WordsOfTotals)
{
    // The comparison is exact, so the leading and doubled spaces belong to the expected text.
    // 123456 is 1234 euros and 56 cents. Amounts under one euro start with ** and spell the zero,
    // whole euros end in 00, and a total of 0 has a form of its own in digits.
    const struct {
        Cents amount;
        const char* words;
    } cases[] = {
        {123456, " Viens tūkstotis divi simti trīsdesmit četri EUR piecdesmit  seši  centi"},
        {2100, " Divdesmit viens EUR  00 centi"},
        {10000, " Viens simts EUR  00 centi"},
        {400, " Četri EUR  00 centi"},
        {1100000000, " Vienpadsmit miljoni EUR  00 centi"},
        {100000000, " Viens miljons EUR  00 centi"},
        {200100000, " Divi miljoni viens tūkstotis EUR  00 centi"},
        {1700, " Septiņpadsmit EUR  00 centi"},
        {31111, " Trīs simti vienpadsmit EUR vienpadsmit   centi"},
        {50, "** Nulle EUR piecdesmit   centi"},
        {15, "** Nulle EUR piecpadsmit   centi"},
        {0, "0 EUR 0 centi"},
        {-2100, " Mīnus divdesmit viens EUR  00 centi"},
        {-50, "** Mīnus nulle EUR piecdesmit   centi"},
        {99999999999, " Deviņi simti deviņdesmit deviņi miljoni deviņi simti deviņdesmit deviņi tūkstoši deviņi "
                      "simti deviņdesmit deviņi EUR deviņdesmit  deviņi  centi"},
    };
    for (const auto& c : cases) {
        const auto words = kv::documents::InvoiceAmountInWords(c.amount);
        // An amount that can't be worded comes back as an empty optional, so this has to stop the
        // test before the value is read below.
        ASSERT_TRUE(words.has_value()) << c.amount;
        EXPECT_EQ(words->toStdString(), c.words) << c.amount;
    }
}

TEST(AmountInWordsTest, RoundsToCentsFirstAndRefusesTooLarge)
{
    // the split into euros and cents comes after rounding, never before
    EXPECT_EQ(kv::documents::InvoiceAmountInWords(ToCents(49.996)).value_or("?").toStdString(), " Piecdesmit EUR  00 centi");
    // 0.996 becomes 100 cents and so one euro. Split first, it would give 0 euros and 100 cents.
    EXPECT_EQ(kv::documents::InvoiceAmountInWords(ToCents(0.996)).value_or("?").toStdString(), " Viens EUR  00 centi");
    // Rounded to 0 cents, this takes the form for zero and not the ** form for amounts under a
    // euro.
    EXPECT_EQ(kv::documents::InvoiceAmountInWords(ToCents(0.004)).value_or("?").toStdString(), "0 EUR 0 centi");
    // The limit holds for the size of the amount, so one cent beyond it is refused on the negative
    // side too.
    EXPECT_FALSE(kv::documents::InvoiceAmountInWords(kv::documents::kLargestInvoiceAmountInWords + 1).has_value());
    EXPECT_FALSE(kv::documents::InvoiceAmountInWords(-kv::documents::kLargestInvoiceAmountInWords - 1).has_value());
}

// One routine with the template function SumLat: the same words, and the
// three results in which the printout's form differs from it.
TEST(AmountInWordsTest, ThePrintoutsFormAndSumLatDifferOnlyWhereTheyShould)
{
    using kv::documents::InvoiceAmountInWords;
    using kv::documents::SumLat;
    // SumLat takes euros as a double while the printout's function takes cents, hence the division
    // by 100.
    for (Cents c : {Cents(123456), Cents(2100), Cents(50), Cents(99999999999)})
        EXPECT_EQ(*InvoiceAmountInWords(c), SumLat(double(c) / 100, "EUR")) << c;
    // First difference: with a single cent the printout keeps the plural centi, where SumLat
    // writes cents.
    EXPECT_EQ(*InvoiceAmountInWords(2101), " Divdesmit viens EUR  viens  centi");
    EXPECT_EQ(SumLat(21.01, "EUR"), " Divdesmit viens EUR  viens  cents");
    EXPECT_EQ(*InvoiceAmountInWords(0), "0 EUR 0 centi");
    // Second difference: SumLat puts a space before the zero form.
    EXPECT_EQ(SumLat(0, "EUR"), " 0 EUR 0 centi");
    // Third difference: the same amount, 100000000000 cents or 1000000000 euros, gives an empty
    // result here and an exception from SumLat.
    EXPECT_FALSE(InvoiceAmountInWords(100000000000).has_value());
    EXPECT_THROW(SumLat(1000000000, "EUR"), kv::documents::AmountWordsError);
}

TEST(AmountInWordsTest, VatCaptionFollowsTheLines)
{
    // Equal rates are named once, different ones in ascending order whatever the order of the
    // lines, and an invoice without lines counts as 0 %. The trailing space is part of the
    // caption.
    EXPECT_EQ(VatCaption({21, 21}), "PVN 21 % ");
    EXPECT_EQ(VatCaption({21, 12, 0}), "PVN 0 %, 12 %, 21 % ");
    EXPECT_EQ(VatCaption({}), "PVN 0 % ");
}

class InvoicePrintout : public kv::test::FinanceTest {
protected:
    static int feeItem(const QString& name)
    {
        return Query::insertReturningIsn(tr(), "INSERT INTO N_PRECE (GNOS) VALUES (:G) RETURNING ISN", {{"G", name}});
    }
    static kv::report::Document print(int invoiceIsn, bool electronic, kv::report::LayoutResult::Status expect
                                                                        = kv::report::LayoutResult::Status::Ok)
    {
        static TPrRekinsForm form; // kept between runs as the window keeps it
        form.InvoiceIsn = invoiceIsn;
        form.Electronic = electronic;
        const auto result = form.layout();
        // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a
        // function that returns one. The document is handed back even when the status is a
        // refusal, so callers can check that it has no pages.
        EXPECT_EQ(result.status, expect);
        return result.document;
    }
};

TEST_F(InvoicePrintout, LinesTotalsWordsSupplierAndNote)
{
    // The UPDATE below only changes rows that exist, so the row must be there first.
    ensureRow("N_ISI", 1);
    exec("UPDATE N_ISI SET ORGNOS='Koledža', REG_NR='LV400', ORGADR='Rīga', BANKNOS='Banka', BANKKODS='HABA', "
         "BANKKONTS='LV00HABA'");
    const int s = student("010101-11111", "Kalniņa");
    // PILSETA and ADRESE get 50 characters each, which alone fill the 100 that the ShAdrese check
    // allows.
    exec("UPDATE N_STUDENTS SET PILSETA=:P, ADRESE=:P, ZIP_NR='LV-1000', STUDAPL_NR='A7' WHERE ISN=:S",
         {{"P", QString(50, QChar(u'R'))}, {"S", s}});
    const int hd = Query::insertReturningIsn(
        tr(), "INSERT INTO O_PAVOUT_HD (ISSTUDENTS, DATUMS, NUMURS, APMAKS_LIDZ, STUD_GRAMATV, KOMENTARS) "
              "VALUES (:S, '2026-09-01', 'RZ-7', '2026-09-15', 0, 'Paldies') RETURNING ISN",
        {{"S", s}});
    const int fee = feeItem("Mācību maksa");
    const int book = feeItem("Grāmata");
    // The discount comes off before VAT is added: 100 less 10 % is 90, with 21 % it is 108.90, and
    // two of them make 217.80. The second line gives 10 plus 12 %, 11.20, so the total is 229.00.
    exec("INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, ISPRECE, CENA, DAUDZUMS, NODOKLIS, ATLAIDE) VALUES (:H, :P, 100, 2, 21, -10)",
         {{"H", hd}, {"P", fee}});
    exec("INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, ISPRECE, CENA, DAUDZUMS, NODOKLIS, ATLAIDE) VALUES (:H, :P, 10, 1, 12, 0)",
         {{"H", hd}, {"P", book}});
    commitWork();

    const auto doc = print(hd, false);
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(namedTexts(doc, "PRECE"), QStringList({"Mācību maksa", "Grāmata"}));
    EXPECT_EQ(namedTexts(doc, "CENA"), QStringList({"108.900", "11.200"}));
    EXPECT_EQ(namedTexts(doc, "SUMMA"), QStringList({"217.800", "11.200"}));
    EXPECT_EQ(namedTexts(doc, "KOPSUMMA"), QStringList{"229.00"});
    EXPECT_EQ(namedTexts(doc, "PVN_CAPTION"), QStringList{"PVN 12 %, 21 % "});
    EXPECT_EQ(namedTexts(doc, "VARDIEM"), QStringList{" Divi simti divdesmit deviņi EUR  00 centi"});
    EXPECT_EQ(namedTexts(doc, "ShKlients"), QStringList{"Jānis Kalniņa"});
    EXPECT_EQ(namedTexts(doc, "ShAdrese").value(0).size(), 100); // a long address line loses its end
    EXPECT_EQ(namedTexts(doc, "NUMURS"), QStringList{"RZ-7"});
    EXPECT_EQ(namedTexts(doc, "APMAKS_LIDZ"), QStringList{"15.09.2026"});
    EXPECT_EQ(namedTexts(doc, "BANKKONTS"), QStringList{"LV00HABA"});
    EXPECT_EQ(namedTexts(doc, "KOMENTARS"), QStringList{"Paldies"});
    EXPECT_EQ(namedTexts(doc, "PASTS_ZIP"), QStringList{"LV-1000"});
    EXPECT_FALSE(namedTexts(doc, "ShAdrese").value(0).contains("LV-1000"));
    EXPECT_TRUE(namedTexts(doc, "ELEKTRONISKI").isEmpty());
    EXPECT_EQ(doc.title, "IENĀKOŠĀ PAVAZĪME");

    // the note only on the runs that ask for it, never left over from one
    EXPECT_EQ(namedTexts(print(hd, true), "ELEKTRONISKI").size(), 1);
    EXPECT_TRUE(namedTexts(print(hd, false), "ELEKTRONISKI").isEmpty());
}

TEST_F(InvoicePrintout, NoLinesPrintsNothingAndAnOutOfRangeTotalFailsVisibly)
{
    const int s = student("020202-22222");
    const int empty = Query::insertReturningIsn(
        tr(), "INSERT INTO O_PAVOUT_HD (ISSTUDENTS, DATUMS, NUMURS, STUD_GRAMATV) VALUES (:S, '2026-09-01', 'E1', 0) "
              "RETURNING ISN", {{"S", s}});
    // 1000000000.00 is 100000000000 cents, the first whole euro amount too large to be put into
    // words.
    const int huge = invoice(s, QDate(2026, 9, 2), "1000000000.00");
    commitWork();

    EXPECT_EQ(print(empty, false, kv::report::LayoutResult::Status::NoData).pageCount(), 0);
    // Unlike the invoice without lines, this one has data, so the status is Cancelled and the user
    // gets a message with the reason.
    EXPECT_EQ(print(huge, false, kv::report::LayoutResult::Status::Cancelled).pageCount(), 0);
    EXPECT_TRUE(prompts.lastMessage().contains("nevar izteikt vārdiem")) << prompts.lastMessage().toStdString();
}

TEST_F(InvoicePrintout, InvoicesWindowPreviewsTheCurrentInvoice)
{
    const int s = student("030303-33333");
    const int inv = invoice(s, QDate(2026, 9, 3), "12.34");
    commitWork();
    QStringList seen;
    // Takes the place of the preview window: it lays out what the action hands over and records
    // the title, the amount in words and how many ELEKTRONISKI texts there are.
    kv::report::SetPreviewFunction([&](kv::report::Printable& p) {
        const auto r = p.layout();
        seen << p.title() + ":" + namedTexts(r.document, "VARDIEM").join("|") + ":"
                    + QString::number(namedTexts(r.document, "ELEKTRONISKI").size());
        return kv::report::PreviewResult::Closed;
    });
    TIzrakstisana w;
    w.show();
    ASSERT_EQ(w.invoiceGrid()->currentKey(), inv);
    QAction* plain = w.findChild<QAction*>("BtPrint");
    QAction* electronic = w.findChild<QAction*>("Rinsarelektroniskdokumentapaziojumu1");
    ASSERT_TRUE(plain && electronic);
    // The electronic run goes first, so a note left over from it would show up as 1 in the plain
    // run's entry.
    electronic->trigger();
    plain->trigger();
    kv::report::SetPreviewFunction({});
    EXPECT_EQ(seen, QStringList({"IENĀKOŠĀ PAVAZĪME: Divpadsmit EUR trīsdesmit  četri  centi:1",
                                 "IENĀKOŠĀ PAVAZĪME: Divpadsmit EUR trīsdesmit  četri  centi:0"}));
}
