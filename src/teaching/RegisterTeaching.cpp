#include "teaching/RegisterTeaching.h"

#include "core/WindowIds.h"
#include "core/WindowRegistry.h"
#include "teaching/TLekcijuPlans.h"

namespace kv::teaching {

void RegisterTeaching()
{
    kv::core::WindowRegistry::instance().add(QString::fromLatin1(kv::ids::Timetable),
                                             [](QWidget* owner) { return new TLekcijuPlans(owner); });
}

} // namespace kv::teaching
