/*
 * Checks how markers in document text are replaced: fields in angle brackets, SUM totals, ### row
 * numbers, arithmetic calls, and dates or amounts in words. The tests build an Evaluation, adjust
 * its data or context, and pass text to EvalRange, which changes a MarkedText in place, or to
 * EvalTemplateText, which returns a string. Problems gather in ctx.messages, so the resulting text
 * and that list are both compared. The expected values rest on the rows of kv::test::students().
 */
#include "documents/MarkerEvaluator.h"

#include "EngineTestData.h"
#include "platform/clock/Clock.h"

#include <gtest/gtest.h>

using namespace kv::documents;

namespace {

// ctx.main holds the address of this object's own main, so a copy of an Evaluation would still
// read the original's rows. Build a new one instead of copying.
struct Evaluation {
    DataSet main{kv::test::students()};
    DataSet second;
    FillContext ctx;

    Evaluation() { ctx.main = &main; }

    QString range(const QString& text)
    {
        MarkedText marked(text);
        EvalRange(marked, ctx);
        return marked.text();
    }
};

struct Case {
    const char* text;
    const char* result;
};

// Runs the cases on one Evaluation and demands that each leaves no message. The list is emptied
// before each case, so a complaint is put down to the text that caused it. Cases that should
// report something need their own loop.
void expectRange(Evaluation& e, const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        e.ctx.messages.clear();
        EXPECT_EQ(e.range(QString::fromUtf8(c.text)).toStdString(), std::string(c.result)) << c.text;
        EXPECT_TRUE(e.ctx.messages.isEmpty()) << c.text << ": " << e.ctx.messages.join(QLatin1Char('|')).toStdString();
    }
}

} // namespace

TEST(MarkerLanguage, FieldsSumsAndFunctions)
{
    Evaluation e;
    // Inner calls are worked out first: FLA(FLS(10,3),1) becomes FLA(7,1) and gives 8. Empty
    // arguments count 0, and FLD(1,0) gives 0.00 instead of failing. FFL rounds halves away from
    // zero by the decimal digits: 2.675 gives 2.68 although its binary double lies just below
    // 2.675. FLA(0.5,0.499) is 0.999, which SumLat rounds up to one EUR. Field names ignore case,
    // as <vards> shows, but sumlat( stays as text.
    expectRange(e, {
                       {"Vārds: <VARDS>", "Vārds: Anna"},
                       {"SUM<X> un <Y>", "3.5 un b"},
                       {"<Y> un SUM<X>", "b un 3.5"},
                       {"<vards>/<Y><Y>", "Anna/bb"},
                       {"<DAT>", "15.06.2023"},
                       {"<SUMMA>", "21.05"},
                       {"FST(<ADR>,4)", "Rīga"},
                       {"<ADR> FST(ab,5)", "Rīga; Brīvības 1 ab,5)"},
                       {"FST(abcdef,0)", ""},
                       {"FLA(FLS(10,3),1)", "8"},
                       {"FLA(,)", "0"},
                       {"FLD(1,0)", "0.00"},
                       {"FLD(10,4) FLM(2,3.5) FLS(<X>,0.5)", "2.5 7 1"},
                       {"FLM(FLA(1,2),FLD(9,3))", "9"},
                       {"FFL(12.5,2) FFL(12.5,0) FFL(,2)", "12.50 13 0.00"},
                       {"FFL(2.675,2) FFL(-2.675,2) FFL(1.005,2)", "2.68 -2.68 1.01"},
                       {"FFL(SUM<X>,2)", "3.50"},
                       {"FFL(FLD(1,3),4)", "0.3333"},
                       {"### un ###", "1 un 1"},
                       {"DatLat(<DAT>)", "2023. gada 15. jūnijā"},
                       {"[DatLat(xx)]", "[]"},
                       {"GROUP<Y>Kurss <KURSS>", "Kurss 1"},
                       {"SumLat(<SUMMA>,EUR)", " Divdesmit viens EUR  pieci  centi"},
                       {"SumLat(12.50,EUR)", " Divpadsmit EUR piecdesmit   centi"},
                       {"SumLat( 7 , lvl )", " Septiņi lati  00 santīmi"},
                       {"SumLat(7,)", " Septiņi EUR  00 centi"},
                       {"SumLat(,USD)", " 0 USD 0 centi"},
                       {"SumLat( ,EUR)", " 0 EUR 0 centi"},
                       {"SumLat(FLA(0.5,0.499),EUR)", " Viens EUR  00 centi"},
                       {"SumEng(1,USD) un SumLat(2,EUR)", " One USD  00 cents un  Divi EUR  00 centi"},
                       {"SumRus(2.02,EUR)/SumSwe(15,SEK)", " Два EUR  два  цента/ Femton SEK  00 ören"},
                       {"sumlat(1,EUR)", "sumlat(1,EUR)"},
                   });
    // a NULL amount field is the amount 0, like an empty argument
    e.main.rows.rows[0][3] = QVariant();
    expectRange(e, {{"SumLat(<SUMMA>,USD)", " 0 USD 0 centi"}});
}

