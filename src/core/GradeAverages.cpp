/*
 * Computes weighted grade means by a rule fixed at construction. add() asks counts() whether a row
 * belongs, picks its weight by the rule and adds to two running sums, which value() divides
 * without changing them, so more rows may follow.
 */
#include "core/GradeAverages.h"

#include <cmath>

namespace kv::core {

bool IsMarkedGradeKind(int kind)
{
    return kind == 0 || kind == 1 || kind == 2;
}

double WholeCredits(double credits)
{
    const double down = std::floor(credits);
    const double rest = credits - down;
    // A half is exact in binary, so this comparison holds: 2.5 stays at the even 2, 3.5 goes up to
    // 4.
    if (rest != 0.5)
        return rest < 0.5 ? down : down + 1;
    return std::fmod(down, 2.0) == 0 ? down : down + 1;
}

bool GradeAverage::counts(int mark, int kind) const
{
    switch (m_rule) {
    case AverageRule::ResultsWorkbook:
        return IsMarkedGradeKind(kind) && mark >= 0;
    case AverageRule::Rating:
        return mark > 0;
    case AverageRule::CourseResults:
        // An exam leaves before the mark is tested, so its 0 counts.
        if (kind == 0)
            return true;
        return kind != 3 && kind != 4 && mark != 0;
    case AverageRule::FinalGrades:
        return IsMarkedGradeKind(kind);
    }
    return false;
}

void GradeAverage::add(int mark, int kind, double credits)
{
    if (!counts(mark, kind))
        return;
    double weight = credits;
    if (m_rule == AverageRule::CourseResults)
        weight = 1.0;
    else if (m_rule == AverageRule::Rating)
        weight = WholeCredits(credits);
    m_weighted += mark * weight;
    m_weights += weight;
}

std::optional<double> GradeAverage::value() const
{
    // the final grades were always averaged over any non-zero sum of credits
    const bool any = m_rule == AverageRule::FinalGrades ? m_weights != 0 : m_weights > 0;
    // Also keeps a zero sum out of the division below.
    if (!any)
        return std::nullopt;
    return m_weighted / m_weights;
}

} // namespace kv::core
