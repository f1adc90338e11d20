#pragma once

// Fills a freshly migrated database with a college of realistic size:
// programmes with their semesters and courses, districts, students spread
// over programmes, courses and groups (some exmatriculated, some on leave),
// matriculation and other orders, study plans and grades.

#include <QList>
#include <QString>
#include <QStringList>

namespace kv::bench {

struct CollegeSize {
    int students = 20000;
    int programmes = 12;
    int coursesPerProgramme = 40;
    int districts = 110;
    int gradesPerStudent = 12;
    int planRowsPerStudent = 12;
};

struct College {
    QList<int> programmes;
    QList<int> districts;
    QStringList districtNames;
    int students = 0;
    int orderHeaders = 0;
    int orderLines = 0;
    int grades = 0;
    int planRows = 0;
};

// Writes the college through the session connection, committing in batches.
College GenerateCollege(const CollegeSize& size);

// `count` lines of the student file (30 fields, ";"), new personal codes
// starting at `firstCode`, matriculated on one order per programme.
QStringList StudentFileLines(const College& college, int count, int firstCode);

} // namespace kv::bench
