// The one reader of typed and imported dates, on both of its roads.

#include "core/DateFormat.h"

#include "platform/clock/Clock.h"

#include <gtest/gtest.h>

using kv::core::DateRoad;
using kv::core::ReadDate;

TEST(DateReader, OneGrammarOnTheTypedAndTheFileRoad)
{
    kv::clock::setFixed(QDateTime(QDate(2026, 3, 15), QTime(9, 0)));
    const struct {
        const char* text;
        QDate typed; // invalid: refused
        QDate file;
    } cases[] = {
        // with points and without, on both roads
        {"01.09.2026", QDate(2026, 9, 1), QDate(2026, 9, 1)},
        {"1.9.2026", QDate(2026, 9, 1), QDate(2026, 9, 1)},
        {" 31.12.2024 ", QDate(2024, 12, 31), QDate(2024, 12, 31)},
        {"01092026", QDate(2026, 9, 1), QDate(2026, 9, 1)},
        {"29022024", QDate(2024, 2, 29), QDate(2024, 2, 29)},
        // the year left out or shortened: typed only (a file is read again on another day)
        {"1.9.26", QDate(2026, 9, 1), QDate()},
        {"010926", QDate(2026, 9, 1), QDate()},
        {"0109", QDate(2026, 9, 1), QDate()},
        {"1.9", QDate(2026, 9, 1), QDate()},
        {"1.9.", QDate(2026, 9, 1), QDate()},
        {"15.03.99", QDate(1999, 3, 15), QDate()},
        // a year of one or three digits is no year
        {"1.9.6", QDate(), QDate()},
        {"1.9.026", QDate(), QDate()},
        // a time after the date: files only
        {"01.09.2026 10:15", QDate(), QDate(2026, 9, 1)},
        {"01092026 10:15:30", QDate(), QDate(2026, 9, 1)},
        {"01.09.2026 25:00", QDate(), QDate()},
        // no date on either road
        {"", QDate(), QDate()},
        {"   ", QDate(), QDate()},
        {"abc", QDate(), QDate()},
        {"aa.bb.cccc", QDate(), QDate()},
        {"31.02.2026", QDate(), QDate()},
        {"29022023", QDate(), QDate()},
        {"13.13.2024", QDate(), QDate()},
        {"1/9/2026", QDate(), QDate()},
        {"1-9-2026", QDate(), QDate()},
        {"2026-09-01", QDate(), QDate()},
        {"1.926", QDate(), QDate()},
        {"1.9.202", QDate(), QDate()},
        {"1.9.20261", QDate(), QDate()},
        {"12345", QDate(), QDate()},
        {"0109202", QDate(), QDate()},
        {"1.2.3.4", QDate(), QDate()},
        {"005.09.2020", QDate(), QDate()},
        {"05.09.-2020", QDate(), QDate()},
        {"5.9.2020 г.", QDate(), QDate()},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(ReadDate(text, DateRoad::Typed), c.typed) << c.text;
        EXPECT_EQ(ReadDate(text, DateRoad::File), c.file) << c.text;
    }
    kv::clock::reset();
}

// The short year and the missing one come from the day the text is typed.
TEST(DateReader, TheTypedYearIsCompletedFromToday)
{
    kv::clock::setFixed(QDateTime(QDate(2101, 1, 2), QTime(9, 0)));
    EXPECT_EQ(ReadDate(QStringLiteral("1.9"), DateRoad::Typed), QDate(2101, 9, 1));
    EXPECT_EQ(ReadDate(QStringLiteral("010905"), DateRoad::Typed), QDate(2105, 9, 1));
    kv::clock::reset();
}

// Two digits name the year ending in them from 79 years before this year to
// 20 after it (a birth date typed "15.03.99" is no date in 2099); the window
// moves with today.
TEST(DateReader, ATwoDigitYearLiesInTheHundredYearsAroundToday)
{
    const struct {
        QDate today;
        const char* text;
        int year;
    } cases[] = {
        {QDate(2026, 12, 16), "15.03.99", 1999},
        {QDate(2026, 12, 16), "150399", 1999},
        {QDate(2026, 12, 16), "1.1.47", 1947}, // the earliest year
        {QDate(2026, 12, 16), "31.12.46", 2046}, // the latest year
        {QDate(2026, 12, 16), "1.9.26", 2026},
        {QDate(2026, 12, 16), "1.9.00", 2000},
        {QDate(2026, 1, 1), "1.1.47", 1947},
        {QDate(2026, 1, 1), "31.12.46", 2046},
        {QDate(2031, 6, 1), "1.1.52", 1952},
        {QDate(2031, 6, 1), "31.12.51", 2051},
        {QDate(2031, 6, 1), "1.9.47", 2047},
        {QDate(2080, 6, 1), "1.9.00", 2100},
        {QDate(2080, 6, 1), "1.9.01", 2001},
    };
    for (const auto& c : cases) {
        kv::clock::setFixed(QDateTime(c.today, QTime(9, 0)));
        EXPECT_EQ(ReadDate(QString::fromLatin1(c.text), DateRoad::Typed).year(), c.year)
            << c.text << " on " << c.today.toString(Qt::ISODate).toStdString();
    }
    kv::clock::reset();
}
