/*
 * Keeps the grade window's lists and choices consistent after a change and turns the choices into
 * the filter the grade rows are read by. refill() goes from the widest list to the narrowest, and
 * each step reads with the choices settled by the steps before it, so moving a block would make it
 * query with a stale key. The sheet numbers come last because they are read through filter(),
 * which needs the other choices in their final state.
 */
#include "teaching/GradeSheetFilters.h"

#include "core/MyProcLookups.h"

#include <algorithm>

namespace kv::teaching {

namespace {

// Key 0 stands for no choice, so it is never counted as listed, even if a row should carry it.
bool listed(const kv::db::RowSet& rows, int key)
{
    const int at = rows.columnIndex(QStringLiteral("ISN"));
    return key != 0 && std::any_of(rows.rows.cbegin(), rows.rows.cend(), [&](const QVariantList& r) { return r.value(at).toInt() == key; });
}

int firstKey(const kv::db::RowSet& rows)
{
    return rows.isEmpty() ? 0 : rows.value(0, QStringLiteral("ISN")).toInt();
}

} // namespace

void GradeSheetFilters::refill(kv::db::Transaction& tr, Change change)
{
    GradeChoices& c = choices;
    const bool everything = change == Change::Opened || change == Change::Reopened || change == Change::SheetPushed;
    const bool pushed = change == Change::SheetPushed;
    auto readAgain = [&](std::initializer_list<Change> causes) {
        return everything || std::find(causes.begin(), causes.end(), change) != causes.end();
    };
    // under a changed choice the first entry; otherwise what is still listed
    auto text = [&](const QStringList& list, const QString& chosen, bool firstWhenGone) {
        if (everything && list.contains(chosen))
            return chosen;
        return firstWhenGone ? list.value(0) : QString();
    };
    // A choice survives only when everything is read anew. After a narrower change, such as
    // another programme, the first entry is taken even if the old key is in the new list too.
    auto key = [&](const kv::db::RowSet& list, int chosen) {
        if (everything && listed(list, chosen))
            return chosen;
        return pushed ? 0 : firstKey(list);
    };
    // Remembered before the course list is read, so that a course replaced during a reopening can
    // be told from one that stayed.
    const int courseBefore = c.course;
    // Cleared on each refill, so courseKind() speaks of the latest change only.
    m_courseKind = -1;

    if (everything) {
        m_lists.programmes = ProgrammeList(tr);
        c.programme = key(m_lists.programmes, c.programme);
        m_lists.studyYears = kv::core::StudyYearList(tr, 0);
        c.studyYear = text(m_lists.studyYears, c.studyYear, !pushed);
        // a former teacher stays listed while chosen (a sheet of his pushed in)
        m_lists.teachers = TeacherList(tr, false, c.teacher);
        c.teacher = key(m_lists.teachers, c.teacher);
    }
    if (readAgain({Change::Programme, Change::StudyYear})) {
        m_lists.semesters = SemesterList(tr, c.programme, c.studyYear);
        if (!listed(m_lists.semesters, c.semester))
            c.semester = 0;
    }
    if (readAgain({Change::Programme})) {
        m_lists.courseYears = kv::core::CourseYearList(tr, c.programme, false);
        c.courseYear = text(m_lists.courseYears, c.courseYear, !pushed);
    }
    if (readAgain({Change::Programme, Change::CourseYear})) {
        m_lists.groups = kv::core::GroupList(tr, c.programme, c.courseYear, false, false);
        c.group = text(m_lists.groups, c.group, !pushed);
    }
    if (readAgain({Change::Programme, Change::CourseYear, Change::Group})) {
        m_lists.plans = kv::core::IndividualPlanList(tr, c.programme, c.courseYear, c.group);
        c.plan = text(m_lists.plans, c.plan, true);
    }
    if (readAgain({Change::Programme})) {
        m_lists.courses = CourseList(tr, c.programme);
        c.course = key(m_lists.courses, c.course);
    }
    // what the course names: its teacher whenever the course may have
    // changed, its kind when the user chose it (or it gave way to another)
    const bool courseReplaced = change == Change::Reopened && c.course != courseBefore;
    const bool teacherFromCourse =
        change == Change::Opened || change == Change::Programme || change == Change::Course || courseReplaced;
    const bool kindFromCourse = change == Change::Course || courseReplaced;
    if (teacherFromCourse || kindFromCourse) {
        const CourseDefaults d = ReadCourseDefaults(tr, c.course);
        const int named = teacherFromCourse ? TeacherNamed(tr, d.teachers) : 0;
        // A teacher who is not in the list cannot be shown as chosen, so the previous choice is
        // kept then.
        if (named > 0 && listed(m_lists.teachers, named))
            c.teacher = named;
        if (kindFromCourse && d.found)
            m_courseKind = d.kind;
    }
    m_lists.sheetNumbers = SheetNumbers(tr, filter());
    // The list ends with at least the next free number, so a blank text always gets a value here.
    if (c.sheetText.trimmed().isEmpty())
        c.sheetText = m_lists.sheetNumbers.value(0);
    else if (pushed && !m_lists.sheetNumbers.contains(c.sheetText))
        c.sheetText.clear();
}

GradeFilter GradeSheetFilters::filter() const
{
    const GradeChoices& c = choices;
    GradeFilter f;
    f.programme = c.programme;
    f.courseYear = c.courseYear;
    f.group = c.group;
    // A plan that is not in the list gives index -1, which is raised to 0, the index that adds no
    // plan condition.
    f.planIndex = std::max(0, int(m_lists.plans.indexOf(c.plan)));
    f.planText = c.plan;
    f.studyYear = c.studyYear;
    f.semester = c.semester;
    f.allSheets = c.allSheets;
    f.sheetText = c.sheetText;
    f.allCourses = c.allCourses;
    f.course = c.course;
    return f;
}

} // namespace kv::teaching
