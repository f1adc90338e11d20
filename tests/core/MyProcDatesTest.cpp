/*
 * Checks date helpers for Latvian date text, month bounds, month shifts and the list of study
 * years. Most cases pass their dates in, but the study year list depends on the current date, so
 * its test fixes the clock and must reset it at the end.
 */
#include "core/MyProcDates.h"
#include "platform/clock/Clock.h"

#include <gtest/gtest.h>

using namespace kv::core;

TEST(Dates, LatvianDateText)
{
    EXPECT_EQ(DateLvText(QDate()), "");
    EXPECT_EQ(DateLvText(QDate(2023, 1, 1)), "2023.gada 01.janvārī");
    EXPECT_EQ(DateLvText(QDate(2024, 3, 5)), "2024.gada 05.martā");
    const char* months[] = {"janvārī", "februārī", "martā", "aprīlī", "maijā", "jūnijā",
                            "jūlijā", "augustā", "septembrī", "oktobrī", "novembrī", "decembrī"};
    // Day 28 exists in each month, so one loop can cover all twelve names.
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(DateLvText(QDate(2021, m, 28)), QStringLiteral("2021.gada 28.") + QString::fromUtf8(months[m - 1]));
}

TEST(Dates, MonthBoundsAndYear)
{
    EXPECT_EQ(LastDayOfMonth(QDate(2024, 2, 1)), QDate(2024, 2, 29));
    EXPECT_EQ(LastDayOfMonth(QDate(2024, 2, 29)), QDate(2024, 2, 29));
    EXPECT_EQ(LastDayOfMonth(QDate(2023, 2, 14)), QDate(2023, 2, 28));
    EXPECT_EQ(LastDayOfMonth(QDate(2023, 12, 10)), QDate(2023, 12, 31));
    EXPECT_EQ(FirstDayOfMonth(QDate(2023, 12, 10)), QDate(2023, 12, 1));
    EXPECT_EQ(YearOfDate(QDate(1999, 12, 31)), 1999);
}

TEST(Dates, AddMonthsKeepDay)
{
    // The day is kept when the target month has it, otherwise the result is day 1 of that same
    // month, not its last day. Going back 13 months from 31 January 2023 reaches December 2021,
    // which has a day 31.
    struct Case {
        int months;
        QDate from, expected;
    } cases[] = {
        {1, QDate(2023, 1, 31), QDate(2023, 2, 1)},     // no 31 February: day 1
        {-1, QDate(2023, 1, 15), QDate(2022, 12, 15)},
        {13, QDate(2023, 5, 10), QDate(2024, 6, 10)},
        {0, QDate(2023, 5, 10), QDate(2023, 5, 10)},
        {-12, QDate(2023, 1, 31), QDate(2022, 1, 31)},
        {-13, QDate(2023, 1, 31), QDate(2021, 12, 31)},
        {-25, QDate(2023, 3, 1), QDate(2021, 2, 1)},
        {12, QDate(2024, 2, 29), QDate(2025, 2, 1)},    // no leap day next year: day 1
        {11, QDate(2023, 1, 30), QDate(2023, 12, 30)},
        {2, QDate(2023, 12, 31), QDate(2024, 2, 1)},
        {1, QDate(2023, 3, 31), QDate(2023, 4, 1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AddMonthsKeepDay(c.months, c.from), c.expected) << c.months << " " << c.from.toString().toStdString();
}

TEST(Dates, StudyYearListRunsToTheNextStudyYear)
{
    // Starting years 2000 to 2032 make 2032 - 2000 + 1 = 33 entries.
    kv::clock::setFixed(QDateTime(QDate(2031, 10, 1), QTime(12, 0)));
    QStringList years = StudyYearList().split(u'\n');
    EXPECT_EQ(years.first(), "2000/2001");
    EXPECT_EQ(years.last(), "2032/2033"); // current 2031/2032, plus one
    EXPECT_EQ(years.size(), 33);
    EXPECT_FALSE(StudyYearList().endsWith(u'\n'));

    // On 31 August the old study year still counts, so the list ends one entry earlier than on 1
    // October.
    kv::clock::setFixed(QDateTime(QDate(2031, 8, 31), QTime(12, 0))); // still 2030/2031
    years = StudyYearList().split(u'\n');
    EXPECT_EQ(years.last(), "2031/2032");
    EXPECT_TRUE(years.contains("2022/2023"));
    // Later tests in the same process would otherwise go on with the fixed time.
    kv::clock::reset();
}
