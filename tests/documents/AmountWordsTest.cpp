/*
 * Pins the exact words that SumLat, SumEng, SumRus and SumSwe give for an amount of money, and the
 * Latvian words DatLat gives for a date. The four sum functions share one signature, so one runner
 * drives them: a table of amount, currency code and expected text goes through expectCases, which
 * calls the function and compares. Blanks in the expected texts count, leading and doubled ones
 * too. The later tests cover amounts refused with AmountWordsError, dates that cannot be read,
 * which give an empty text, and the current date under a fixed clock.
 */
#include "documents/AmountWords.h"

#include "platform/clock/Clock.h"

#include <gtest/gtest.h>

using namespace kv::documents;

namespace {

// Both strings are UTF-8: code goes through QString::fromUtf8, and words is compared byte for byte
// with the result's toStdString, which is UTF-8 as well.
struct AmountCase {
    double amount;
    const char* code;
    const char* words;
};

using Routine = QString (*)(double, const QString&, const QString&);

// The routine arrives as a plain function pointer, and a pointer carries no default arguments, so
// the third parameter has to be passed here, as an empty QString.
void expectCases(Routine routine, const char* language, const std::vector<AmountCase>& cases)
{
    for (const AmountCase& c : cases) {
        // A failure in this shared loop would point at the same line for every table, so the trace
        // adds language, amount and code. std::to_string prints six decimals: 0.995 shows as
        // 0.995000.
        SCOPED_TRACE(std::string(language) + " " + std::to_string(c.amount) + " " + c.code);
        EXPECT_EQ(routine(c.amount, QString::fromUtf8(c.code), {}).toStdString(), std::string(c.words));
    }
}

} // namespace

TEST(AmountWords, Latvian)
{
    // Singular or plural follows the last digit, with 11 as the exception: 21 gives lats and 21000
    // tūkstotis, but 11 gives lati and 11000 tūkstoši. Codes are trimmed and upper-cased, as " gbp
    // " shows. GBP has no name for its hundredths, so its text ends in blanks. Among the
    // hundredths, a units word alone has two blanks on both sides; a ten or a teen alone has one
    // before and three after.
    expectCases(SumLat, "lv",
                {
                    {0, "EUR", " 0 EUR 0 centi"},
                    {0.01, "EUR", "** Nulle EUR  viens  cents"},
                    {1, "EUR", " Viens EUR  00 centi"},
                    {11, "EUR", " Vienpadsmit EUR  00 centi"},
                    {21, "EUR", " Divdesmit viens EUR  00 centi"},
                    {100, "EUR", " Viens simts EUR  00 centi"},
                    {1000, "EUR", " Viens tūkstotis EUR  00 centi"},
                    {1001, "EUR", " Viens tūkstotis viens EUR  00 centi"},
                    {1000000, "EUR", " Viens miljons EUR  00 centi"},
                    {0.994, "EUR", "** Nulle EUR deviņdesmit  deviņi  centi"},
                    {0.995, "EUR", " Viens EUR  00 centi"},
                    {0.996, "EUR", " Viens EUR  00 centi"},
                    {0.997, "EUR", " Viens EUR  00 centi"},
                    {0.998, "EUR", " Viens EUR  00 centi"},
                    {0.999, "EUR", " Viens EUR  00 centi"},
                    {1.999, "EUR", " Divi EUR  00 centi"},
                    {21.05, "EUR", " Divdesmit viens EUR  pieci  centi"},
                    {-21.05, "EUR", " Divdesmit viens EUR  pieci  centi"},
                    {1.01, "LVL", " Viens lats  viens  santīms"},
                    {2.11, "LS", " Divi lati vienpadsmit   santīmi"},
                    {21, "lvl", " Divdesmit viens lats  00 santīmi"},
                    {11, "LVL", " Vienpadsmit lati  00 santīmi"},
                    {4.11, "EUR", " Četri EUR vienpadsmit   centi"},
                    {12000, "EUR", " Divpadsmit tūkstoši EUR  00 centi"},
                    {21000, "EUR", " Divdesmit viens tūkstotis EUR  00 centi"},
                    {11000, "EUR", " Vienpadsmit tūkstoši EUR  00 centi"},
                    {2000000, "EUR", " Divi miljoni EUR  00 centi"},
                    {0.5, "LVL", "** Nulle lati piecdesmit   santīmi"},
                    {5.25, "GBP", " Pieci GBP divdesmit  pieci  "},
                    {5.25, " gbp ", " Pieci GBP divdesmit  pieci  "},
                    {0.21, "USD", "** Nulle USD divdesmit  viens  cents"},
                    {5.31, "EUR", " Pieci EUR trīsdesmit  viens  cents"},
                    {0.25, "EUR", "** Nulle EUR divdesmit  pieci  centi"},
                    {0, "USD", " 0 USD 0 centi"},
                    {0, "LVL", "0 lati 0 santīmi"},
                    {0, "LS", "0 lati 0 santīmi"},
                    {0, "GBP", "0 GBP 0 "},
                    {0.004, "EUR", " 0 EUR 0 centi"},
                    {0.005, "EUR", "** Nulle EUR  viens  cents"},
                    {10, "EUR", " Desmit EUR  00 centi"},
                    {5678.5, "EUR", " Pieci tūkstoši seši simti septiņdesmit astoņi EUR piecdesmit   centi"},
                    {999999999.99, "EUR",
                     " Deviņi simti deviņdesmit deviņi miljoni deviņi simti deviņdesmit deviņi tūkstoši deviņi simti "
                     "deviņdesmit deviņi EUR deviņdesmit  deviņi  centi"},
                });
}

