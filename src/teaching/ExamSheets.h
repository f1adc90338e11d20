#pragma once

// The exam sheets filled from the college's Word templates: the statement of
// each (its columns are the markers a template may use), built from the grade
// window's selections with every value bound as a parameter.

#include "documents/WordEngine.h"

#include <QString>

namespace kv::teaching {

struct ExamSheetRequest {
    int programme = 0;
    QString courseYear;
    QString group;
    int studyCourse = 0;
    int semester = 0;
    QString studyYear;
    int sheetNo = 0;
};

// One row per active student of the sheet (a student with several grade rows
// once): VARDS, UZVARDS, STUDAPL_NR, KURSS, GRUPA, KURSA_NOS, SEMESTRIS and the
// director DIREKT_FIO (empty, not a missing sheet, without the settings row).
kv::documents::DocumentQuery ExamSheetQuery(const ExamSheetRequest& request);

// The one grade row: the student, the course, its control kind and the
// programme's level as text, the teacher, the mark, date and credits. The
// semester number comes from the grade row's semester.
kv::documents::DocumentQuery IndividualExamSheetQuery(int gradeRow);

} // namespace kv::teaching
