#pragma once

#include "affairs/printouts/SemesterGradePrintout.h"

namespace kv::affairs {

// The study card by semester: the student's grades of one chosen semester
// with credit totals.
class TPrStudijuKarteVLB : public SemesterGradePrintout {
public:
    TPrStudijuKarteVLB();
};

// The grade cell of the study card by semester: a grade stored as 0 prints
// "0", any other as its words.
QString StudyCardGradeText(int grade, int kind);

} // namespace kv::affairs
