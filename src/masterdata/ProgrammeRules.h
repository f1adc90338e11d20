#pragma once

// Rules of the programmes, courses and topics that need no window.

#include "core/ui/RecordEditing.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

namespace kv::masterdata {

// Programme semester lists (N_STUDPROGR.KURSS1_SEM … KURSS6_SEM): one item
// "|k|" per semester k (1 to 14) of the year of study, ascending, no separators.
// The semesters 1 … 14 a list text holds ("|12|" holds 12, not 1 or 2).
QList<int> CheckSemesters(const QString& text);
// The list text of the semesters given (those outside 1 … 14 are left out).
QString CollectSemesters(const QList<int>& semesters);

// The short words of a course's status (IZVELE) and control type
// (KONTR_VEIDS) in the course list; an empty value reads as 0, an unknown
// code gives the empty text.
QString CourseStatusShort(const QVariant& izvele);
QString ControlTypeShort(const QVariant& kontrVeids);
// The radio items of the course editor, item n storing n.
const QList<QString>& CourseStatusItems();
const QList<QString>& ControlTypeItems();

// The ORDER BY list of the course list after a click on the title of a
// column (by its field); any other field keeps `current`. Only texts of this
// fixed table are ever returned.
QString CourseSortOrder(const QString& field, const QString& current);
// The field whose heading shows the sort indicator for a course order
// (empty for the default order, which no single heading gives).
QString CourseSortField(const QString& sortOrder);
// The course list statement for a sort order (empty: the default order).
QString CourseListSql(const QString& sortOrder);

// When the credit points are left: ECTS points that are empty or 0 become
// credits × 1.5, hours that are empty or 0 become credits × 40 (empty
// credits count as 0). Values already set are never recomputed.
void DeriveFromCredits(const QVariant& credits, QVariant& ects, QVariant& hours);

// The semester row (N_SEMESTRI) a course with this semester number belongs
// to: the current link while its row has that number; otherwise the row of
// that number in the course's programme, latest study year first, then any
// programme's; the placeholder semester when none has that number; no row
// (NULL) for a course without a semester number.
QVariant CourseSemesterRow(const QVariant& semesterNumber, int programmeIsn, const QVariant& currentLink);

// The students with grades in a course, for the refusal of its delete:
// "Ievadītas sekmes pie : " and a line break, then "surname first name" per
// line, sorted by surname; after 21 names "u.c." when there are more.
QString GradedStudentsText(int courseIsn);

// The editor rules of a programme (N_STUDPROGR): name, short name and
// classification name in that order; a new one is of level 1.
kv::ui::EditorSpec ProgrammeEditorSpec();

// The editor rules of a course (N_STUDKURSS): name, credits, ECTS points and
// semester in that order; a new one is a compulsory course of the programme
// `programmeOf` gives when the record is opened; before each write the course
// gets the semester row of its semester number (CourseSemesterRow).
kv::ui::EditorSpec CourseEditorSpec(std::function<int()> programmeOf);

// The editor rules of a topic (N_TEMA): the name; a new one belongs to the
// course `courseOf` gives when the record is opened.
kv::ui::EditorSpec TopicEditorSpec(std::function<int()> courseOf);

} // namespace kv::masterdata
