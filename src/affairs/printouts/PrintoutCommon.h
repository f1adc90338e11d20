#pragma once

// What the student printouts share: the institution's details, the rules on
// passed grades and credits, side files. The form base is
// kv::report::Printout (platform/report/Printout.h).

#include "platform/report/Printout.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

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

// A passed grade as a condition on O_ATZIMES, beginning with " AND": an exam,
// graded pass or course paper graded above 3, or a pass/fail credit graded
// above 0 (passed). A recognised course never counts.
QString PassedGradeSql();
// Whether a grade row's credit points are counted: a mark of 4 or more, or a
// passed pass/fail credit (whose mark is only "passed", usually 1).
bool GradeEarnsCredits(int grade, int kind);

// A semester number as the grade tables print it: 0 or none is a credit
// transfer ("Pārskaitīšana").
QString SemesterNumberText(const QVariant& semester);

// A value of a side-file line: plain text as the report shows it, with "\"
// and "|" escaped by "\" and line breaks written as "\n", so a field never
// splits the line.
QString SideFileField(const QVariant& value);
// Where a side file goes: the user's own data folder (made when the file is
// written).
QString SideFilePath(const QString& fileName);
// Writes the rows ("|"-joined fields, CR LF, code page 1257) to the side
// file, readable by its owner only, replacing an earlier one, and only into
// a data folder that is the user's own (kv::settings::ownDataFolder()). A
// failure is told to the user, the refusal or the system's reason as its
// detail; false then.
bool WriteSideFile(const QString& fileName, const QList<QStringList>& rows);

// The print-form base, its preview seam and layout helpers live with the
// report engine (platform/report/Printout.h); the forms here use them by
// their short names.
using kv::report::AddCaption;
using kv::report::AddColumnCaptions;
using kv::report::AddPair;
using kv::report::AddValue;
using kv::report::Column;
using kv::report::DoubleOf;
using kv::report::IntOf;

} // namespace kv::affairs
