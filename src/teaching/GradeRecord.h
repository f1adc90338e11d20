#pragma once

// One grade row as the one-grade editor edits it, without widgets: the
// columns it writes and its rules as a record-editor description. The shared
// record editing saves it: a new grade or a copy takes its key from
// INSERT … RETURNING; an edit writes only the columns the user changed and
// only while they still hold what the editor read; a copy is stored only
// when it is saved.

#include "core/RecordStore.h"
#include "core/ui/RecordEditing.h"

#include <QString>
#include <functional>

namespace kv::db {
class Transaction;
}

namespace kv::teaching {

namespace tables {
// O_ATZIMES as the one-grade editor writes it (the key, the editor's columns,
// the audit columns).
const kv::core::TableDef& O_ATZIMES();
} // namespace tables

// The editor's checks in their order: the course, the teacher, the mark
// (0-10), credits and ECTS points (not negative), the sheet number (0 or
// more), then a second grade of the student for the same course, semester
// and study year (the row itself excluded). A new grade or a copy starts
// with the student `student()` names. Each save writes two log rows ("J" or
// "L"): the course's name, and the grade's values as a note.
kv::ui::EditorSpec GradeEditorSpec(std::function<int()> student);

// The teacher's academic position (empty for none).
QString TeacherPost(kv::db::Transaction& tr, int teacher);

} // namespace kv::teaching
