#include "affairs/RegisterAffairs.h"

#include "affairs/OrderKinds.h"
#include "core/Startup.h"

namespace kv::affairs {

void RegisterAffairs()
{
    // after the placeholder rows of rooms and fee items, before the semesters
    kv::core::RegisterStartupStep(50, &SeedOrderKinds);
}

} // namespace kv::affairs