TEST(MarkerLanguage, ValuesGoInLiterally)
{
    Evaluation e;
    // Inserted values are not scanned again: in (<EVIL>) ### the value's own ### stays as text,
    // while the template's becomes row number 1.
    expectRange(e, {
                       {"<EVIL>", "<VARDS> FLD(1,0) SUM<X> ### SumLat(1,EUR)"},
                       {"(<EVIL>) ###", "(<VARDS> FLD(1,0) SUM<X> ### SumLat(1,EUR)) 1"},
                       {"<<Y>>", "<b>"},
                       // a comma in a value neither splits an argument nor ends a name
                       {"SumLat(<SUMMA>,<Y>X)", " Divdesmit viens BX  pieci  "},
                   });
    // the value's own ")" does not close the call around it
    e.main.rows.rows[0][1] = QStringLiteral("1)");
    e.ctx.messages.clear();
    EXPECT_EQ(e.range(QStringLiteral("FLA(<X>,2)")), QStringLiteral("2"));
    ASSERT_EQ(e.ctx.messages.size(), 1); // "1)" as a number: the first argument counts 0
    EXPECT_TRUE(e.ctx.messages[0].startsWith(QStringLiteral("Neizdevās piešķirt vērtību (StrToFloat) !!!\nNo 1),2")));
}

TEST(MarkerLanguage, LeavesWhatIsNoMarkerAsWritten)
{
    Evaluation e;
    // A field name starts at the last < before its >, so in a < b <Y> only the second bracket
    // opens a marker. Empty names, a carriage return inside the brackets and unclosed calls change
    // nothing, and expectRange checks that they are not reported either.
    expectRange(e, {
                       {"a < b <Y>", "a < b b"},
                       {"x > y <Y>", "x > y b"},
                       {"<Y", "<Y"},
                       {"<>", "<>"},
                       {"<Y\rZ>", "<Y\rZ>"},
                       {"FLA(1,2", "FLA(1,2"},
                       {"DatLat(15.06.2023", "DatLat(15.06.2023"},
                       {"FST(abc", "FST(abc"},
                       {"GROUP<Y", "GROUP<Y"},
                       {"SumLat(1,EUR", "SumLat(1,EUR"},
                   });
}

