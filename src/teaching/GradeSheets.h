#pragma once

// Grade sheets (O_ATZIMES) without widgets: the grade window's lists, the
// post of a grid change, sheet creation, adding picked students and deleting
// rows. Each function works in the transaction it is given and never
// commits; the caller owns the unit of work.

#include "platform/db/Query.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace kv::db {
class Transaction;
}

namespace kv::teaching {

// The grade window's choice of a group's rows.
struct GradeFilter {
    int programme = 0;
    QString courseYear; // N_STUDENTS.KURSS as text
    QString group;
    int planIndex = 0;  // 0 every plan, 1 without a plan, later: planText
    QString planText;
    QString studyYear;  // "2024/2025"
    int semester = 0;   // N_SEMESTRI key
    bool allSheets = false;
    QString sheetText;  // the sheet number as typed
    bool allCourses = false;
    int course = 0;
};

// The note of a grade row's operation-log row: "Isstudents=… Ispasniedzejs=…
// Isstudkurss=…", then " Mac.Gads=…" and " Atzime=…" when given.
QString GradeLogNote(const QVariant& student, const QVariant& teacher, const QVariant& course);
QString GradeLogNote(const QVariant& student, const QVariant& teacher, const QVariant& course, const QVariant& studyYear,
                     const QVariant& mark);

// A sheet number as a person types it: a whole number from 0 up, blanks
// around it allowed, read by the one number reader; nothing for anything else.
std::optional<int> ReadSheetNumber(const QString& text);
// The sheet number a text names: ReadSheetNumber, 0 for anything else.
int SheetNumberOf(const QString& text);
// The sheet of a grade row (alias a) as every list, printout, exam sheet and
// e-learning link compares it: the whole number LAPAS_NR, a row without one
// belonging to sheet 0.
QString SheetNumberSql(const QString& alias = QStringLiteral("a"));

// The active students' condition of every grade list (student table alias s).
QString ActiveStudentSql(const QString& alias = QStringLiteral("s"));
// The plan choice as a condition on N_STUDENTS alias s (with " AND"), adding its parameter.
QString PlanConditionSql(int planIndex, const QString& planText, QVariantMap& params);

// The distinct sheet numbers of the group's rows in the semester and study
// year, then the next free one: the largest whole number plus 1 (numbers
// that are not whole numbers are kept but not counted).
QStringList SheetNumbers(kv::db::Transaction& tr, const GradeFilter& f);
QStringList WithNextSheetNumber(QStringList numbers);

// The grade rows the window shows, ordered by surname, first name and then
// student key, so that namesakes never interleave.
kv::db::RowSet GradeRows(kv::db::Transaction& tr, const GradeFilter& f);

// A late hand-in: the deadline is set and the work was not handed in, or was
// handed in on a later day than the deadline.
bool IsLate(const QVariant& deadline, const QVariant& handedIn);

// Range checks of what a user types: marks 0-10, credits and ECTS points not
// negative. The message for the first value out of range, empty when all are
// fine (a missing value is fine).
QString CheckGradeValues(const QVariant& mark, const QVariant& credits, const QVariant& ects);
inline const QString MarkOutOfRange = QStringLiteral("Atzīmei jābūt no 0 līdz 10 !!!");
inline const QString CreditsNegative = QStringLiteral("Kredītpunkti nevar būt negatīvi !!!");
inline const QString EctsNegative = QStringLiteral("ECTS punkti nevar būt negatīvi !!!");

// The grid columns a user may change, with the database columns they write.
const QStringList& EditableGradeColumns();

// What a user typed into an editable column of the grade grid (or into the
// current row's boxes under the filters), read as the column's value: a date
// as every date input takes it (refused with its message), credits and
// ECTS points ("2,5" or "2.5"), the study year as text, a whole number otherwise; an empty text is no value.
// `message` says why it was refused: a text that does not read, or a value
// out of range (CheckGradeValues).
struct GradeCellValue {
    bool ok = false;
    QVariant value;
    QString message;
};
GradeCellValue ReadGradeCell(const QString& column, const QString& text);

// Posts one grid change of row `isn`: only the changed columns, and only
// while each still holds the value the window read (`read`, by column); the
// editor audit columns, the date when the row had none (today), and the
// older semester number from the row's semester. The row's kind is never
// touched. Writes the "L" log row after the update. Changed: another
// workstation stored another value meanwhile; Gone: the row was deleted
// meanwhile; in both nothing is written. Throws kv::db::DbError when the
// database refuses (a lock conflict included; the caller's unit of work then
// leaves no log row) and std::invalid_argument for a value out of range or a
// column not editable.
enum class GradePost { Stored, Changed, Gone };
GradePost PostGradeChange(kv::db::Transaction& tr, int isn, const QVariantMap& changes, const QVariantMap& read);
inline const QString GradeChangedMeanwhileMessage =
    QStringLiteral("Kamēr labojāt, šo vērtējumu saglabāja cits lietotājs – tagad redzama viņa saglabātā vērtība.\n"
                   "Ja jūsu vērtība joprojām vajadzīga, ievadiet to vēlreiz.");

// What a new grade row takes from the window.
struct NewGradeRow {
    int course = 0;
    int teacher = 0;
    QString studyYear;
    QDate date;
    int semester = 0;
    int kind = 0;
    int sheetNo = 0;
    bool diploma = false;
};

// A refused operation: the message and the window control that gets the focus.
struct GradeRefusal {
    QString message;
    QString field;
};

// The checks of "Pievienot lapu" (withSheetNo) and "Piev. studentu", in order.
std::optional<GradeRefusal> CheckNewRows(const NewGradeRow& row, const QString& sheetText, bool withSheetNo);

// Inserts the student's row unless one exists for the same course, semester
// and study year; logs it with its real key. The new key, or 0 when skipped.
int AddGradeRow(kv::db::Transaction& tr, int student, const NewGradeRow& row);

struct AddRowsResult {
    int added = 0;
    int alreadyThere = 0;
    QStringList skipped; // students left out, with the reason
    std::optional<GradeRefusal> refusal; // a mismatch: nothing was added
};

// "Pievienot lapu": a row for every active student of the filter's
// programme, year of study, group and plan who is not on academic leave and
// has no row for the course, semester and study year yet. PlanSheet finds
// them without writing, so the user is asked only when there is someone to
// add; a sheet with nobody to add is refused with the reason: a group
// without an active student (NoActiveStudentsMessage), every student with a
// row already (EveryStudentHasARowMessage), or the students on leave named.
inline const QString NoActiveStudentsMessage =
    QStringLiteral("Izvēlētajā grupā nav neviena aktīva studenta – lapa netika pievienota !!!");
inline const QString EveryStudentHasARowMessage =
    QStringLiteral("Visiem izvēlētās grupas studentiem šim studiju kursam šajā semestrī un mācību gadā jau ir vērtējums – "
                   "lapa netika pievienota !!!");
struct SheetPlan {
    QList<int> students; // to get a row
    int alreadyThere = 0;
    QStringList skipped; // on academic leave, named with the reason
    std::optional<GradeRefusal> refusal;
};
SheetPlan PlanSheet(kv::db::Transaction& tr, const GradeFilter& f, const NewGradeRow& row);
// Adds the rows PlanSheet finds (a row another workstation added meanwhile
// is counted as there already).
AddRowsResult CreateSheet(kv::db::Transaction& tr, const GradeFilter& f, const NewGradeRow& row);

// "Piev. studentu": rows for the picked students. Every student must belong
// to the window's programme, year and group (else nothing is added);
// inactive students and students on leave are left out and named.
AddRowsResult AddPickedStudents(kv::db::Transaction& tr, const QList<int>& students, const GradeFilter& f,
                                const NewGradeRow& row);

// Deletes the rows and logs each ("D", its key and its own date). The number deleted.
int DeleteGradeRows(kv::db::Transaction& tr, const QList<int>& isns);

// A course's defaults for a new grade: credits, ECTS points and the kind of
// its control (-1 when the course has none of 0-3).
struct CourseDefaults {
    bool found = false;
    double credits = 0;
    double ects = 0;
    int kind = -1;
    QString teachers; // N_STUDKURSS.PASNIEDZEJI
};
CourseDefaults ReadCourseDefaults(kv::db::Transaction& tr, int course);
// The teacher whose surname, a blank and first name equal the text exactly; 0 when none.
int TeacherNamed(kv::db::Transaction& tr, const QString& text);

// Lists for the look-ups: programmes and teachers as core's pickers give
// them (ProgrammeChoices, TeacherChoices: current teachers, all when
// allTeachers), the programmes with SHOWN as the grade windows show them
// (the short name, two blanks and the name), courses of a programme (ISN, GNOS, SHOW, PASNIEDZEJI),
// semesters of the programme and study year (ISN, SHRINDA, SEMESTRIS,
// MACIBU_GADS; every semester when programme is -1).
kv::db::RowSet ProgrammeList(kv::db::Transaction& tr);
kv::db::RowSet CourseList(kv::db::Transaction& tr, int programme, int alsoCourse = 0);
kv::db::RowSet TeacherList(kv::db::Transaction& tr, bool allTeachers, int alsoTeacher = 0);
kv::db::RowSet SemesterList(kv::db::Transaction& tr, int programme, const QString& studyYear);
QString SemesterText(int number, const QString& studyYear, const QString& name);

} // namespace kv::teaching