TEST(AmountWords, English)
{
    // LVL and LS turn into lat or lats and santim or santims by number, as 1.01 and 2.02 show,
    // while EUR keeps its code and says cents even for 0.01. A zero starts with a blank for USD
    // and LVL but not for EUR and GBP.
    expectCases(SumEng, "en",
                {
                    {0, "EUR", "0 EUR 0 cents"},
                    {0.01, "EUR", "** nil EUR  one  cents"},
                    {1, "EUR", " One EUR  00 cents"},
                    {11, "EUR", " Eleven EUR  00 cents"},
                    {21, "EUR", " Twenty one EUR  00 cents"},
                    {100, "EUR", " One hundred EUR  00 cents"},
                    {1000, "EUR", " One thousand EUR  00 cents"},
                    {1001, "EUR", " One thousand one EUR  00 cents"},
                    {1000000, "EUR", " One million EUR  00 cents"},
                    {0.995, "EUR", " One EUR  00 cents"},
                    {0.999, "EUR", " One EUR  00 cents"},
                    {1.999, "USD", " Two USD  00 cents"},
                    {21.05, "USD", " Twenty one USD  five  cents"},
                    {1.01, "LVL", " One lat  one  santim"},
                    {2.02, "LS", " Two lats  two  santims"},
                    {2000000, "EUR", " Two millions EUR  00 cents"},
                    {0.5, "EUR", "** nil EUR fifty   cents"},
                    {0, "USD", " 0 USD 0 cents"},
                    {0, "LVL", " 0 lats 0 santims"},
                    {0, "GBP", "0 GBP 0 "},
                });
}

TEST(AmountWords, Russian)
{
    // The noun for the hundredths changes with their count: 0.01 gives цент, 2.02 цента and 21.05
    // центов. No hundredths beside whole units are written as 00.
    expectCases(SumRus, "ru",
                {
                    {0, "EUR", "0 EUR 0 центов"},
                    {0.01, "EUR", "** Nulle EUR  один  цент"},
                    {1, "EUR", " Один EUR  00 центов"},
                    {11, "EUR", " Одиннадцать EUR  00 центов"},
                    {21, "EUR", " Двадцать один EUR  00 центов"},
                    {100, "EUR", " Одна сотня EUR  00 центов"},
                    {1000, "EUR", " Один тысяча EUR  00 центов"},
                    {1001, "EUR", " Один тысяча один EUR  00 центов"},
                    {1000000, "EUR", " Один миллион EUR  00 центов"},
                    {0.997, "EUR", " Один EUR  00 центов"},
                    {1.999, "EUR", " Два EUR  00 центов"},
                    {21.05, "EUR", " Двадцать один EUR  пять  центов"},
                    {2.02, "EUR", " Два EUR  два  цента"},
                    {5000, "EUR", " Пять тысяч EUR  00 центов"},
                    {3, "LVL", " Три LVL  00 сантимов"},
                    {0.11, "EUR", "** Nulle EUR одиннадцать   цент"},
                    {0.12, "EUR", "** Nulle EUR двенадцать   цента"},
                    {7, "USD", " Семь USD  00 цента"},
                    {0, "USD", " 0 USD 0 центов"},
                    {0, "LVL", " 0 лат 0 сантимов"},
                    {0, "LS", "0 LS 0 "},
                });
}

