#pragma once

// The grade window's filters without widgets: what each list offers, what is
// chosen, the lists' look-ups and the one rule of what a change refills. The
// window shows the lists and choices, hands every choice of the user here
// and reads the grade rows of filter().
//
// The rule, in the order refill() reads the lists:
//   programmes, study years, teachers  read anew when the window opens or a
//                                      sheet is pushed in from the sheet list
//   semesters                          by programme and study year
//   years of study                     by programme
//   groups                             by programme and year of study
//   individual plans                   by programme, year of study and group
//   courses                            by programme
//   the course's teacher (and kind)    when the course changes
//   sheet numbers                      after every change above, and after
//                                      rows were stored
// A list read anew because a choice above it changed stands on its first
// entry; read anew otherwise (the window opened again, a sheet pushed in), a
// choice still listed stays, and one that is not stands on the first entry
// (on none for a sheet pushed in, whose rows are then not shown by a wrong
// group; the plan takes "Visi plāni" then, which the grade rows read as none
// chosen). The semester is never moved to another one: no longer listed,
// none is chosen. The sheet number typed stays; when none is, the first
// listed is taken.

#include "platform/db/Query.h"
#include "teaching/GradeSheets.h"

#include <QString>
#include <QStringList>

namespace kv::db {
class Transaction;
}

namespace kv::teaching {

// What is chosen: keys of keyed lists (0 none), texts of the others.
struct GradeChoices {
    int programme = 0;
    QString studyYear;
    int semester = 0;
    QString courseYear; // N_STUDENTS.KURSS as text
    QString group;
    QString plan; // an entry of plans: "Visi plāni", "Bez Ind.plāna" or a plan
    int course = 0;
    bool allCourses = false;
    QString sheetText; // the sheet number as typed or chosen
    bool allSheets = false;
    int teacher = 0;
};

// What is offered.
struct GradeLists {
    kv::db::RowSet programmes; // ProgrammeList
    QStringList studyYears;
    kv::db::RowSet semesters; // SemesterList
    QStringList courseYears;
    QStringList groups;
    QStringList plans;
    kv::db::RowSet courses;  // CourseList
    kv::db::RowSet teachers; // TeacherList: current ones, and the one chosen
    QStringList sheetNumbers;
};

class GradeSheetFilters {
public:
    // What changed, the widest first.
    enum class Change {
        Opened,     // the window's first showing: every choice at its start value
        Reopened,   // shown again: every list read anew, the choices kept
        SheetPushed, // the sheet list set the choices of one sheet
        Programme,
        StudyYear,
        CourseYear,
        Group,
        Plan,
        Semester,
        Course,
        RowsStored, // rows were added: the sheet numbers read anew
    };

    GradeChoices choices;
    const GradeLists& lists() const { return m_lists; }

    // Reads the lists `change` makes stale, in the one order above, and
    // keeps or moves the choices by the rule above.
    void refill(kv::db::Transaction& tr, Change change);

    // The kind of assessment the chosen course asks for (its control kind,
    // 0-3) when the last refill changed the course; -1 otherwise.
    int courseKind() const { return m_courseKind; }

    // The grade rows' filter of the choices.
    GradeFilter filter() const;

private:
    GradeLists m_lists;
    int m_courseKind = -1;
};

} // namespace kv::teaching
