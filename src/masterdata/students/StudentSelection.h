#pragma once

#include "core/MyProcKeys.h"

// The student selection dialog's rules: which students it offers for the
// chosen programme, course, group, individual plan and status, and the key
// list it hands back.

#include <QList>
#include <QString>
#include <QVariantMap>

namespace kv::masterdata {

// What the selection dialog hands back: the keys of the ticked students
// ("12,34", empty when nothing was chosen) and texts describing the filter.
struct StudentSelection {
    QString IsnList;
    QString ProgrammeText = QStringLiteral("Visas");
    QString CourseText = QStringLiteral("Visi");
    QString GroupText = QStringLiteral("Visas");
};

struct SelectionFilter {
    bool allProgrammes = true;
    int programmeIsn = 0;
    bool allCourses = true;
    QString course;
    bool allGroups = true;
    QString group;
    int planIndex = 0;  // 0 any plan, 1 no individual plan, 2+ the plan named planText
    QString planText;
    int status = 3;     // 0 active, 1 exmatriculated, 2 on academic leave, 3 all
};

// The statement of the offered students (ISN, UZVARDS, VARDS) in name order.
QString SelectionSql(const SelectionFilter& filter, QVariantMap& params);

struct SelectableStudent {
    int isn = 0;
    QString text; // surname, a blank, first name
};
// The offered students: the statement's rows that also match the status by
// the signed academic-leave orders.
QList<SelectableStudent> SelectableStudents(const SelectionFilter& filter);

using kv::core::JoinKeys;

} // namespace kv::masterdata
