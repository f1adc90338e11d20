#include "core/GradeAverages.h"

namespace kv::core {

bool IsMarkedGradeKind(int kind)
{
    return kind == 0 || kind == 1 || kind == 2;
}

bool GradeAverage::counts(int mark, int kind) const
{
    switch (m_rule) {
    case AverageRule::ResultsWorkbook:
    case AverageRule::CourseResults:
        return IsMarkedGradeKind(kind) && mark > 0;
    case AverageRule::Rating:
        return mark > 0;
    case AverageRule::FinalGrades:
        return IsMarkedGradeKind(kind);
    }
    return false;
}

void GradeAverage::add(int mark, int kind, double credits)
{
    if (!counts(mark, kind))
        return;
    const double weight = m_rule == AverageRule::CourseResults ? 1.0 : credits;
    m_weighted += mark * weight;
    m_weights += weight;
}

std::optional<double> GradeAverage::value() const
{
    // the final grades were always averaged over any non-zero sum of credits
    const bool any = m_rule == AverageRule::FinalGrades ? m_weights != 0 : m_weights > 0;
    if (!any)
        return std::nullopt;
    return m_weighted / m_weights;
}

} // namespace kv::core