TEST(AmountWords, Swedish)
{
    // SEK counts its hundredths in ören, EUR and USD in cents, LVL in santim. Rounding carries
    // into the whole units here too: 1.999 becomes Två with 00 left over.
    expectCases(SumSwe, "sv",
                {
                    {0, "EUR", "0 EUR 0 cents"},
                    {0.01, "SEK", "** nil SEK  ett  ören"},
                    {1, "SEK", " Ett SEK  00 ören"},
                    {10, "SEK", " Tio SEK  00 ören"},
                    {11, "SEK", " Elva SEK  00 ören"},
                    {21, "SEK", " Tjugo ett SEK  00 ören"},
                    {100, "SEK", " Ett hundra SEK  00 ören"},
                    {1000, "SEK", " Ett tusen SEK  00 ören"},
                    {1001, "SEK", " Ett tusen ett SEK  00 ören"},
                    {1000000, "SEK", " Ett miljoner SEK  00 ören"},
                    {0.998, "SEK", " Ett SEK  00 ören"},
                    {1.999, "SEK", " Två SEK  00 ören"},
                    {21.05, "SEK", " Tjugo ett SEK  fem  ören"},
                    {15, "SEK", " Femton SEK  00 ören"},
                    {8, "EUR", " Åtta EUR  00 cents"},
                    {1.01, "LVL", " Ett lat  ett  santim"},
                    {0.15, "SEK", "** nil SEK femton   ören"},
                    {0, "SEK", "0 SEK 0 ören"},
                    {0, "USD", " 0 USD 0 cents"},
                });
}

TEST(AmountWords, TooLargeOrNotANumberIsReported)
{
    const Routine routines[] = {SumLat, SumEng, SumRus, SumSwe};
    for (Routine routine : routines) {
        // The limit holds for the rounded amount: 999999999.995 would become 1000000000.00 and is
        // refused, while 999999999.99, tried below, still passes. -1e12 shows that size counts
        // whatever the sign; NaN and infinity are refused with the same error.
        for (double amount : {1000000000.0, 999999999.995, -1e12, std::nan(""), HUGE_VAL}) {
            SCOPED_TRACE(amount);
            EXPECT_THROW(routine(amount, QStringLiteral("EUR"), {}), AmountWordsError);
        }
        EXPECT_NO_THROW(routine(999999999.99, QStringLiteral("EUR"), {}));
    }
    try {
        // A direct call may leave out the third argument, which the pointers above cannot. FAIL is
        // reached only when nothing was thrown; catching by hand gives access to the message text,
        // which EXPECT_THROW does not.
        SumLat(2e9, QStringLiteral("EUR"));
        FAIL();
    } catch (const AmountWordsError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("pārāk liela")));
    }
}

TEST(DateWords, Latvian)
{
    // The day comes out as two digits, so 5.3.2024 gives 05., and a time after the date or blanks
    // around it are ignored. 29.02.2024 is a real leap day and passes; 31.02.2023 and the
    // year-first order give an empty text, not an error.
    struct {
        const char* text;
        const char* words;
    } cases[] = {
        {"15.06.2023", "2023. gada 15. jūnijā"},
        {"05.03.2024", "2024. gada 05. martā"},
        {"5.3.2024", "2024. gada 05. martā"},
        {"01.01.2023 14:30:00", "2023. gada 01. janvārī"},
        {" 29.02.2024 ", "2024. gada 29. februārī"},
        {"TEK_DAT", ""},
        {"31.02.2023", ""},
        {"", ""},
        {"2023-06-15", ""},
        {"vakar", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DatLat(QString::fromUtf8(c.text)).toStdString(), std::string(c.words)) << c.text;

    const char* months[] = {"janvārī", "februārī", "martā",     "aprīlī",  "maijā",    "jūnijā",
                            "jūlijā",  "augustā",  "septembrī", "oktobrī", "novembrī", "decembrī"};
    // The month is padded to two digits, so 3 makes 10.03.2020, and m - 1 turns the month number
    // into the array index.
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(DatLat(QStringLiteral("10.%1.2020").arg(m, 2, 10, QLatin1Char('0'))),
                  QStringLiteral("2020. gada 10. ") + QString::fromUtf8(months[m - 1]));
}

TEST(DateWords, CurrentDate)
{
    // The fixed time would reach later tests, so it has to be reset. EXPECT_EQ does not leave the
    // test on a mismatch, which lets the reset below run either way.
    kv::clock::setFixed(QDateTime(QDate(2024, 11, 7), QTime(9, 15)));
    EXPECT_EQ(DatLat(QStringLiteral(" tek_dat ")), QStringLiteral("2024. gada 07. novembrī"));
    kv::clock::reset();
}
