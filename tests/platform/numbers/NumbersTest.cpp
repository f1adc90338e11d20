#include "platform/numbers/Numbers.h"

#include <gtest/gtest.h>
#include <limits>

using namespace kv::numbers;

// Half away from zero; a floating value that lies a hair below its half
// because of its binary form still counts as the half.
TEST(Rounding, FloatingValuesHalfAwayFromZero)
{
    const struct {
        int decimals;
        double value;
        double expected;
        qint64 units; // the same as whole units of the decimals
    } cases[] = {
        {2, 2.675, 2.68, 268},        // held as 2.67499999…
        {2, 1.005, 1.01, 101},        // held as 1.00499999…
        {2, -1.005, -1.01, -101},
        {2, 0.125, 0.13, 13},         // an exact binary half
        {2, -0.125, -0.13, -13},
        {2, 1.115, 1.12, 112},        // held as 1.11499999…
        {2, 4.235, 4.24, 424},        // held as 4.23500000…01
        {2, 10.075, 10.08, 1008},
        {2, 123.455, 123.46, 12346},
        {2, 9.995, 10.0, 1000},
        {2, -0.005, -0.01, -1},
        {2, 0.0049, 0.0, 0},
        {2, -0.004, 0.0, 0},
        {2, 1.0049999, 1.0, 100},     // short of the tolerance: down
        {2, 1.2349999, 1.23, 123},
        {0, 2.5, 3.0, 3},
        {0, -2.5, -3.0, -3},
        {0, 2.4999, 2.0, 2},
        {0, 0.499999995, 1.0, 1},     // at or past 0.49999999 counts as a half
        {3, 4.2345, 4.235, 4235},
        {1, -0.05, -0.1, -1},
        {2, 0.0, 0.0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(RoundDigits(c.decimals, c.value), c.expected) << c.value << " to " << c.decimals;
        EXPECT_EQ(UnitsOf(c.value, c.decimals), c.units) << c.value << " to " << c.decimals;
    }
    EXPECT_FALSE(UnitsOf(std::numeric_limits<double>::quiet_NaN(), 2));
    EXPECT_FALSE(UnitsOf(std::numeric_limits<double>::infinity(), 2));
    EXPECT_FALSE(UnitsOf(1e17, 2)); // beyond 64 bits of cents
}

TEST(Rounding, ExactUnitsExactUpAndHalfAwayFromZeroDown)
{
    const struct {
        qint64 units;
        int from;
        int to;
        qint64 expected;
    } cases[] = {
        {1234, 2, 4, 123400},   // 12.34 → 12.3400
        {100500, 4, 2, 1005},   // 10.0500 → 10.05
        {100499, 4, 2, 1005},   // 10.0499 → 10.05 (half of a cent and more goes up)
        {100450, 4, 2, 1005},
        {100449, 4, 2, 1004},
        {-100450, 4, 2, -1005}, // away from zero below zero too
        {-100449, 4, 2, -1004},
        {7, 0, 2, 700},
        {5, 1, 0, 1},
        {-5, 1, 0, -1},
        {4, 1, 0, 0},
        {2675, 3, 2, 268},      // 2.675 held exactly goes up
        {-1005, 3, 2, -101},
        {3504132, 6, 2, 350},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundUnits(c.units, c.from, c.to), c.expected) << c.units << " " << c.from << "→" << c.to;
}

// The one grammar: what is a number, taken apart, and its units at a scale.
TEST(DecimalText, TheGrammarAndItsUnits)
{
    const struct {
        const char* text;
        int scale;
        std::optional<qint64> units; // nothing: not a number of the grammar, or too many digits
        int significantDecimals;
    } cases[] = {
        {"12.50", 2, 1250, 1},
        {" -12,345 ", 2, -1235, 3},  // past the scale: half away from zero
        {"+7", 0, 7, 0},
        {".5", 1, 5, 1},
        {"5.", 2, 500, 0},
        {"0000012", 2, 1200, 0},
        {"1.2300", 2, 123, 2},
        {"-0", 2, 0, 0},
        {"999999999999999999", 0, 999999999999999999, 0},
        {"999999999999999999", 1, std::nullopt, 0}, // 19 digits
        {"", 2, std::nullopt, 0},
        {"   ", 2, std::nullopt, 0},
        {"nan", 2, std::nullopt, 0},
        {"inf", 2, std::nullopt, 0},
        {"1e5", 2, std::nullopt, 0},
        {"0x10", 2, std::nullopt, 0},
        {"1.2.3", 2, std::nullopt, 0},
        {"1 000", 2, std::nullopt, 0},
        {"--1", 2, std::nullopt, 0},
        {"-", 2, std::nullopt, 0},
        {".", 2, std::nullopt, 0},
        {"١٢", 2, std::nullopt, 0},
        {"１２", 2, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        const std::optional<DecimalParts> p = SplitDecimal(QString::fromUtf8(c.text));
        const std::optional<qint64> units = p ? UnitsAt(*p, c.scale) : std::nullopt;
        EXPECT_EQ(units, c.units) << "\"" << c.text << "\"";
        if (p) {
            EXPECT_EQ(p->significantDecimals(), c.significantDecimals) << "\"" << c.text << "\"";
        }
    }
    const std::optional<DecimalParts> p = SplitDecimal(QStringLiteral(" -0012,340 "));
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->negative());
    EXPECT_EQ(p->whole, QStringLiteral("12"));
    EXPECT_EQ(p->fraction, QStringLiteral("340"));
}
