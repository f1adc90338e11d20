#pragma once

namespace kv::core {
class Registry;
}

namespace kv::masterdata {

// Adds the study-plans window (kv::ids::StudyPlans) to the registry.
void RegisterStudyPlanWindows(kv::core::Registry& registry);

} // namespace kv::masterdata
