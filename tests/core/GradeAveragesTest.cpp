#include "core/GradeAverages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

using kv::core::AverageRule;
using kv::core::GradeAverage;

namespace {

// One student's rows: (mark, kind, credits).
using Rows = std::vector<std::tuple<int, int, double>>;

std::optional<double> averageOf(AverageRule rule, const Rows& rows)
{
    GradeAverage a(rule);
    for (const auto& [mark, kind, credits] : rows)
        a.add(mark, kind, credits);
    return a.value();
}

} // namespace

// Each output's rule on the same rows: where they part is where their
// documents part.
TEST(GradeAverages, EachRuleOnTheSameRows)
{
    // an exam 8 (2 credits), a course paper 6 (4), a pass 1 (3), a recognised 9 (5), an exam not graded yet (1)
    const Rows rows{{8, 0, 2}, {6, 2, 4}, {1, 3, 3}, {9, 4, 5}, {0, 0, 1}};
    const struct {
        AverageRule rule;
        double expected;
    } cases[] = {
        {AverageRule::ResultsWorkbook, 40.0 / 6},          // marked kinds, graded, by credits
        {AverageRule::Rating, (16 + 24 + 3 + 45) / 14.0},  // every mark above 0, by credits
        {AverageRule::CourseResults, 7.0},                 // plain mean of the graded marked kinds
        {AverageRule::FinalGrades, 40.0 / 7},              // marked kinds, the 0 counted, by credits
    };
    for (const auto& c : cases) {
        const std::optional<double> v = averageOf(c.rule, rows);
        ASSERT_TRUE(v.has_value()) << int(c.rule);
        EXPECT_NEAR(*v, c.expected, 1e-12) << int(c.rule);
    }
    // the rating's example: marks 7 and 8 with 3 credits each
    EXPECT_NEAR(*averageOf(AverageRule::Rating, {{7, 0, 3}, {8, 1, 3}}), 7.5, 1e-12);
}

TEST(GradeAverages, NothingToAverage)
{
    const struct {
        AverageRule rule;
        Rows rows;
    } cases[] = {
        {AverageRule::ResultsWorkbook, {}},
        {AverageRule::ResultsWorkbook, {{0, 0, 3}, {9, 3, 2}, {9, 4, 2}}}, // not graded, a pass, recognised
        {AverageRule::ResultsWorkbook, {{8, 0, 0}}},                       // no credits
        {AverageRule::Rating, {{0, 0, 2}}},
        {AverageRule::CourseResults, {{0, 1, 2}, {7, 3, 2}}},
        {AverageRule::FinalGrades, {{9, 3, 2}, {9, 4, 2}}},
        {AverageRule::FinalGrades, {{9, 0, 0}}},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(averageOf(c.rule, c.rows).has_value()) << int(c.rule) << " " << c.rows.size();
    // credits do not weigh the printout's plain mean: a course without them still counts
    EXPECT_NEAR(*averageOf(AverageRule::CourseResults, {{6, 0, 0}, {9, 1, 5}}), 7.5, 1e-12);
}
