#pragma once

// The rules of the classifier editors without widgets: the name check they
// share, the starting values, and the semester's ordered checks and study year.
//
//   kv::ui::RecordEditing e(SemesterEditorSpec());
//   e.open(0);                          // a new semester: LV, today's study year, today's period
//   e.record()["GNOS"] = "Rudens";
//   auto res = e.save();

#include "core/ui/RecordEditing.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kv::masterdata {

// The one check of the name every classifier editor makes.
kv::ui::FieldCheck NameCheck();

// The editor rules of the classifiers that hold little more than a name
// (N_USERGROUP, N_RAJONS, N_TELPA, N_PRECE): the name check; a new fee item
// starts with the tax rate 22.
kv::ui::EditorSpec SimpleClassifierEditorSpec(const kv::core::TableDef& table);

// The order wording (N_PAVELES): the name check.
kv::ui::EditorSpec OrderWordingEditorSpec();

// The study year that a date falls in: a study year begins on 1 September.
QString CurrentStudyYear(const QDate& today);

// The ordered checks of a semester before it is saved.
QList<kv::ui::FieldCheck> SemesterChecks();

// The semester (N_SEMESTRI): its checks; a new one starts in Latvian, in
// today's study year, with a period of today.
kv::ui::EditorSpec SemesterEditorSpec();

} // namespace kv::masterdata
