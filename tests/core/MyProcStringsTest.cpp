/*
 * Checks the rounding, text and plural helpers with fixed inputs and expected results. They need
 * no database, so these are plain tests without a fixture.
 */
#include "core/MyProcStrings.h"
#include "support/Workstation.h"

#include <gtest/gtest.h>

using namespace kv::core;

TEST(RoundDigits, HalfAwayFromZeroWithTolerance)
{
    // 1.005 and 2.675 are stored as doubles slightly below the half, so an exact comparison would
    // round them down. The tolerance has to be small, though: 1.0049999 scales to 100.49999 and
    // still goes down, while 0.499999995 goes up.
    struct Case {
        int decimals;
        double value, expected;
    } cases[] = {
        {2, 0.125, 0.13},   {0, -2.5, -3.0},   {2, 0.0, 0.0},     {2, 1.0049999, 1.0},
        {2, 1.005, 1.01},   {2, -2.675, -2.68}, {2, 1.2349999, 1.23}, {0, 2.5, 3.0},
        {0, 2.4999, 2.0},   {2, -0.004, 0.0},  {2, 123.455, 123.46}, {1, -0.05, -0.1},
        {0, 0.499999995, 1.0}, // at or past the tolerance counts as a half
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(RoundDigits(c.decimals, c.value), c.expected) << c.value << " to " << c.decimals;
}

TEST(PosNth, PositionOfTheNthOccurrence)
{
    // Positions count from 1, and 0 means there is no such occurrence; an n of 0 and an empty
    // search text give 0 too.
    EXPECT_EQ(PosNth(";", "a;b;c", 2), 4);
    EXPECT_EQ(PosNth(";", "a;b;c", 1), 2);
    EXPECT_EQ(PosNth(";", "a;b", 3), 0);
    EXPECT_EQ(PosNth("aa", "aaaa", 2), 2); // overlapping
    EXPECT_EQ(PosNth("aa", "aaaa", 3), 3);
    EXPECT_EQ(PosNth("aa", "aaaa", 4), 0);
    EXPECT_EQ(PosNth(";", "a;b", 0), 0);
    EXPECT_EQ(PosNth("", "abc", 1), 0);
    EXPECT_EQ(PosNth("ņ", "āņbņ", 2), 4); // Latvian letters count one each
}

TEST(TextProcedures, TranslateReplaceWrapStrip)
{
    EXPECT_EQ(TranslateChars("12--34", "-", ""), "1234");
    // Characters are matched by position: a becomes x, and b, which has no partner, is dropped.
    EXPECT_EQ(TranslateChars("abcabc", "ab", "x"), "xcxc");
    EXPECT_EQ(TranslateChars("āčē", "āē", "ae"), "ače");
    EXPECT_EQ(ReplaceAll("5% no 10%", "%", "Proc"), "5Proc no 10Proc");
    EXPECT_EQ(ReplaceAll("aaa", "a", "aa"), "aaaaaa"); // inserted text not searched again
    EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
    // Each piece is followed by a blank, the last one included. Width 0 leaves the text in one
    // piece.
    EXPECT_EQ(WrapByWidth("abcdefg", 6), "abcdef g ");
    EXPECT_EQ(WrapByWidth("abc", 6), "abc ");
    EXPECT_EQ(WrapByWidth("Matemātika", 6), "Matemā tika ");
    EXPECT_EQ(WrapByWidth("ab cd ef", 3), "ab cd ef ");
    EXPECT_EQ(WrapByWidth("", 6), "");
    EXPECT_EQ(WrapByWidth("abc", 0), "abc ");
    EXPECT_EQ(StripLatvianDiacritics("ĀČĒĢĪĶĻŅŠŪŽ āčēģīķļņšūž Öx"), "ACEGIKLNSUZ acegiklnsuz Öx");
    EXPECT_EQ(StripLatvianDiacritics("Rīgas Valsts tehnikums"), "Rigas Valsts tehnikums");
}

// A count takes the singular after 1, 21, 101 … but not after 11, 111 ….
TEST(CountWord, SingularAfterAnEndingOneButNotEleven)
{
    // The last two digits decide: 1001 ends in 01 and is singular, 3011 ends in 11 and is plural.
    // The sign does not matter.
    const struct {
        qint64 n;
        const char* word;
    } cases[] = {{1, "studentam"},    {2, "studentiem"},   {11, "studentiem"}, {21, "studentam"},
                 {101, "studentam"},  {111, "studentiem"}, {0, "studentiem"},  {1001, "studentam"},
                 {3011, "studentiem"}, {-1, "studentam"}};
    for (const auto& c : cases)
        EXPECT_EQ(kv::core::CountWord(c.n, "studentam", "studentiem"), c.word) << c.n;
}
