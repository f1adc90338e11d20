/*
 * Checks the average mark a student gets under four rules. Rows of mark, kind and credits go one
 * by one into a GradeAverage made for one rule, and its value is compared with a result worked out
 * by hand. The rule decides which kinds count, whether a mark of 0 counts and how credits weigh.
 * The value is empty when nothing countable remains, which is not the same as an average of 0.
 */
#include "core/GradeAverages.h"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>
#include <vector>

using kv::core::AverageRule;
using kv::core::GradeAverage;

namespace {

// One student's rows: (mark, kind, credits). Kinds: 0 exam, 1 graded pass,
// 2 course paper, 3 pass without a mark, 4 recognised.
using Rows = std::vector<std::tuple<int, int, double>>;

struct Case {
    Rows rows;
    std::optional<double> expected; // worked out by hand
    const char* why;
};

// Each case needs a GradeAverage of its own, because add accumulates. Whether there is a value is
// compared first, so an empty result is never dereferenced, and the small tolerance allows for
// fractions such as 40 / 6.
void check(AverageRule rule, const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        GradeAverage a(rule);
        for (const auto& [mark, kind, credits] : c.rows)
            a.add(mark, kind, credits);
        const std::optional<double> v = a.value();
        ASSERT_EQ(v.has_value(), c.expected.has_value()) << c.why;
        if (v) {
            EXPECT_NEAR(*v, *c.expected, 1e-12) << c.why;
        }
    }
}

} // namespace

TEST(GradeAverages, ResultsWorkbookWeighsStoredCreditsAndCountsMarksOfZero)
{
    check(AverageRule::ResultsWorkbook, {
        {{{8, 0, 2}, {6, 2, 4}}, 40.0 / 6, "8 × 2 and 6 × 4 over 6 credits"},
        {{{0, 0, 3}, {7, 1, 3}}, 3.5, "a row not graded yet counts with its 0: 21 / 6"},
        {{{0, 0, 3}}, 0.0, "only a row not graded yet: the average is 0"},
        {{{7, 1, 2.5}, {5, 0, 2.5}}, 6.0, "credits as stored: (17.5 + 12.5) / 5"},
        {{{8, 0, 2}, {9, 3, 2}, {9, 4, 2}}, 8.0, "a pass and a recognised course never weigh"},
        {{}, std::nullopt, "no rows"},
        {{{9, 3, 2}, {9, 4, 2}}, std::nullopt, "only a pass and a recognised course"},
        {{{8, 0, 0}}, std::nullopt, "no credits"},
    });
}

// Here the mark decides, not the recognised kind: 9 and 5 with 2 credits each give 28 / 4 = 7.
// Credits are made whole before they weigh, so a row can drop out entirely.
TEST(GradeAverages, RatingWeighsWholeCreditsOfMarksAboveZero)
{
    check(AverageRule::Rating, {
        {{{8, 0, 2}, {6, 1, 4}}, 40.0 / 6, "8 × 2 and 6 × 4: printed 6.67"},
        {{{7, 0, 3}, {8, 1, 3}}, 7.5, "7 and 8 with 3 credits each"},
        {{{8, 0, 2.5}, {6, 0, 4}}, 40.0 / 6, "2.5 credits count as 2: (16 + 24) / 6"},
        {{{8, 0, 3.5}, {6, 0, 2}}, 44.0 / 6, "3.5 credits count as 4: (32 + 12) / 6"},
        {{{9, 0, 0.4}, {6, 0, 2}}, 6.0, "0.4 credits count as 0: the 9 adds nothing"},
        {{{0, 0, 2}, {7, 2, 2}}, 7.0, "a mark of 0 is not counted"},
        {{{9, 4, 2}, {5, 0, 2}}, 7.0, "a recognised course with a mark counts"},
        {{{0, 0, 2}}, std::nullopt, "all marks 0"},
        {{{9, 0, 0.4}}, std::nullopt, "whole credits 0"},
    });
}

// Ordinary rounding would turn 2.5 into 3; here it becomes 2, while 3.5 becomes 4. Only exact
// halves are affected: 2.51 still gives 3.
TEST(GradeAverages, WholeCreditsRoundAHalfToTheEvenNeighbour)
{
    const struct {
        double stored, whole;
    } cases[] = {{2.5, 2}, {3.5, 4}, {0.4, 0}, {0.5, 0}, {1.5, 2}, {4.5, 4}, {2, 2}, {2.49, 2}, {2.51, 3}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(kv::core::WholeCredits(c.stored), c.whole) << c.stored;
}

// A 0 is treated by kind: for an exam it counts, (0 + 8) / 2 = 4, while for a graded pass the row
// is left out. Credits play no part, so 6 with none and 9 with five give 7.5.
TEST(GradeAverages, CourseResultsMeanOfTheMarksPrintedAsNumbers)
{
    check(AverageRule::CourseResults, {
        {{{0, 0, 2}, {8, 0, 3}}, 4.0, "an exam not graded yet prints 0 and lowers the mean"},
        {{{0, 1, 2}, {7, 2, 2}}, 7.0, "a graded pass without a mark prints nothing and is left out"},
        {{{6, 0, 2}, {1, 3, 3}, {0, 3, 2}}, 6.0, "passes without a mark never count, given or not"},
        {{{9, 4, 5}, {7, 0, 0}}, 7.0, "a recognised course never counts; credits do not weigh"},
        {{{6, 0, 0}, {9, 1, 5}}, 7.5, "plain mean"},
        {{{0, 1, 2}, {7, 3, 2}, {9, 4, 2}}, std::nullopt, "no mark printed as a number"},
        {{}, std::nullopt, "no rows"},
    });
}

// A mark of 0 keeps its credits in the divisor, unlike under Rating: (0 × 1 + 8 × 2) / 3 = 16 / 3.
TEST(GradeAverages, FinalGradesWeighCreditsOfEveryMarkedRow)
{
    check(AverageRule::FinalGrades, {
        {{{8, 0, 4}, {5, 1, 2}}, 7.0, "(32 + 10) / 6"},
        {{{7, 0, 1}, {8, 2, 1}}, 7.5, "7 and 8 with 1 credit each"},
        {{{0, 0, 1}, {8, 0, 2}}, 16.0 / 3, "a mark of 0 counts"},
        {{{9, 3, 2}, {6, 0, 2}}, 6.0, "a pass without a mark does not"},
        {{{9, 3, 2}, {9, 4, 2}}, std::nullopt, "only a pass and a recognised course"},
        {{{9, 0, 0}}, std::nullopt, "no credits"},
    });
}
