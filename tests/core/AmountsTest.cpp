#include "core/Amounts.h"
#include "support/Workstation.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace kv::core;

namespace {

struct Accepted {
    const char* text;
    qint64 units; // the exact value, written by hand, at the field's scale
};

struct Refused {
    const char* text;
    const char* reasonPart; // a word the reason must hold
};

void expectTable(const AmountField& field, std::initializer_list<Accepted> accepted,
                 std::initializer_list<Refused> refused)
{
    for (const Accepted& c : accepted) {
        const AmountReading r = ReadAmount(QString::fromUtf8(c.text), field);
        ASSERT_TRUE(r.ok()) << field.name.toStdString() << " \"" << c.text << "\": " << r.error.toStdString();
        EXPECT_EQ(r.value->units, c.units) << "\"" << c.text << "\"";
        EXPECT_EQ(r.value->scale, field.scale) << "\"" << c.text << "\"";
    }
    for (const Refused& c : refused) {
        const AmountReading r = ReadAmount(QString::fromUtf8(c.text), field);
        EXPECT_FALSE(r.ok()) << field.name.toStdString() << " \"" << c.text << "\" read as " << r.value->units;
        // the reason names the field and says what is wrong
        EXPECT_TRUE(r.error.startsWith(field.name + QStringLiteral(": "))) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.reasonPart))) << "\"" << c.text << "\": " << r.error.toStdString();
    }
}

} // namespace

TEST(Amounts, MoneyIsReadExactlyOrRefusedWithItsReason)
{
    expectTable(MoneyField(QStringLiteral("Summa")),
                {
                    {"12.50", 1250},
                    {"12,5", 1250},
                    {"  7 ", 700},
                    {"\t0,01", 1},
                    {".5", 50},
                    {"5.", 500},
                    {"0000000000012", 1200},      // leading zeros are no digits of the value
                    {"12.5000", 1250},            // nor are zeros past the cent
                    {"0.01", 1},
                    {"9300000000", 930000000000}, // ten whole digits are taken exactly
                    {"9999999999.99", 999999999999},
                },
                {
                    {"", "nav norādīts skaitlis"},
                    {"   ", "nav norādīts skaitlis"},
                    {"20000000000", "pārāk daudz ciparu"}, // eleven whole digits
                    {"nan", "nav skaitlis"},
                    {"NaN", "nav skaitlis"},
                    {"inf", "nav skaitlis"},
                    {"1e308", "nav skaitlis"},
                    {"1E5", "nav skaitlis"},
                    {"0x10", "nav skaitlis"},
                    {"1.2.3", "nav skaitlis"},
                    {"1,2.3", "nav skaitlis"},
                    {"1 000", "nav skaitlis"},
                    {"12a", "nav skaitlis"},
                    {".", "nav skaitlis"},
                    {"١٢", "nav skaitlis"},   // digits of another script
                    {"１２", "nav skaitlis"}, // full-width digits
                    {"-5", "zīme"},           // a sign where the field takes none
                    {"+5", "zīme"},
                    {"1.1234567891", "aiz komata"},
                    // a digit past the cent is refused, never rounded away
                    {"1.234", "ne vairāk kā 2"},
                    {"100.003", "aiz komata"},
                    {"0.005", "aiz komata"},
                    {"0.004999999", "aiz komata"},
                    {"2.675", "aiz komata"},
                    {"1.005", "aiz komata"},
                    {"12.5001", "aiz komata"},
                });
}

TEST(Amounts, SignsOnlyWhereTheFieldAllowsThem)
{
    expectTable(MoneyField(QStringLiteral("Summa"), true),
                {{"-12.30", -1230}, {"+4", 400}, {"-0", 0}, {" -1 ", -100}},
                {{"--1", "nav skaitlis"}, {"- 1", "nav skaitlis"}, {"-", "nav skaitlis"}, {"1-", "nav skaitlis"}, {"-inf", "nav skaitlis"},
                 {"-0.005", "aiz komata"}});
}

TEST(Amounts, PricesQuantitiesAndPercentsKeepTheirScale)
{
    // a net price worked back from a gross one keeps six decimals
    expectTable(PriceField(QStringLiteral("Cena bez PVN")),
                {{"102.024793", 102024793}, {"102.0247930", 102024793}, {"3.5", 3500000}, {"9999999", 9999999000000}},
                {{"10000000", "pārāk daudz ciparu"}, {"12,50 EUR", "nav skaitlis"},
                 {"102.024793388", "ne vairāk kā 6"}, {"102.0247935", "aiz komata"}});
    expectTable(QuantityField(QStringLiteral("Daudzums")), {{"3", 30000}, {"0,3333", 3333}},
                {{"1000000", "pārāk daudz ciparu"}, {"-1", "zīme"}, {"1.00005", "ne vairāk kā 4"}});
    expectTable(PercentField(QStringLiteral("Atlaide"), true), {{"21", 210000}, {"-12.5", -125000}, {"999.9999", 9999999}},
                {{"1000", "pārāk daudz ciparu"}});
}

