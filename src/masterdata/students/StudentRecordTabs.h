#pragma once

// The tabs of the student card that list what other parts of the system hold
// about the student: orders, grades and study-plan rows. Each reloads its
// list whenever it is shown (reload()). The orders and the study plan are
// only looked at (each with its one action); the grades are a list of the
// card (added, copied and changed in teaching's one-grade editor, deleted).

#include "masterdata/students/StudentCardList.h"

#include <QWidget>

class QButtonGroup;
class QLineEdit;
class QPushButton;

namespace kv::ui {
class KeyedGrid;
}

namespace kv::masterdata {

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

class StudentGradesTab : public StudentCardList {
    Q_OBJECT
public:
    explicit StudentGradesTab(QWidget* parent = nullptr);
    QButtonGroup* filter() const { return m_filter; }
    QLineEdit* creditSum() const { return m_sum; }

protected:
    QString studentSql() const override;
    // The grade in words, the teacher's name and the credit-point total.
    kv::db::RowSet listRows() const override;
    // "Jauns" (0), "Kopēt" (-key) and "Labot/Skatīt" (key): the one-grade editor.
    int runEditor(int editKey) override;
    kv::ui::DeleteRequest deleteRequest(int key) const override;
    void actionsUpdated() override;
    // The grid keeps the layout it had as a tab of the card.
    QString layoutName() const override { return QStringLiteral("Tn_students"); }

private:
    static Config configuration();
    QButtonGroup* m_filter;
    QLineEdit* m_sum;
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
