#pragma once

// The student register's windows for the rest of the program: the
// registration of the student list, and the shared list, selection dialog
// and card that other windows use as pickers.
//
//   int isn = kv::masterdata::PickStudent(this, currentStudent);   // 0: none ever chosen
//   auto sel = kv::masterdata::SelectStudents(this);               // sel.IsnList "12,34" or empty

#include "masterdata/students/StudentSelection.h"

class QWidget;

namespace kv::core {
class Registry;
}

namespace kv::masterdata {

class TStudentuKlasif;
class TStudentuAtlase;
class Tn_students;

// Adds the student list (kv::ids::Students) to the registry.
void RegisterStudentWindows(kv::core::Registry& registry);

// The one instance of each for the run, created by the first caller (owner
// only matters then).
TStudentuKlasif* SharedStudentList(QWidget* owner);
TStudentuAtlase* SharedStudentSelection(QWidget* owner);
Tn_students* SharedStudentCard(QWidget* owner);

// The student list as a modal picker: positioned on `preset` when it is not
// 0; returns its SelectedIsn after it closes (the row chosen by a double
// click or Enter; else the preset or the previous choice).
int PickStudent(QWidget* owner, int preset = 0);

// The selection dialog shown modally; its key list and filter texts.
StudentSelection SelectStudents(QWidget* owner);

} // namespace kv::masterdata
