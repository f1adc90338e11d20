#pragma once

#include "platform/db/Query.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class QComboBox;

namespace kv::core {

// Combo fillers: each clears the box and fills it from one query on the
// session; the item data is the value's key (or the value itself where the
// value is the key). The values are value items (core/ValueItems.h): a
// window takes the chosen one with CurrentValue, not the text shown. All but
// FillPaymentTypeCombo leave the first item selected. Database errors are
// raised.

// The distinct N_STUDENTS.KURSS of the programme (or of all programmes), as text.
void FillCourseCombo(QComboBox* box, int programmeIsn, bool allProgrammes);
// The distinct non-null N_STUDENTS.GRUPA, by programme unless allProgrammes,
// by course unless allCourses or the course text is empty.
void FillGroupCombo(QComboBox* box, int programmeIsn, const QString& course, bool allProgrammes, bool allCourses);
// "Visi plāni", "Bez Ind.plāna", then the distinct non-null INDIVID_PLANS of the
// programme, by course and group when those texts are not empty.
void FillIndividualPlanCombo(QComboBox* box, int programmeIsn, const QString& course, const QString& group);
// The study years the student has grades in (O_ATZIMES.MAC_GADS), or for
// student 0 every study year of N_SEMESTRI, ascending.
void FillStudyYearCombo(QComboBox* box, int studentIsn);
// The same four lists as texts, read in the given transaction, for windows
// whose lists a model without widgets keeps.
QStringList CourseYearList(kv::db::Transaction& tr, int programmeIsn, bool allProgrammes);
QStringList GroupList(kv::db::Transaction& tr, int programmeIsn, const QString& course, bool allProgrammes, bool allCourses);
QStringList IndividualPlanList(kv::db::Transaction& tr, int programmeIsn, const QString& course, const QString& group);
QStringList StudyYearList(kv::db::Transaction& tr, int studentIsn);
// "Banka", "Kase", "Parāda anulēšana" (payment kinds 0, 1, 2); none selected.
void FillPaymentTypeCombo(QComboBox* box);

// One column of the row with that key, as text or as a number; the empty text
// or 0 when there is no such row or the value is empty. Table and column must
// be one of the pairs of the fixed list in MyProcLookups.cpp (anything else
// throws std::invalid_argument); database errors are raised (kv::db::DbError).
QString LookupText(const QString& table, int isn, const QString& column);
double LookupFloat(const QString& table, int isn, const QString& column);
// The institution's name (N_ISI.ORGNOS of the settings row) as printouts head
// their pages with it; empty when there is no settings row.
QString InstitutionName(kv::db::Transaction& tr);
// The student's first name and surname as captions and messages name him
// ("Anna Bērziņa"), blanks at the ends removed; empty when there is no such
// student.
QString StudentName(kv::db::Transaction& tr, int studentIsn);

// Kinds of FindIsnByCode.
enum CodeKind {
    CodeStudentPersonal = 1, // N_STUDENTS.PERS_KODS
    CodeProgramme = 2,       // N_STUDPROGR.KODS
    CodeDistrict = 3,        // N_RAJONS.GNOS
    CodeCourse = 4,          // N_STUDKURSS.KODS
    CodeTeacherPersonal = 5, // N_PASNIEDZEJS.PERS_KODS
    CodeFeeItem = 6,         // N_PRECE.GNOS
    CodeProgrammeKey = 7,    // N_STUDPROGR.ISN, the code read as a whole number
};

// Who decides when several students share a personal code. The real one is
// the dialog TAtkartojasPersKodi, provided through the registry
// (Registry::provide<PersonalCodeChooser>); tests provide their own answer.
class PersonalCodeChooser {
public:
    virtual ~PersonalCodeChooser() = default;
    // The chosen student's key among those with the code.
    virtual int choose(const QString& personalCode) = 0;
};
// The chooser provided through the registry, or nullptr.
PersonalCodeChooser* personalCodeChooser();

// The key of the row whose column equals the code exactly, or 0. For kind 1
// with two or more students the chooser decides (without one, the first row
// counts). Kind 7 with a code that is not a whole number throws kv::db::DbError.
// A kind outside 1 to 7 gives 0.
int FindIsnByCode(const QString& code, int kind);
// The same, read in the given transaction (a writer sees its own new rows).
// The chooser is a dialog, and nothing may wait for the user while a
// transaction that writes is open: in one, kind 1 never asks and the first
// student counts. An import asks through kv::ui::ImportStudentKey, which
// commits its lines first.
int FindIsnByCode(kv::db::Transaction& tr, const QString& code, int kind);

// The keys of the students with exactly this personal code, read in `tr`; no question.
QList<int> StudentsWithCode(kv::db::Transaction& tr, const QString& personalCode);
// The personal codes that more than one student has, read in `tr` at once.
QSet<QString> SharedPersonalCodes(kv::db::Transaction& tr);
// Which of the students `keys` sharing a personal code is meant: the chooser
// decides (without one, the first). Shows a dialog: only while no
// transaction that writes is open.
int ChooseStudentWithCode(const QString& personalCode, const QList<int>& keys);

// A student offered by the duplicate personal-code chooser.
struct DuplicateStudent {
    int isn = 0;
    QString text; // surname, first name, " Kurss-", " Grupa-", " Progr-" (at most 250 characters)
};
// The students with that personal code whose programme row exists, in the
// order the database returns them.
QList<DuplicateStudent> StudentsWithPersonalCode(const QString& personalCode);

// Lesson times of the settings row as "8.30 - 10.00" (the workstation's
// decimal separator, "8,30 - 10,00" on a "," workstation), up to the first
// pair with a 0 or empty bound. Fills `list` (cleared first) and returns its
// first entry, or the empty text.
QString LessonTimes(QStringList& list);
// One lesson time as LessonTimes writes it ("8.30" or "8,30"); the
// blocked-time texts of teachers are written with it too.
QString LessonTimeText(double hoursMinutes);

// Runs the query and reads its rows for a lookup list.
kv::db::RowSet OpenAndPrefetch(kv::db::Query& query);

// Whether another student than `studentIsn` (0 for a new one) already has the
// personal code; false for an empty code. Database errors are raised.
bool PersonalCodeTaken(const QString& personalCode, int studentIsn);

} // namespace kv::core
