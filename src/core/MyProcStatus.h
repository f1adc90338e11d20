#pragma once

#include <QSet>
#include <QString>

namespace kv::core {

// Student status codes of every list and report that filters students.
enum StudentStatus { StatusActive = 0, StatusExmatriculated = 1, StatusOnLeave = 2, StatusAll = 3 };

// The condition (beginning with " AND") to append to a statement on
// N_STUDENTS that already has a WHERE clause; empty for "all" and unknown codes.
QString StudentStatusSql(int status);

// Whether the student has the status by the signed academic-leave orders
// (status 1 and 3 are always true, an unknown code always false). Database
// errors are raised.
bool StudentMatchesStatus(int studentIsn, int status);

// The same test for many students at once: the leave orders are read in two
// statements when it is made, so a list of thousands needs no statement per row.
class StudentStatusMatcher {
public:
    StudentStatusMatcher(); // reads the orders; database errors are raised
    bool matches(int studentIsn, int status) const;

private:
    QSet<int> m_onLeave;
};

// The course year (1 to 6) whose KURSS<k>_SEM of the programme lists the
// semester as "|n|"; 1 when none does or there is no such programme.
int CourseYearOfSemester(int programmeIsn, int semester);

} // namespace kv::core
