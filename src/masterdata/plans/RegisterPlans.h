#pragma once

namespace kv::masterdata {

// Adds the study-plans window (kv::ids::StudyPlans) to the window registry.
void RegisterStudyPlanWindows();

} // namespace kv::masterdata
