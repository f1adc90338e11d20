#include "affairs/RegisterAffairs.h"

#include "affairs/OrderKinds.h"
#include "core/Registry.h"

namespace kv::affairs {

void RegisterAffairs(kv::core::Registry& registry)
{
    // after the placeholder rows of rooms and fee items, before the semesters
    registry.addStartupStep(50, &SeedOrderKinds);
}

} // namespace kv::affairs
