/*
 * Pins the shared rules of the state reports for study ends, study lengths, row codes and
 * admission years. The functions are called directly with fixed values, so no test here needs the
 * database.
 */
#include "statereports/StatDefinitions.h"

#include <gtest/gtest.h>

using namespace kv::statereports;

TEST(StateReportDefinitions, StudyEndTextFromStartYearAndLength)
{
    struct Case {
        double length;
        const char* end;
    };
    // Whole lengths end in June: 2013 + 2 gives 2015. A fraction with a month falls a year
    // further, as 2.5 gives 2013 + 2 + 1 = 2016, but 2.05 yields the bare year.
    const Case cases[] = {{2, "2015 Jūn"}, {2.5, "2016 Jan"}, {3.4, "2017 Dec"}, {2.05, "2015"},
                          {1.1, "2015 Sep"}, {3.9, "2017 Mai"}, {4, "2017 Jūn"}};
    for (const Case& c : cases)
        EXPECT_EQ(StudyEndText(2013, LengthHundredths(c.length)), QString::fromUtf8(c.end)) << c.length;
    // read as a decimal: 3.4 never becomes 3.3999…
    EXPECT_EQ(LengthHundredths(3.4), 340);
    EXPECT_EQ(LengthText(LengthHundredths(3.4)), QStringLiteral("3.4"));
    EXPECT_EQ(LengthText(LengthHundredths(2)), QStringLiteral("2.0"));
}

TEST(StateReportDefinitions, RowCodesOfTheProgrammeGroups)
{
    EXPECT_EQ(RowCode(DetailPrefix(1, 410), 2), QStringLiteral("1102"));
    EXPECT_EQ(RowCode(DetailPrefix(1, 410), 10), QStringLiteral("1110"));
    EXPECT_EQ(RowCode(DetailPrefix(1, 421), 9), QStringLiteral("1209"));
    // After 421 the number 10 makes the code five digits long, so codes have no fixed width.
    EXPECT_EQ(RowCode(DetailPrefix(1, 421), 10), QStringLiteral("12010"));
    EXPECT_EQ(RowCode(DetailPrefix(3, 422), 2), QStringLiteral("3252"));
    const QList<int> flags = {410, 421, 422, 430, 440, 450, 460, 470, 480, 510};
    const QList<int> table1 = {1100, 1200, 1250, 1300, 1400, 1500, 1600, 1700, 1800, 1900};
    for (int i = 0; i < flags.size(); ++i) {
        EXPECT_EQ(GroupRowCode(1, flags[i]), table1[i]);
        EXPECT_EQ(GroupRowCode(3, flags[i]), table1[i] + 2000);
    }
}

TEST(StateReportDefinitions, AdmissionWindowsOfConsecutiveYearsDoNotOverlap)
{
    const DateWindow a = AdmissionWindow(2024);
    const DateWindow b = AdmissionWindow(2025);
    EXPECT_EQ(a.to, QDate(2024, 10, 1));
    EXPECT_EQ(b.from, QDate(2024, 10, 2));
    EXPECT_EQ(a.from, QDate(2023, 10, 2));
}
