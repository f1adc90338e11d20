#include "app/Registration.h"

#include "affairs/RegisterAffairs.h"
#include "core/admin/RegisterAdmin.h"
#include "core/dialogs/TAtkartojasPersKodi.h"
#include "documents/RegisterDocuments.h"

namespace kv::app {

void RegisterSubsystems()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    kv::affairs::RegisterAffairs();
    kv::core::InstallPersonalCodeChooser();
    kv::core::RegisterAdminWindows();
    kv::documents::RegisterDocuments();
}

} // namespace kv::app
