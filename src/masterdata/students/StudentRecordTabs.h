#pragma once

// The tabs of the student card that list what other parts of the system hold
// about the student: orders, grades and study-plan rows. Each reloads its
// list whenever it is shown (reload()).

#include <QWidget>

class QButtonGroup;
class QLineEdit;
class QPushButton;

namespace kv::ui {
class KeyedGrid;
}

namespace kv::masterdata {

// The student the tabs show; key 0 for a student not stored yet.
struct CardStudent {
    int isn = 0;
    int programmeIsn = 0;
    QString name; // first name, a blank, surname
};

class StudentOrdersTab : public QWidget {
    Q_OBJECT
public:
    explicit StudentOrdersTab(QWidget* parent = nullptr);
    void reload(const CardStudent& student);
    kv::ui::KeyedGrid* grid() const { return m_grid; }
    QPushButton* findButton() const { return m_find; }
    // "Meklēt rīkojumu": the orders window on the current order.
    void openOrder();

private:
    kv::ui::KeyedGrid* m_grid;
    QPushButton* m_find;
};

class StudentGradesTab : public QWidget {
    Q_OBJECT
public:
    explicit StudentGradesTab(QWidget* parent = nullptr);
    void reload(const CardStudent& student);
    kv::ui::KeyedGrid* grid() const { return m_grid; }
    QButtonGroup* filter() const { return m_filter; }
    QLineEdit* creditSum() const { return m_sum; }
    QPushButton* deleteButton() const { return m_delete; }
    void deleteGrade();
    // "Jauns" (0), "Kopēt" (-key) and "Labot/Skatīt" (key): the one-grade editor.
    void openGrade(int editKey);
    QPushButton* newButton() const { return m_new; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* editButton() const { return m_edit; }

private:
    CardStudent m_student;
    kv::ui::KeyedGrid* m_grid;
    QButtonGroup* m_filter;
    QLineEdit* m_sum;
    QPushButton* m_new;
    QPushButton* m_copy;
    QPushButton* m_edit;
    QPushButton* m_delete;
    void refresh();
};

class StudentPlanTab : public QWidget {
    Q_OBJECT
public:
    explicit StudentPlanTab(QWidget* parent = nullptr);
    void reload(const CardStudent& student);
    kv::ui::KeyedGrid* grid() const { return m_grid; }
    QPushButton* examButton() const { return m_exam; }
    // "No iezīmētajiem veidot eksamenācijas lapas".
    void makeExamRows();

private:
    CardStudent m_student;
    kv::ui::KeyedGrid* m_grid;
    QPushButton* m_exam;
};

} // namespace kv::masterdata
