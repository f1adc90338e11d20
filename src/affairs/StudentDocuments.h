#pragma once

// The student documents filled from the college's Word templates: study
// contracts, individual exam sheets and schedules, academic certificates,
// study cards, transfer protocols and diploma supplements. Each document's
// data set is built here, in one place: its column names are what the
// college's templates use, so they are a contract and do not change.
// Everything here only reads, in the transaction it is given.

#include "platform/db/Query.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <tuple>

namespace kv::db {
class Transaction;
}

namespace kv::affairs {

// ---- code-to-text tables of the student documents (their own wording,
// apart from the shared ones of core/MyProcTexts.h) ----

// Exam sheet: 0 "Eksāmens", 1 "Ieskaite ar atzīmi", 2 "Kursa darbs", 3 "Ieskaite".
QString ExamSheetKindText(const QVariant& kind);
// Programme level: 1 "Pirmā", 2 "Otrā", 3 "Profesionālā bakalaura".
QString ProgrammeLevelText(const QVariant& level);
// 1 "Nepilna laika", other "Pilna laika".
QString CardStudyModeText(const QVariant& code);
// 1 "Neklātienes", 2 "Vakara", other "Klātienes".
QString CardStudyFormText(const QVariant& code);
// 0 "Budžets", other "Par MAKSU".
QString CardFundingText(const QVariant& code);
// Previous education 1..9; other "Vispārējā vidējā".
QString CardEducationText(const QVariant& code);
// Transfer protocol: 1 "Nepilna laika studijas", other "Pilna laika studijas".
QString TransferStudyTimeText(const QVariant& code);
// Transfer protocol control kind (from the plan row's KONTR_VEIDS):
// 0 "Eksāmens", 1 "Kursa d.", 2 "Iesk. ar atz.", 3 "Iesk. bez atz.".
QString TransferControlText(const QVariant& kind);
// Course year of a semester number: 1-2 "1", 3-4 "2" … 9-10 "5", other "1".
QString SemesterCourseText(const QVariant& semester);
// "7(labi)" … "0(Nulle)".
QString GradeWordsText(const QVariant& grade);

// ---- documents: each data set's column names, in order ----

// Study contract (parameter: the student's key).
kv::db::RowSet ContractRows(kv::db::Transaction& tr, int studentIsn);
// Individual exam sheet and individual schedule of one semester (key 0
// matches no grade).
kv::db::RowSet ExamSheetRows(kv::db::Transaction& tr, int studentIsn, int semesterIsn);
kv::db::RowSet ScheduleRows(kv::db::Transaction& tr, int studentIsn, int semesterIsn);
// Academic certificate / grade book: grades above 0 in semester order.
kv::db::RowSet AcademicCertificateRows(kv::db::Transaction& tr, int studentIsn);
// One-template study card: one row per live order that lists the student,
// or a single row without order data for a student on none.
kv::db::RowSet StudyCardRows(kv::db::Transaction& tr, int studentIsn);
// The study cards' fields that hold several lines: the order's wording.
QStringList StudyCardMultiLine();

// The course a student was matriculated into: the newest live
// matriculation order line's course, 1 when there is none or it is below 1.
int MatriculationCourse(kv::db::Transaction& tr, int studentIsn);

// Two-template study card: student and orders, all grades, state examinations.
struct StudyCardSets {
    kv::db::RowSet student;
    kv::db::RowSet grades;
    kv::db::RowSet stateExams;
};
StudyCardSets StudyCardTwoRows(kv::db::Transaction& tr, int studentIsn);

// Protocol of courses transferred from another school.
kv::db::RowSet TransferProtocolRows(kv::db::Transaction& tr, int studentIsn);

// ---- diploma supplements ----

enum class SupplementLanguage { Latvian, English };

// One grade row of a course code as the supplement rule reads it.
struct SupplementGrade {
    int course = 0;       // ISSTUDKURSS
    int grade = 0;        // ATZIME
    int kind = 0;         // VEIDS
    double credits = 0;   // KREDITPUNKTI
    double ects = 0;      // ECTS_PUNKTI
    bool forDiploma = false; // ATZ_UZ_DIPLOMA = 'T'
};

// What one course code of a supplement shows.
struct SupplementCourse {
    int grade = 0;
    int kind = 0;
    double credits = 0;
    double ects = 0;
};

// The grade rule of a course code (rows in date order): a course graded
// more than once counts its final row only (the diploma-marked one, else the
// latest graded one, else the latest); the grade is the diploma-marked one,
// else the credit-weighted mark of the course's graded final rows rounded
// half away from zero, else the first row's mark and kind. The points are
// those of the final rows.
SupplementCourse SupplementCourseOf(const QList<SupplementGrade>& rows);
// Whether a kind is graded with a mark (exam, test with mark, course paper).
bool IsMarkedKind(int kind);

// The percentage of each mark over rows of (mark 1..10, count); all 0 for
// no marks.
std::array<double, 10> MarkShares(const kv::db::RowSet& markCounts);

// Mark distribution of a student's group: percentage of each mark 10 down
// to 1 over the group's graded marks; all 0 when the group has none.
std::array<double, 10> GroupMarkPercentages(kv::db::Transaction& tr, int programmeIsn, int course,
                                            const QString& group);

// The groups' mark distributions of one run over many students: each
// group's is read once, as the supplements of its students all show the
// same. Held by the run, so the next run reads what is stored then.
class GroupMarkCache {
public:
    using Reader = std::function<std::array<double, 10>(kv::db::Transaction& tr, int programmeIsn, int course,
                                                         const QString& group)>;
    explicit GroupMarkCache(Reader read = GroupMarkPercentages) : m_read(std::move(read)) {}
    std::array<double, 10> of(kv::db::Transaction& tr, int programmeIsn, int course, const QString& group);

private:
    Reader m_read;
    std::map<std::tuple<int, int, QString>, std::array<double, 10>> m_known;
};

// The Latvian or English supplement's data set with its calculated fields
// (course name, grade, control kind, grade text, average, percentages). A
// run over many students passes its `groups`; without, the group's
// distribution is read for this student alone.
kv::db::RowSet SupplementRows(kv::db::Transaction& tr, int studentIsn, SupplementLanguage language,
                              GroupMarkCache* groups = nullptr);
// The Italian supplement: one row per grade of real semesters.
kv::db::RowSet ItalianSupplementRows(kv::db::Transaction& tr, int studentIsn);

} // namespace kv::affairs
