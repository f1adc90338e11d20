#include "app/Registration.h"

#include "affairs/RegisterAffairs.h"
#include "affairs/printouts/StudentPrintouts.h"
#include "core/admin/RegisterAdmin.h"
#include "core/dialogs/TAtkartojasPersKodi.h"
#include "documents/RegisterDocuments.h"
#include "finance/RegisterFinance.h"
#include "masterdata/RegisterMasterData.h"
#include "masterdata/plans/RegisterPlans.h"
#include "masterdata/students/RegisterStudents.h"

namespace kv::app {

void RegisterSubsystems()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    kv::affairs::RegisterAffairs();
    // printout openers first: the windows read them when they build their menus
    kv::affairs::RegisterPrintouts();
    kv::core::InstallPersonalCodeChooser();
    kv::core::RegisterAdminWindows();
    kv::documents::RegisterDocuments();
    kv::finance::RegisterFinance();
    kv::masterdata::RegisterMasterDataWindows();
    kv::masterdata::RegisterStudentWindows();
    kv::masterdata::RegisterStudyPlanWindows();
}

} // namespace kv::app