TEST(MarkerLanguage, ReportsFailures)
{
    // An unknown field becomes empty text and evaluation goes on; FLA(abc,1) counts its first
    // argument as 0 and gives 1. SumLat splits at its first comma, so SumLat(12,50,EUR) has the
    // amount 12 and the refused code 50,EUR.
    struct {
        const char* text;
        const char* result;
        const char* message;
    } cases[] = {
        {"<NAV> <Y>", " b", "Kļūda!!!!\n Mēģinot iegūt datus no lauka : NAV\nLauks \"NAV\" nav atrasts"},
        {"FLA(abc,1)", "1", "Neizdevās piešķirt vērtību (StrToFloat) !!!\nNo abc,1\nIzgriezums=abc\nFunkcija : FLA(\n"
                            "KoAtrada=FLA(\noldLinija=FLA(abc,1)\n\"abc\" nav derīgs skaitlis"},
        // a failure that is not a field's ends the range where it stands
        {"### FLA(1,x) ###", "### FLA(1,x) ###", "Kļūda!!!!! \"x\" nav derīgs skaitlis"},
        {"FST(abc,x)", "FST(abc,x)", "Kļūda!!!!! \"x\" nav vesels skaitlis"},
        {"FLA(5)", "FLA(5)", "Kļūda!!!!! Funkcijai FLA( jānorāda divi argumenti, atdalīti ar komatu: FLA(5)"},
        {"SumLat(5)", "SumLat(5)", "Kļūda!!!!! Izsaukumā SumLat(5) jānorāda summa un valūta, piemēram, SumLat(12.50,EUR)"},
        {"SumLat(12,50,EUR)", "SumLat(12,50,EUR)", "Kļūda!!!!! Izsaukumā SumLat(12,50,EUR) valūtas kods \"50,EUR\" nav derīgs"},
        {"SumLat(abc,EUR)", "SumLat(abc,EUR)", "Kļūda!!!!! Izsaukumā SumLat(abc,EUR) summa \"abc\" nav derīgs skaitlis"},
        {"SumLat(<SUMMA>,EUR)x", "SumLat(10000000000,EUR)x",
         "Kļūda!!!!! Summa 10000000000.00 ir pārāk liela, lai to uzrakstītu vārdiem (lielākā ir 999999999.99) !!!"},
        // the calls after a failing one are in, the failing one and those before it stay
        {"A SumLat(1,EUR) B SumLat(x,EUR) C SumLat(2,EUR)", "A SumLat(1,EUR) B SumLat(x,EUR) C  Divi EUR  00 centi",
         "Kļūda!!!!! Izsaukumā SumLat(x,EUR) summa \"x\" nav derīgs skaitlis"},
    };
    for (const auto& c : cases) {
        Evaluation e;
        // Row 2 holds 10000000000 in SUMMA, above the largest amount that can be written in words.
        // The std::string makes this compare contents; two plain pointers would compare addresses.
        e.main.current = c.text == std::string("SumLat(<SUMMA>,EUR)x") ? 2 : 0;
        EXPECT_EQ(e.range(QString::fromUtf8(c.text)).toStdString(), std::string(c.result)) << c.text;
        ASSERT_EQ(e.ctx.messages.size(), 1) << c.text;
        EXPECT_EQ(e.ctx.messages[0].toStdString(), std::string(c.message)) << c.text;
    }
}

TEST(MarkerLanguage, ChoosesTheDataSetByTheDetailTablesMet)
{
    Evaluation e;
    e.second.rows = kv::test::rowSet({QStringLiteral("Y"), QStringLiteral("NOS")},
                                     {{QStringLiteral("otrs"), QStringLiteral("a")}, {QStringLiteral("trešais"), 4}});
    e.second.current = 1;
    e.main.current = 2;
    e.ctx.second = &e.second;
    expectRange(e, {{"<Y> <NOS> ### SUM<X>", "d 4 3 3.5"}});
    // Now <Y> reads row 1 of second, and ### gives 2, the zero-based row plus one. VARDS and X are
    // not columns of second, so they still come from main. SUM<NOS> is 4 because the text a adds
    // nothing.
    e.ctx.detailTableCount = 2;
    expectRange(e, {{"<Y> <NOS> <VARDS> ### SUM<NOS> SUM<X>", "trešais 4 Pēteris 2 4 3.5"}});
}

