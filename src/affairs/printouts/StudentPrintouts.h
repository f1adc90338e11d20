#pragma once

// The handlers behind the printout items: each takes what its window passes
// (the selected students in list order, the list's filter, a programme),
// shows the semester picker where needed, and previews its printout once per
// student, the next preview following when the previous one has closed. With
// nothing selected each says so and prints nothing.

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace kv::core {
class Registry;
}

namespace kv::affairs {

// Who picks the semester: the real one shows TGetSemestris; tests put their
// own answer here. Returns the semester key as text ("0" for none).
using SemesterPicker = std::function<QString(QWidget* parent)>;
void SetSemesterPicker(SemesterPicker picker); // empty: the dialog
QString PickSemester(QWidget* parent);

void PrintStudentList(const QString& filterIsnList, const QString& sortOrder, int statusIndex, QWidget* parent = nullptr);
void PrintStudyCards(const QList<int>& studentKeys, QWidget* parent = nullptr);
void PrintStudyCardsBySemester(const QList<int>& studentKeys, QWidget* parent = nullptr);
// veids 1: passed courses only, 2: all courses
void PrintCompletedPartCertificates(const QList<int>& studentKeys, int veids, QWidget* parent = nullptr);
void PrintAcademicCertificatesVLB(const QList<int>& studentKeys, QWidget* parent = nullptr);
void PrintAcademicCertificatesPLOVU(const QList<int>& studentKeys, QWidget* parent = nullptr);
void PrintStudyProgress(const QList<int>& studentKeys, QWidget* parent = nullptr);
// veids 1: the semester grade book, 2: the individual study plan
void PrintGradeBooks(const QList<int>& studentKeys, int veids, QWidget* parent = nullptr);
void PrintStudyPlans(const QList<int>& studentKeys, QWidget* parent = nullptr);
void PrintProgrammeCourses(int programmeIsn, QWidget* parent = nullptr);

// Registers every handler above under its id of core/PrintoutOpeners.h.
void RegisterAffairsPrintouts(kv::core::Registry& registry);

} // namespace kv::affairs
