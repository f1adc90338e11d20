#pragma once

#include "core/MyProcKeys.h"

// Study plans without widgets: which students a group lists, what a
// student's plan holds and which of the programme's courses it lacks, and the
// writes that move courses in and out of a plan and change a plan row. Every
// write here is committed before it returns. All values travel as parameters.

#include "platform/db/Query.h"

#include <QList>
#include <QString>

namespace kv::masterdata {

// The choice of the study-plans window's filter.
struct PlanStudentFilter {
    int programmeIsn = 0;
    QString course;     // the course box's text
    QString group;      // the group box's text
    int planIndex = 0;  // 0 every plan, 1 no individual plan, 2 or more the plan named below
    QString planName;
};

// Programmes to choose (core's programme picker): ISN, INOS, GNOS and SHOWN
// (GNOS, a blank, INOS), by name.
kv::db::RowSet PlanProgrammes();
// The transfer programmes whose base programme is the given one, in the same form.
kv::db::RowSet TransferProgrammes(int programmeIsn);

// The active students of the filter, without those on academic leave by
// signed orders: ISN (= ISSTUDENTS), UZVARDS, VARDS, NAME ("surname first name").
kv::db::RowSet PlanStudents(const PlanStudentFilter& filter);

// The student's plan rows with the course's name as STUDKURSS: ISN,
// ISSTUDKURSS, MAC_GADS, SEMESTRIS, KREDITPUNKTI, ECTS_PUNKTI, PARS_SKOLA,
// PARS_NR, PARS_DAT, KONTR_VEIDS, STUNDAS; by study year, semester and name.
kv::db::RowSet PlanRows(int studentIsn);
// The programme's courses the student's plan lacks: ISN, GNOS, KREDITPUNKTI, by name.
kv::db::RowSet CoursesNotInPlan(int studentIsn, int programmeIsn);

// Puts a course into the student's plan for a study year (the course's
// semester row, points, control kind and hours; its code and name copied).
// False when the course no longer exists. Does not commit.
bool AddCourseToPlan(kv::db::Transaction& tr, int courseIsn, int studentIsn, const QString& studyYear);
// Writes one plan row from `row`'s KODS, GNOS, APRAKSTS, ISSTUDENTS,
// ISSTUDKURSS, ISSEMESTRIS, KREDITPUNKTI, ECTS_PUNKTI, KONTR_VEIDS, STUNDAS
// and MAC_GADS. Does not commit.
void InsertPlanRow(kv::db::Transaction& tr, const QVariantMap& row);

// The columns of a plan row the user may change, in grid order.
const QStringList& EditablePlanColumns();
// Reads what the user typed for an editable column. Returns the message for
// text that does not fit the column ("" when it is fine); empty text is NULL.
QString ReadPlanCell(const QString& column, const QString& text, QVariant* value);
// Writes one changed column of a plan row, only while it still holds `read`,
// what the window showed (another workstation's change is not written
// over): false when it holds something else now (or the row is gone).
// Throws kv::db::DbError (a lock another workstation holds included).
bool UpdatePlanCell(kv::db::Transaction& tr, int planIsn, const QString& column, const QVariant& value,
                    const QVariant& read);

// Deletes plan rows by key.
void DeletePlanRows(kv::db::Transaction& tr, const QList<int>& planKeys);

using kv::core::JoinKeys;

} // namespace kv::masterdata
