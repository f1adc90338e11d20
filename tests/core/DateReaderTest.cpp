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
        {"15.03.99", QDate(2099, 3, 15), QDate()},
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
