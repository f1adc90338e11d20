#include "app/Registration.h"

#include "affairs/RegisterAffairs.h"

namespace kv::app {

void RegisterSubsystems()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    kv::affairs::RegisterAffairs();
}

} // namespace kv::app
