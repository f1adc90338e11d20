#pragma once

// The paper grade sheet of one course for one group: the rows (data first,
// a plain computation tests read) and the print form over them. The sheet
// with the admission column prints "Pielaists" for a student whose tuition
// balance on the grade's date is settled, and leaves the mark blank.

#include "platform/db/Query.h"
#include "platform/report/Printout.h"

#include <QDate>
#include <QString>

namespace kv::db {
class Transaction;
}

namespace kv::teaching {

struct SheetPrintRequest {
    int sheetKind = 1;     // 1 semester sheet, 2 course-final sheet
    bool withMarks = false;
    bool admission = false; // the admission column in place of the row number
    int studyCourse = 0;
    int lecturer = 0;      // the teacher chosen in the grade window
    int courseYear = 0;
    QString group;
    int semester = 0;
    int sheetNo = 0;
    int planIndex = 0;
    QString planText;
    QDate sheetDate;       // the window's sheet date: a grade row without a date takes it
};

// The mark as the sheet prints it: nothing for a row not graded yet (0),
// "Atzīts" for a recognised course, else the mark in words (passes too).
QString SheetMarkText(int mark, int kind);

// Whether the student is admitted on that day: the balance of the student's
// own invoices is at most one cent. A balance that cannot be told (no
// provider, or it fails) never admits.
bool StudentAdmitted(kv::db::Transaction& tr, int student, const QDate& date);

// The sheet's rows, one per grade row of an active student of the group,
// ordered by programme, course, surname, first name and student key, with
// the calculated FIRST_COL ("1." or "Pielaists"/""), SH_ATZIME and SH_VEIDS.
kv::db::RowSet SheetPrintRows(kv::db::Transaction& tr, const SheetPrintRequest& request);

// The heading: institution, title, and the teacher(s) of the rows (the
// chosen one when the sheet has no rows yet).
struct SheetHeading {
    QString institution;
    QString title;
    QString semester;
    QString teacher;
    double credits = 0;
    double ects = 0;
};
SheetHeading SheetPrintHeading(kv::db::Transaction& tr, const SheetPrintRequest& request, const kv::db::RowSet& rows);

// "Vērtējumu lapa": the print form of both kinds of sheet.
class TPrVertejumuLapa : public kv::report::Printout {
public:
    TPrVertejumuLapa();
    SheetPrintRequest request;

protected:
    QString noDataText() const override;

private:
    SheetHeading m_heading;
};

} // namespace kv::teaching
