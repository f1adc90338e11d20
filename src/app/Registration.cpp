/*
 * Empties the shared registry and has each subsystem add its entries to it in a fixed sequence.
 * The functions called here belong to the subsystems; a new one needs its include and its call in
 * this list.
 */
#include "app/Registration.h"

#include "affairs/RegisterAffairs.h"
#include "affairs/printouts/StudentPrintouts.h"
#include "core/Registry.h"
#include "core/admin/RegisterAdmin.h"
#include "core/dialogs/TAtkartojasPersKodi.h"
#include "documents/RegisterDocuments.h"
#include "elearning/RegisterElearning.h"
#include "finance/RegisterFinance.h"
#include "listgen/RegisterListGen.h"
#include "masterdata/RegisterMasterData.h"
#include "masterdata/plans/RegisterPlans.h"
#include "masterdata/students/RegisterStudents.h"
#include "statereports/RegisterStateReports.h"
#include "teaching/RegisterTeaching.h"

namespace kv::app {

void RegisterSubsystems()
{
    // Every subsystem fills the one registry; the order only matters for
    // start-up steps of equal order, which run in the order added.
    kv::core::Registry& r = kv::core::Registry::instance();
    // Cleared first, so that a repeated call does not add to the entries of the one before.
    // Whatever was registered earlier is lost, so nothing may be added ahead of this function.
    r.clear();
    kv::core::RegisterCoreDialogs(r);
    kv::core::RegisterAdminWindows(r);
    kv::masterdata::RegisterMasterDataWindows(r);
    kv::masterdata::RegisterStudentWindows(r);
    kv::masterdata::RegisterStudyPlanWindows(r);
    kv::documents::RegisterDocuments(r);
    kv::affairs::RegisterAffairs(r);
    // The affairs subsystem has a second function for its printouts, so both calls are needed.
    kv::affairs::RegisterAffairsPrintouts(r);
    kv::teaching::RegisterTeaching(r);
    kv::finance::RegisterFinance(r);
    kv::elearning::RegisterElearning(r);
    kv::statereports::RegisterStateReports(r);
    kv::listgen::RegisterListGen(r);
}

} // namespace kv::app
