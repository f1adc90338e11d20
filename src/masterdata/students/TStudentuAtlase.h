#pragma once

// The student selection dialog "Studentu atlase": the user ticks students out
// of a list narrowed by programme, course, group, individual plan and status;
// the dialog hands back their keys and texts describing the filter.

#include "masterdata/students/StudentSelection.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QListWidget;

namespace kv::masterdata {

class TStudentuAtlase : public QDialog {
    Q_OBJECT
public:
    explicit TStudentuAtlase(QWidget* parent = nullptr);

    // Results, valid after the dialog closes.
    QString IsnList;
    QString ProgrammeText = QStringLiteral("Visas");
    QString CourseText = QStringLiteral("Visi");
    QString GroupText = QStringLiteral("Visas");
    StudentSelection result() const { return {IsnList, ProgrammeText, CourseText, GroupText}; }

    // Resets the filter boxes and the results, and lists the students.
    void activate();
    int exec() override;
    // Shows the dialog opened on a programme (key), year of study and group;
    // an entry the lists do not hold leaves that box as activate() set it.
    int execFrom(int programme, const QString& courseYear, const QString& group);
    void presetFilter(int programme, const QString& courseYear, const QString& group);

    // "Atlasīt": collects the ticked students and closes.
    void collectSelection();
    // "Reverss": inverts every tick.
    void invertTicks();
    // Lists the students of the filter as it stands.
    void fillStudentList();
    SelectionFilter filter() const;

    QComboBox* programmeBox() const { return m_programme; }
    QComboBox* courseBox() const { return m_course; }
    QComboBox* groupBox() const { return m_group; }
    QComboBox* planBox() const { return m_plan; }
    QCheckBox* allProgrammes() const { return m_allProgrammes; }
    QCheckBox* allCourses() const { return m_allCourses; }
    QCheckBox* allGroups() const { return m_allGroups; }
    QButtonGroup* statusGroup() const { return m_status; }
    QListWidget* students() const { return m_students; }

    // Refills after a filter change (the combos' own handlers call these).
    void programmeChanged();
    void courseChanged();
    void groupChanged();

private:
    QComboBox* m_programme;
    QComboBox* m_course;
    QComboBox* m_group;
    QComboBox* m_plan;
    QCheckBox* m_allProgrammes;
    QCheckBox* m_allCourses;
    QCheckBox* m_allGroups;
    QButtonGroup* m_status;
    QListWidget* m_students;
    void refillGroups();
    void refillPlans();
    void guarded(const std::function<void()>& work);
};

} // namespace kv::masterdata
