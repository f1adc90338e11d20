#pragma once

// What the student card's tabs list about the loaded student: the orders
// that name the student, the grades (with a passed/failed filter and their
// credit-point total) and the study-plan rows.

#include "core/ui/DeleteRecord.h"
#include "platform/db/Query.h"

#include <QList>
#include <QString>

namespace kv::masterdata {

// The live orders naming :ISSTUDENTS (unsigned ones too), newest first.
QString StudentOrdersSql();

// Items of the grade filter "Sekmju atlase".
enum GradeFilter { GradesAll = 0, GradesPassed = 1, GradesFailed = 2 };
// The grades of :ISSTUDENTS with course, teacher and semester, filtered.
QString StudentGradesSql(int filter);
// The credit points of the listed grades (empty counts as 0).
double CreditPointSum(const kv::db::RowSet& grades);

// The study-plan rows of :ISSTUDENTS.
QString StudentPlanSql();

// Deleting one grade: asked by the course's name, logged ("D", the course's
// name, O_ATZIMES) together with the delete.
kv::ui::DeleteRequest GradeDeleteRequest(int gradeIsn, const QString& courseName);

// Empty grade rows for exam sheets from the chosen plan rows, committed as one unit.
void GradesFromPlanRows(const QList<int>& planIsns);

} // namespace kv::masterdata
