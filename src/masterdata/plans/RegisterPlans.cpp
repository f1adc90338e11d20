/*
 * Ties the study-plans window id to a factory that builds a new TO_StudPlans for the given owner.
 */
#include "masterdata/plans/RegisterPlans.h"

#include "core/WindowIds.h"
#include "core/Registry.h"
#include "masterdata/plans/TO_StudPlans.h"

namespace kv::masterdata {

void RegisterStudyPlanWindows(kv::core::Registry& registry)
{
    registry.addWindow(QString::fromLatin1(kv::ids::StudyPlans), [](QWidget* owner) { return new TO_StudPlans(owner); });
}

} // namespace kv::masterdata
