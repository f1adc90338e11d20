/*
 * Hooks the e-learning windows into the registry as factories keyed by window id, so a window
 * object is created only when its factory is called, and provides the picker of Moodle
 * assignments.
 */
#include "elearning/RegisterElearning.h"

#include "core/Registry.h"
#include "core/WindowIds.h"
#include "elearning/Moodle.h"
#include "elearning/TMoodleExchange.h"
#include "elearning/TO_Materiali.h"
#include "elearning/TO_Tests.h"
#include "elearning/TPiekluveTestiemMaterialiem.h"
#include "elearning/TTestsProcess.h"
#include "elearning/TTestuRezultati.h"

namespace kv::elearning {

void RegisterElearning(kv::core::Registry& r)
{
    r.addWindow(kv::ids::Materials, [](QWidget* owner) { return new TO_Materiali(owner); });
    r.addWindow(kv::ids::TestAuthoring, [](QWidget* owner) { return new TO_Tests(owner); });
    r.addWindow(kv::ids::TestTaking, [](QWidget* owner) { return new TTestsProcess(owner); });
    r.addWindow(kv::ids::TestReports, [](QWidget* owner) { return new TTestuRezultati(owner); });
    r.addWindow(kv::ids::AccessPeriods, [](QWidget* owner) { return new TPiekluveTestiemMaterialiem(owner); });
    r.addWindow(kv::ids::Moodle, [](QWidget* owner) { return new TMoodleExchange(owner); });
    // Static because the registry is handed a bare address; a local object would be gone once this
    // function returns.
    static MoodleAssignmentPicker picker;
    r.provide<kv::core::AssignmentPicker>(&picker);
}

} // namespace kv::elearning
