#pragma once

// "Studentu sekmes par studiju kursiem": the active students of one group
// against the study courses of one semester — the mark of each course, the
// credits still owed and the plain mean of the marks. Data first (a table
// tests read), then the print form over it.

#include "platform/report/Printout.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace kv::db {
class Transaction;
}

namespace kv::teaching {

struct CourseResultsRequest {
    int programme = 0;
    int courseYear = 0;
    QString group;
    int semester = 0; // the N_SEMESTRI row
    int planIndex = 0;
    QString planText;
};

struct CourseResultsColumn {
    int course = 0;
    QString name;
    double credits = 0; // the course's own credits
};

struct CourseResultsRow {
    int student = 0;
    QString name; // surname, blank, first name
    QStringList cells; // one per printed column
    double credits = 0;       // credits of the student's courses in the semester
    double creditsPassed = 0; // of those, passed or recognised
    std::optional<double> average;
    double owed() const { return credits - creditsPassed; }
};

struct CourseResults {
    QString institution, programme, courseYear, group, semester, studyYear;
    QList<CourseResultsColumn> columns; // printed
    QList<CourseResultsColumn> notShown; // beyond the printed columns: still counted, named under the title
    double creditTotal = 0; // of the printed columns
    QList<CourseResultsRow> rows;
};

constexpr int kCourseResultColumns = 18;

// The cell of one grade row: the mark, "Iesk." for a pass, "A" for a
// recognised course; a row not graded yet shows its 0 only on an exam.
QString CourseResultCell(int mark, int kind);
// Credits as the table prints them: as stored, never rounded to whole ones.
QString CourseCreditText(double credits);
// Passed: a mark above 3 on an exam, graded pass or course paper; a pass
// whenever its words say "Ieskaitīts"; a recognised course always.
bool CourseResultPassed(int mark, int kind);

// A course graded twice in the semester counts once, by its final row. The
// mean is the plain mean of the graded marks (above 0) of kinds 0 to 2.
CourseResults ReadCourseResults(kv::db::Transaction& tr, const CourseResultsRequest& request);

class TPrSekmesPrieksm : public kv::report::Printout {
public:
    TPrSekmesPrieksm();
    CourseResultsRequest request;

protected:
    QString noDataText() const override;

private:
    CourseResults m_data;
};

} // namespace kv::teaching