// The plain numbers of other columns go through the same reader: a
// floating column keeps the decimals its field shows and never takes "nan",
// "inf" or an exponent (which a double would store); an integer column
// takes whole numbers only.
TEST(Amounts, NumbersAndWholeNumbersOfOtherColumns)
{
    expectTable(NumberField(QStringLiteral("Kredītpunkti"), 2, true),
                {{"2", 200}, {"2,5", 250}, {"-1.25", -125}, {"1.50", 150}, {"9999999999999", 999999999999900}},
                {{"nan", "nav skaitlis"}, {"inf", "nav skaitlis"}, {"-inf", "nav skaitlis"}, {"1e300", "nav skaitlis"},
                 {"1E2", "nav skaitlis"}, {"", "nav norādīts"}, {"2.125", "ne vairāk kā 2"},
                 {"10000000000000", "pārāk daudz ciparu"}});
    expectTable(NumberField(QStringLiteral("Stundas"), 1), {{"7.5", 75}, {"120", 1200}},
                {{"7.55", "ne vairāk kā 1"}, {"-1", "zīme"}});
    expectTable(IntegerField(QStringLiteral("Semestris"), true), {{"3", 3}, {" -2 ", -2}, {"4.000", 4}, {"999999999", 999999999}},
                {{"2.5", "nav vesels skaitlis"}, {"1e3", "nav skaitlis"}, {"nan", "nav skaitlis"},
                 {"1000000000", "pārāk daudz ciparu"}});
}

TEST(Amounts, OneTextForEveryAmount)
{
    struct Case {
        qint64 units;
        int scale, decimals;
        QChar point;
        const char* text;
    } cases[] = {
        {0, 2, 2, u'.', "0.00"},           {1, 2, 2, u'.', "0.01"},          {-1, 2, 2, u'.', "-0.01"},
        {-4, 3, 2, u'.', "0.00"},          // rounded to nothing: never "-0.00"
        {4235, 3, 2, u'.', "4.24"},        {-4235, 3, 2, u',', "-4,24"},     {102024793, 6, 2, u',', "102,02"},
        {123456789012, 2, 2, u'.', "1234567890.12"}, // no grouping
        {5, 0, 3, u'.', "5.000"},          {12345, 3, 0, u'.', "12"},
        {std::numeric_limits<qint64>::min() + 1, 0, 0, u'.', "-9223372036854775807"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FixedText(c.units, c.scale, c.decimals, c.point), QString::fromUtf8(c.text)) << c.units;
    EXPECT_EQ(FixedText(2.675, 2), QStringLiteral("2.68")); // a floating value rounds as RoundDigits does
    EXPECT_EQ(FixedText(-0.004, 2), QStringLiteral("0.00"));
    EXPECT_EQ(FixedText(std::numeric_limits<double>::quiet_NaN(), 2), QString());
    EXPECT_EQ(FixedText(std::numeric_limits<double>::infinity(), 2), QString());
}

TEST(Amounts, ScalesAndFloatingValues)
{
    EXPECT_EQ(AtScale(Decimal{102024793, 6}, 2), (Decimal{10202, 2}));
    EXPECT_EQ(AtScale(Decimal{-5, 3}, 2), (Decimal{-1, 2}));
    EXPECT_EQ(AtScale(Decimal{12, 2}, 4), (Decimal{1200, 4}));
    EXPECT_EQ(UnitsOf(4.235, 2), 424);
    EXPECT_EQ(UnitsOf(-0.125, 2), -13);
    EXPECT_FALSE(UnitsOf(std::numeric_limits<double>::quiet_NaN(), 2));
    EXPECT_FALSE(UnitsOf(1e300, 2));
    EXPECT_DOUBLE_EQ(ToDouble(Decimal{-1230, 2}), -12.3);
}

TEST(Amounts, TextsLongerThanTheirColumnAreRefusedNotCut)
{
    EXPECT_TRUE(TooLongText(QStringLiteral("Numurs"), QString(20, u'x'), 20).isEmpty());
    const QString why = TooLongText(QStringLiteral("Numurs"), QString(21, u'x'), 20);
    EXPECT_TRUE(why.contains(QStringLiteral("21 zīmes"))) << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("20 zīmēm"))) << why.toStdString();
}

// The default locale is Latvian for the toolkit's own texts (the test main
// sets it up as the program does); the program's numbers keep the decimal
// separator of the machine's regional settings whatever the default locale's
// is. The default is made one whose separator differs from the machine's, so
// that the rule is tried on a machine set to Latvian as on any other.
TEST(Amounts, TheWorkstationsSeparatorIsNotTheDefaultLocales)
{
    ASSERT_EQ(QLocale().language(), QLocale::Latvian);
    const QChar machine = QLocale::system().decimalPoint().front();
    struct DefaultLocale {
        QLocale before;
        explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
        ~DefaultLocale() { QLocale::setDefault(before); }
    } other(QLocale(machine == u',' ? QLocale::English : QLocale::Latvian, QLocale::AnyTerritory));
    ASSERT_NE(QLocale().decimalPoint().front(), machine);
    const kv::test::WorkstationPoint own(std::nullopt); // the machine's, not the "." the test main states
    EXPECT_EQ(kv::core::WorkstationDecimalPoint(), machine);
    EXPECT_EQ(kv::core::FixedText(123456, 2, 2, kv::core::WorkstationDecimalPoint()),
              QStringLiteral("1234") + machine + QStringLiteral("56"));
}
