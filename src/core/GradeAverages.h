#pragma once

// The grade averages of the system's outputs, in one place. Each output
// averages by a rule of its own, because its document asks so; the rules
// and how they differ are stated here once, and every output computes its
// average through GradeAverage with its rule.
//
//   kv::core::GradeAverage a(kv::core::AverageRule::ResultsWorkbook);
//   for (…) a.add(mark, kind, credits);
//   if (const std::optional<double> v = a.value()) …
//
// Kinds (O_ATZIMES.VEIDS): 0 exam, 1 graded pass, 2 course paper (the kinds
// graded with a mark), 3 pass without a mark, 4 recognised.

#include <optional>

namespace kv::core {

// Whether a kind is graded with a mark (exam, graded pass, course paper).
bool IsMarkedGradeKind(int kind);

// Credits as the rating reads them: the stored value rounded to a whole
// number, a half to the even neighbour (2.5 → 2, 3.5 → 4, 0.4 → 0).
double WholeCredits(double credits);

enum class AverageRule {
    // The results-by-course workbook ("VIDĒJĀ ATZĪME"): every row of the
    // marked kinds, weighted by the grade row's credits as stored. A row not
    // graded yet (mark 0) counts with its 0, as the sheet lists it.
    ResultsWorkbook,
    // The rating workbook: every mark above 0 of the rows the rating reads
    // (passes without a mark it does not read at all), weighted by whole
    // credits (WholeCredits) of what the caller gives: the grade row's on
    // the programme-and-year sheets, the course's own on the programme
    // summary sheets.
    Rating,
    // The results-by-course printout ("Vid. atz."): the plain mean of the
    // marks the row prints as numbers: an exam always (not graded yet: its
    // 0), a graded pass or course paper when its mark is not 0; passes
    // without a mark and recognised courses never. Credits do not weigh.
    CourseResults,
    // The diploma supplement and the final grades by course: the final mark of
    // each course of a marked kind, whatever the mark, weighted by its credits.
    FinalGrades,
};

class GradeAverage {
public:
    explicit GradeAverage(AverageRule rule)
        : m_rule(rule)
    {
    }
    // Whether a row with this mark and kind counts under the rule.
    bool counts(int mark, int kind) const;
    // Adds one row; a row the rule does not count changes nothing.
    void add(int mark, int kind, double credits);
    // The sum of mark × weight over the counted rows, divided by the sum of
    // their weights; nothing when no weight counted (the sum is 0, or below
    // it where credits weigh).
    std::optional<double> value() const;

private:
    AverageRule m_rule;
    double m_weighted = 0;
    double m_weights = 0;
};

} // namespace kv::core
