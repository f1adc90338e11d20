#pragma once

#include "teaching/Semesters.h"
#include "teaching/WeekGrid.h"

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace kv::teaching {

class TLekcijuIzmainasE_mail;
class TLekcijuPlansConfig;
class TO_StundasEdit;

// "Lekciju / Nodarbību plānošana": the lessons of one week of a semester as a
// grid of work days and time slots against groups, teachers or rooms. Lessons
// that fit no row are listed under the grid. Adding needs the new flag of
// right "34", changing the edit flag, deleting the delete flag.
class TLekcijuPlans : public QDialog {
    Q_OBJECT
public:
    explicit TLekcijuPlans(QWidget* parent = nullptr);
    ~TLekcijuPlans() override;

    // Rebuilds the week list of the chosen year and semester (week 1 chosen).
    void VeidotNedelas();
    // Rebuilds the grid of the chosen week and view from the database.
    void VeidotPlanaTabulu();

    // The buttons.
    void newLesson();
    void editLesson();
    void deleteLesson();
    void copyWeek();
    void exportCsv();
    void showConfig();
    void showChanges();

    const WeekGrid& grid() const { return m_grid; }
    const QList<Week>& weeks() const { return m_weeks; }
    int currentWeek() const;
    // The grid cell (row, lesson column) made current, as a click does.
    void selectCell(int row, int column);
    // An entry of the list under the grid made current.
    void selectOffGrid(int index);
    TO_StundasEdit* editor();
    TLekcijuPlansConfig* config();
    TLekcijuIzmainasE_mail* changesWindow();

    QButtonGroup* rdDati = nullptr;
    QComboBox* cmbMacGads = nullptr;
    QComboBox* cmbSemestris = nullptr;
    QComboBox* cmbNedela = nullptr;
    QLabel* shDatumi = nullptr;
    QTableWidget* grdTabula = nullptr;
    QListWidget* lstArpus = nullptr;
    QPushButton* btNew = nullptr;
    QPushButton* btEdit = nullptr;
    QPushButton* btDelete = nullptr;
    QPushButton* btKopet = nullptr;
    QPushButton* btUzExcel = nullptr;
    QPushButton* btConfig = nullptr;
    QPushButton* btIzmainasE_mail = nullptr;
    QPushButton* btClose = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<SemesterEntry> m_semesters;
    QList<Week> m_weeks;
    WeekGrid m_grid;
    bool m_loaded = false;
    bool m_offGridChosen = false; // the list under the grid had the focus last
    bool m_canEdit = false, m_canNew = false, m_canDelete = false;
    TO_StundasEdit* m_editor = nullptr;
    TLekcijuPlansConfig* m_config = nullptr;
    TLekcijuIzmainasE_mail* m_changes = nullptr;

    void loadSemesters();
    void readRights();
    // The lesson (index into the grid's lessons) the user means: the chosen
    // entry of the list under the grid, or the lesson of the current cell
    // (asking which one when the cell holds several). -1: none.
    int chosenLesson(const QString& verb);
    int currentGridRow() const;
    int currentGridColumn() const; // the lesson column, -1 for the first column
};

// Lets the user pick one of several lessons; -1 when cancelled.
int ChooseLesson(QWidget* parent, const QString& caption, const QStringList& texts);

} // namespace kv::teaching
