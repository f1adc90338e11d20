/*
 * Checks how semesters are read from their text list, which one is offered for a given day, and
 * how a semester is cut into weeks. Most tests need no database: they parse a text and hand the
 * entries to the functions that pick years, numbers, a default or weeks. Today's date is passed
 * in, so the results do not depend on the day of the run. The last test uses the database fixture,
 * because there the text list is merged with rows of N_SEMESTRI.
 */
#include "TimetableFixture.h"
#include "teaching/Semesters.h"

#include <gtest/gtest.h>

using namespace kv::teaching;

namespace {
QDate d(int y, int m, int day) { return QDate(y, m, day); }
}

TEST(SemesterList, ReadsGoodLinesAndLeavesOutMalformedOnes)
{
    struct Case {
        const char* line;
        bool read;
    } cases[] = {
        {"2023/2024|2|05.02.2024|16.06.2024", true},
        {"2023/2024|1|01.09.2023 00:00:00|31.01.2024 23:59", true}, // a time after the date
        {"2022/2023|1|01.09.2022|31.01.2023|LV|Rudens|L-1", true},   // further fields are ignored
        {"2023/2024|x|05.02.2024|16.06.2024", false},                // number
        {"2023/2024|2|5.2.2024|16.06.2024", true},                   // d.M.yyyy, as every date the program reads
        {"2023/2024|2|2024-02-05|16.06.2024", false},                // not a date of ours
        {"2023/2024|2|05.02.2024", false},                           // a field short
        {"|2|05.02.2024|16.06.2024", false},                         // no year
        {"2023/2024|2|16.06.2024|05.02.2024", false},                // runs backwards
        {"2023/2024|2|31.02.2024|16.06.2024", false},                // no such day
        {"", false},
    };
    for (const Case& c : cases) {
        // Each line is parsed alone, so one entry or none shows directly whether it was accepted.
        const auto entries = ParseSemesterList(QString::fromUtf8(c.line));
        EXPECT_EQ(entries.size(), c.read ? 1 : 0) << c.line;
    }
    // Line ends may be CR LF, blanks around the number are dropped, a bad line in the middle does
    // not stop the reading, and the last line needs no line break.
    const auto e = ParseSemesterList(QStringLiteral("2023/2024| 2 |05.02.2024|16.06.2024\r\nbad\r\n2024/2025|1|02.09.2024|31.01.2025"));
    ASSERT_EQ(e.size(), 2);
    EXPECT_EQ(e[0].year, "2023/2024");
    EXPECT_EQ(e[0].number, 2);
    EXPECT_EQ(e[0].first, d(2024, 2, 5));
    EXPECT_EQ(e[0].last, d(2024, 6, 16));
    EXPECT_EQ(e[1].year, "2024/2025");
}

TEST(SemesterList, ReadsAtMostAHundredEntries)
{
    QString text;
    for (int i = 0; i < 130; ++i)
        text += QStringLiteral("%1/%2|1|01.09.%1|31.01.%2\n").arg(1900 + i).arg(1901 + i);
    const auto e = ParseSemesterList(text);
    ASSERT_EQ(e.size(), MaxListedSemesters);
    // The first entries are kept and the rest dropped: counting from 1900/1901, the hundredth is
    // 1999/2000, and the thirty after it are left out.
    EXPECT_EQ(e.last().year, "1999/2000");
}

TEST(SemesterList, YearsAndNumbersOnceInOrderOfFirstAppearance)
{
    const auto e = ParseSemesterList(QStringLiteral("2024/2025|1|02.09.2024|31.01.2025\n2023/2024|2|05.02.2024|16.06.2024\n"
                                                    "2024/2025|2|03.02.2025|15.06.2025\n"));
    // Order follows the text and not the calendar, so 2024/2025 stays in front, and its second
    // line adds only a new number.
    EXPECT_EQ(SemesterYears(e), QStringList({"2024/2025", "2023/2024"}));
    EXPECT_EQ(SemesterNumbers(e), QStringList({"1", "2"}));
}

