/*
 * Hands the registry two window factories, each passing the owner on to a new window, and one
 * shared grade editor.
 */
#include "teaching/RegisterTeaching.h"

#include "core/GradeEditor.h"
#include "core/Registry.h"
#include "core/WindowIds.h"
#include "teaching/TLekcijuPlans.h"
#include "teaching/TO_AtzimesEdit.h"
#include "teaching/To_atzimesSingle.h"

namespace kv::teaching {

void RegisterTeaching(kv::core::Registry& registry)
{
    registry.addWindow(QString::fromLatin1(kv::ids::Timetable), [](QWidget* owner) { return new TLekcijuPlans(owner); });
    registry.addWindow(QString::fromLatin1(kv::ids::GradeSheets), [](QWidget* owner) { return new TO_AtzimesEdit(owner); });
    // Static because the registry gets only its address, so it must outlive this call.
    static GradeEditorDialog gradeEditor;
    registry.provide<kv::core::GradeEditor>(&gradeEditor);
}

} // namespace kv::teaching
