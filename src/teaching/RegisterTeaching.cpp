#include "teaching/RegisterTeaching.h"

#include "core/Registry.h"
#include "core/WindowIds.h"
#include "teaching/TLekcijuPlans.h"

namespace kv::teaching {

void RegisterTeaching(kv::core::Registry& registry)
{
    registry.addWindow(QString::fromLatin1(kv::ids::Timetable), [](QWidget* owner) { return new TLekcijuPlans(owner); });
}

} // namespace kv::teaching
