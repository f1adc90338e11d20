#include "elearning/RegisterElearning.h"

#include "core/Registry.h"
#include "elearning/Moodle.h"

namespace kv::elearning {

void RegisterElearning(kv::core::Registry& r)
{
    static MoodleAssignmentPicker picker;
    r.provide<kv::core::AssignmentPicker>(&picker);
}

} // namespace kv::elearning
