#pragma once

// What the student printouts share: the institution's details, the rules on
// passed grades and credits, side files, the "no data" answer and a few
// layout helpers that keep the forms short.

#include "platform/report/Preview.h"
#include "platform/report/Report.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace kv::affairs {

// The settings row's values the printouts print (the first N_ISI row).
struct InstitutionDetails {
    QString orgName;        // ORGNOS
    QString directorName;   // DIREKT_FIO
    QString directorTitle;  // DIREKTAMATS
    QString methodistName;  // METODIKE_FIO
    QString methodistTitle; // METODIKE_AMATS
};
InstitutionDetails ReadInstitutionDetails();

// Grade kinds (O_ATZIMES.VEIDS).
enum GradeKind { KindExam = 0, KindGradedPass = 1, KindCoursePaper = 2, KindPassFail = 3, KindRecognised = 4 };

// A passed grade: an exam, graded pass or course paper graded above 3, or a
// pass/fail credit graded above 0 (passed). A recognised course never counts.
bool IsPassedGrade(int grade, int kind);
// The same as a condition on O_ATZIMES, beginning with " AND".
QString PassedGradeSql();
// Whether a grade row's credit points are counted: a mark of 4 or more, or a
// passed pass/fail credit (whose mark is only "passed", usually 1).
bool GradeEarnsCredits(int grade, int kind);

// A semester number as the grade tables print it: 0 or none is a credit
// transfer ("Pārskaitīšana").
QString SemesterNumberText(const QVariant& semester);

// "Vārds Uzvārds" of a student, for messages; empty when there is none.
QString StudentDisplayName(int studentIsn);

// A value of a side-file line: plain text as the report shows it, with "\"
// and "|" escaped by "\" and line breaks written as "\n", so a field never
// splits the line.
QString SideFileField(const QVariant& value);
// Where a side file goes: the user's own data folder (made when missing).
QString SideFilePath(const QString& fileName);
// Writes the rows ("|"-joined fields, CR LF, code page 1257) to the side
// file, readable by its owner only, replacing an earlier one. A failure is
// told to the user; false then.
bool WriteSideFile(const QString& fileName, const QList<QStringList>& rows);

// Shows a printout's preview. Tests put their own function here.
using PreviewFunction = std::function<kv::report::PreviewResult(kv::report::Printable&)>;
void SetPreviewFunction(PreviewFunction function); // empty: the real preview window
kv::report::PreviewResult ShowPreview(kv::report::Printable& printout);

// One print form: its report, built once, laid out afresh for each preview.
class StudentPrintout {
public:
    StudentPrintout() = default;
    virtual ~StudentPrintout() = default;
    StudentPrintout(const StudentPrintout&) = delete;
    StudentPrintout& operator=(const StudentPrintout&) = delete;

    kv::report::Report& report() { return m_rep; }
    // One layout, as the preview and the printer get it.
    kv::report::LayoutResult layout() { return m_rep.layout(); }
    // Previews the printout and returns when the preview closes. With nothing
    // to print it says so instead (NoData).
    kv::report::PreviewResult Preview();

protected:
    // The message shown when there is nothing to print.
    virtual QString noDataText() const = 0;
    // Work done once per preview, after it closes (side files, workbooks).
    virtual void afterPreview(kv::report::PreviewResult result) {}

    kv::report::Report m_rep;
};

// Layout helpers: captions in the form's plain font, values in bold; every
// value label is named after its field so the laid-out page can be read back.
kv::report::Label& AddCaption(kv::report::Band& band, const QString& text, const QRectF& rect, double points = 10);
kv::report::Label& AddValue(kv::report::Band& band, const QString& field, const QRectF& rect, double points = 10);
kv::report::Label& AddValue(kv::report::Band& band, const QString& name, kv::report::Expr expr, const QRectF& rect,
                            double points = 10);
// A caption and, right after it, its value (bold, named); returns the
// value's right edge so the next pair can follow.
double AddPair(kv::report::Band& band, double x, double y, const QString& caption, const QString& name,
               kv::report::Expr value, double valueWidth, double points = 10);
// A row of column captions, each {text, left, width}, framed below.
struct Column {
    QString text;
    double left;
    double width;
};
void AddColumnCaptions(kv::report::Band& band, const QList<Column>& columns, double height, double points);

// Integer and double of a field (0 when empty).
int IntOf(const kv::report::Context& c, const QString& field);
double DoubleOf(const kv::report::Context& c, const QString& field);

} // namespace kv::affairs