TEST(SemesterDefault, IsTheSemesterWhoseDaysHoldToday)
{
    const auto e = ParseSemesterList(QStringLiteral("2023/2024|1|04.09.2023|28.01.2024\n"
                                                    "2023/2024|2|05.02.2024|16.06.2024\n"
                                                    "2024/2025|1|02.09.2024|26.01.2025\n"));
    // The expected value is an index into the list. 01.02.2024 lies between the end on 28.01 and
    // the start on 05.02, so it gives index 1. A day before all semesters likewise takes the next
    // to begin, index 0.
    struct Case {
        QDate today;
        int expected;
    } cases[] = {
        {d(2024, 2, 20), 1},  // February: the spring semester of 2023/2024, not 2024/2025
        {d(2024, 10, 14), 2}, // October: the autumn semester of 2024/2025
        {d(2024, 2, 1), 1},   // between two semesters: the next one to begin
        {d(2024, 7, 10), 2},
        {d(2025, 3, 1), 2},   // after the last: the one that ended last
        {d(2023, 1, 1), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DefaultSemester(e, c.today), c.expected) << c.today.toString().toStdString();
    // An empty list has no index to give, so callers must check for -1 before using the result.
    EXPECT_EQ(DefaultSemester({}, d(2024, 2, 20)), -1);
}

TEST(SemesterWeeks, FirstWeekFromAMidweekStartToSundayThenMondayToSunday)
{
    // 7 February 2024 is a Wednesday. The weeks are 7 to 11, 12 to 18 and 19 to 25 February, 26
    // February to 3 March, and 4 to 6 March, which makes five.
    const auto weeks = SplitWeeks(d(2024, 2, 7), d(2024, 3, 6));
    ASSERT_EQ(weeks.size(), 5);
    EXPECT_EQ(weeks[0].first, d(2024, 2, 7));
    EXPECT_EQ(weeks[0].last, d(2024, 2, 11));
    EXPECT_EQ(weeks[1].first, d(2024, 2, 12));
    EXPECT_EQ(weeks[1].last, d(2024, 2, 18));
    EXPECT_EQ(weeks[4].first, d(2024, 3, 4));
    EXPECT_EQ(weeks[4].last, d(2024, 3, 6)); // ends on the semester's last day

    // one day; a Sunday start; a pair the list does not hold gives today's week of one day
    EXPECT_EQ(SplitWeeks(d(2024, 2, 7), d(2024, 2, 7)).size(), 1);
    // A semester that begins on a Sunday has a first week of that single day, and Monday opens the
    // second.
    const auto sunday = SplitWeeks(d(2024, 2, 11), d(2024, 2, 12));
    ASSERT_EQ(sunday.size(), 2);
    EXPECT_EQ(sunday[0].last, d(2024, 2, 11));
    const auto e = ParseSemesterList(QStringLiteral("2023/2024|2|07.02.2024|06.03.2024"));
    // Today is far outside the semester and has no effect when the year and number are found.
    EXPECT_EQ(SemesterWeeks(e, "2023/2024", "2", d(2030, 1, 1)).size(), 5);
    const auto none = SemesterWeeks(e, "2023/2024", "1", d(2030, 1, 2));
    ASSERT_EQ(none.size(), 1);
    EXPECT_EQ(none[0].first, d(2030, 1, 2));
    EXPECT_EQ(none[0].last, d(2030, 1, 2));
}

class SemesterSources : public kv::test::TimetableTest {};

TEST_F(SemesterSources, TheTextListFirstThenSemesterRowsItDoesNotName)
{
    // The line break is added with ASCII_CHAR, since an SQL text literal knows no escape for it.
    exec("UPDATE N_ISI SET SEMESTRI = '2023/2024|2|05.02.2024|16.06.2024' || ASCII_CHAR(10)");
    const int p1 = addProgramme("ITP"), p2 = addProgramme("GRM");
    for (const auto& [year, number, from, to, programme] :
         std::initializer_list<std::tuple<const char*, int, QDate, QDate, int>>{
             {"2023/2024", 2, d(2024, 2, 1), d(2024, 6, 1), p1}, // named by the text: the text's dates stay
             {"2024/2025", 1, d(2024, 9, 2), d(2025, 1, 20), p1},
             {"2024/2025", 1, d(2024, 9, 9), d(2025, 1, 26), p2}, // one pair over two programmes
         })
        exec("INSERT INTO N_SEMESTRI (MACIBU_GADS, SEMESTRIS, DATUMS_NO, DATUMS_LIDZ, ISSTUDPROGR, GNOS) "
             "VALUES (:Y, :N, :F, :T, :P, 'S')",
             {{"Y", year}, {"N", number}, {"F", from}, {"T", to}, {"P", programme}});
    // The pair named by the text appears once with the text's dates, starting on 5 and not 1
    // February. The two programme rows for 2024/2025 become one entry from the earlier start, 2
    // September, to the later end, 26 January.
    const auto e = ReadSemesters(tr());
    ASSERT_EQ(e.size(), 2);
    EXPECT_EQ(e[0].first, d(2024, 2, 5));
    EXPECT_EQ(e[1].year, "2024/2025");
    EXPECT_EQ(e[1].first, d(2024, 9, 2));
    EXPECT_EQ(e[1].last, d(2025, 1, 26));
}
