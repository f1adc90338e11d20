#pragma once

#include "affairs/printouts/PrintoutCommon.h"
#include "platform/db/Query.h"

namespace kv::affairs {

// A semester key as the semester picker hands it over (decimal text); 0 for
// anything that is not a whole number, which matches no grade.
int SemesterKeyOf(const QString& text);

// One student's grades of one semester, one row per grade (course order).
// Teachers and programme are left-joined, so a grade without a teacher or a
// student without a programme still prints.
kv::db::RowSet SemesterGradeRows(int studentIsn, int semesterIsn);

// "Kods Nosaukums", "amats V. Uzvārds", "Vārds Uzvārds" of a grade row.
QString SubjectText(const kv::report::Context& c);
QString TeacherShortText(const kv::report::Context& c);
QString StudentNameText(const kv::report::Context& c);

// The common frame of the study card by semester and the grade book: the
// title with the student's data from the first row, the column header and
// the detail line of each grade, and the totals line.
class SemesterGradePrintout : public kv::report::Printout {
public:
    int IsStudents = 0;
    QString IsSemestris; // a N_SEMESTRI key as text

protected:
    struct Design {
        double titleTop = 0;        // room above the heading (the institution line)
        QString creditsCaption;     // "Kred. punkti" / "Kredit punkti"
        QString personalCodeCaption;
        kv::report::Expr course;    // "Kurss:"
        kv::report::Expr credits;   // the credit and ECTS cells, summed in "KOPĀ:"
        kv::report::Expr ects;
        kv::report::Expr grade;
    };
    // Builds the bands; the heading label is named "shHeader".
    void build(const Design& design);
    // Reads the rows of IsStudents and IsSemestris.
    void loadRows();
    QString noDataText() const override;

    kv::report::Band* m_summary = nullptr;
};

} // namespace kv::affairs