TEST(MarkerLanguage, EmptyDataSet)
{
    Evaluation e;
    e.main.rows.rows.clear();
    // Without rows a field is empty text and the sum and row number are 0, with nothing reported.
    expectRange(e, {{"[<VARDS>] SUM<X> ###", "[] 0 0"}});
}

TEST(MarkerLanguage, WritesNumbersWithTheDecimalSeparator)
{
    Evaluation e;
    // The separator changes how numbers are written, not how arguments are split. FLA(<X>,<X>)
    // gives 3 although X is written 1,5, and FLD(1,4) still has two arguments and gives 0,25.
    e.ctx.decimalPoint = QLatin1Char(',');
    expectRange(e, {
                       {"<X> SUM<X>", "1,5 3,5"},
                       {"FLA(<X>,<X>) FLA(<X>,1)", "3 2,5"},
                       {"FFL(<X>,2) FLD(1,4)", "1,50 0,25"},
                       {"SumLat(<X>,EUR)", " Viens EUR piecdesmit   centi"},
                   });
}

TEST(MarkerLanguage, TodayInWords)
{
    // tek_dat stands for today, so the clock is fixed. That setting outlives the Evaluation and
    // must be reset; a failed EXPECT in expectRange does not leave the test, so the reset is still
    // reached.
    kv::clock::setFixed(QDateTime(QDate(2025, 1, 2), QTime(10, 0)));
    Evaluation e;
    expectRange(e, {{"Rīgā, DatLat(tek_dat)", "Rīgā, 2025. gada 02. janvārī"}});
    kv::clock::reset();
}

TEST(MarkerLanguage, RepeatingBlockText)
{
    Evaluation e;
    EXPECT_EQ(EvalTemplateText(QStringLiteral("<VARDS>, "), e.ctx), QStringLiteral("Anna, "));
    // A block replaces fewer calls than EvalRange does: those here are worked out, those in the
    // next check stay as text.
    EXPECT_EQ(EvalTemplateText(QStringLiteral("FST(<ADR>,4)|FLA(1,2) FLS(5,1) FFL(2.5,1) ###"), e.ctx),
              QStringLiteral("Rīga|3 4 2.5 1"));
    // not evaluated inside a block
    EXPECT_EQ(EvalTemplateText(QStringLiteral("FLM(2,3) FLD(1,0) DatLat(15.06.2023) SumLat(1,EUR)"), e.ctx),
              QStringLiteral("FLM(2,3) FLD(1,0) DatLat(15.06.2023) SumLat(1,EUR)"));
    EXPECT_EQ(EvalTemplateText(QStringLiteral("<EVIL>"), e.ctx), QStringLiteral("<VARDS> FLD(1,0) SUM<X> ### SumLat(1,EUR)"));
    EXPECT_TRUE(e.ctx.messages.isEmpty());
    EXPECT_EQ(EvalTemplateText(QStringLiteral("[<NAV>]"), e.ctx), QStringLiteral("[]"));
    // Comparing the whole list relies on the check above that nothing was reported earlier.
    EXPECT_EQ(e.ctx.messages, QStringList({QStringLiteral("Kļūda! Lauks \"NAV\" nav atrasts")}));
    // a number that does not read ends the fill
    EXPECT_THROW(EvalTemplateText(QStringLiteral("FLA(FLS(10,3),1)"), e.ctx), FillAborted);
    EXPECT_THROW(EvalTemplateText(QStringLiteral("FST(abc,x)"), e.ctx), FillAborted);
    EXPECT_THROW(EvalTemplateText(QStringLiteral("FFL(a,2)"), e.ctx), FillAborted);
}

TEST(MarkerLanguage, CommasToSemicolons)
{
    // Blanks at both ends go, the one after b stays, and the last comma becomes a semicolon with
    // nothing behind it.
    EXPECT_EQ(CommasToSemicolons(QStringLiteral(" a,b ,c, ")), QStringLiteral("a;b ;c;"));
}
