#pragma once

// "Studiju plāni": pick a programme, course, group and individual plan; the
// active students of that group are listed; for the student under the cursor
// the plan rows and the programme's courses not yet in the plan are shown,
// and courses move between the two. The context menu of the plan copies
// remembered rows to a student or the whole group and makes exam-sheet grade
// rows. Created once, shown modeless. Without right "38" (view) the window
// does not open; writing a plan needs "38" (edit).

#include "masterdata/plans/StudyPlanWork.h"

#include <QModelIndex>
#include <QWidget>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace Ui {
class TO_StudPlans;
}
namespace kv::ui {
class KeyedGrid;
}

namespace kv::masterdata {

class PlanRowsModel;

class TO_StudPlans : public QWidget {
    Q_OBJECT
public:
    explicit TO_StudPlans(QWidget* owner = nullptr);
    ~TO_StudPlans() override;

    StudyPlanWork& work() { return m_work; }

    // The filter combos refilled for the chosen programme (course, group, plan).
    void FillFilterCombos();
    // The students of the filter, then the two course grids.
    void RefreshStudents();
    // The plan and the courses not in it for the current student.
    void RefreshPlanGrids();
    // Takes the user's rights anew.
    void refreshRights();

    int currentStudent() const;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::unique_ptr<Ui::TO_StudPlans> ui;
    StudyPlanWork m_work;
    QComboBox* m_programme;
    QComboBox* m_course;
    QComboBox* m_group;
    QComboBox* m_individualPlan;
    QComboBox* m_studyYear;
    QCheckBox* m_transfer;
    QComboBox* m_transferProgramme;
    kv::ui::KeyedGrid* m_students;
    QTableView* m_plan;
    PlanRowsModel* m_planModel;
    kv::ui::KeyedGrid* m_courses;
    QPushButton* m_into;
    QPushButton* m_outOf;
    QLineEdit* m_search;
    QList<QAction*> m_writeActions;
    bool m_loaded = false;

    void connectFilters();
    void buildMenus();
    void buildPlanMenu();
    void loadOnce();
    void fillProgrammes();
    void transferToggled(bool on);
    int coursesProgramme() const;
    void moveInto();
    void moveOutOf();
    void reverse();
    void search(const QString& text);
    void planEdited(int key, const QString& field, const QString& text, const QVariant& read);
    void reloadPlanKeeping(int key);
    QModelIndex planCell(int key, const QString& field) const;
};

} // namespace kv::masterdata
