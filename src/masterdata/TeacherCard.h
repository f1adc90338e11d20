#pragma once

// The teacher card's rules without widgets: the ordered checks of a save and
// the operation-log number.
//
//   kv::ui::RecordEditing e(TeacherEditorSpec());
//   e.open(0);
//   e.record()["VARDS"] = "Anna"; e.record()["UZVARDS"] = "Liepa";
//   auto res = e.save();                // logged as "Anna Liepa"

#include "core/ui/RecordEditing.h"

namespace kv::masterdata {

// N_PASNIEDZEJS: first name, then surname; the log names the teacher as "first name surname".
kv::ui::EditorSpec TeacherEditorSpec();

} // namespace kv::masterdata
