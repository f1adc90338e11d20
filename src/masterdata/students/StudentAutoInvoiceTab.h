#pragma once

// The card's tab "Automātiskie rēķini": the student's automatic-invoice
// templates; deleting one and copying all of them to students chosen in the
// selection dialog.

#include <QWidget>

class QPushButton;

namespace kv::ui {
class KeyedGrid;
}

namespace kv::masterdata {

class StudentAutoInvoiceTab : public QWidget {
    Q_OBJECT
public:
    explicit StudentAutoInvoiceTab(QWidget* parent = nullptr);

    void reload(int studentIsn);
    void deleteTemplate();
    // "Jauns" (0) and "Labot" (the current template) through the finance editor.
    void editTemplate(int templateKey);
    // "Kopēt": every template of this student to the students chosen.
    void copyTemplates();

    kv::ui::KeyedGrid* grid() const { return m_grid; }
    QPushButton* newButton() const { return m_new; }
    QPushButton* editButton() const { return m_edit; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* copyButton() const { return m_copy; }

private:
    int m_student = 0;
    kv::ui::KeyedGrid* m_grid;
    QPushButton* m_new;
    QPushButton* m_edit;
    QPushButton* m_delete;
    QPushButton* m_copy;
    void refresh();
};

} // namespace kv::masterdata
