#pragma once

// The card's tab "Arhīva dokumenti": the student's archive documents, one
// row at a time added or edited in the fields below the grid, each with a
// scan and a link to a file.

#include "core/ui/RecordBinder.h"
#include "core/ui/RecordEditing.h"

#include <QWidget>
#include <memory>

class QPushButton;

namespace kv::ui {
class KeyedGrid;
}

namespace kv::masterdata {

class PictureBox;

class StudentArchiveTab : public QWidget {
    Q_OBJECT
public:
    explicit StudentArchiveTab(QWidget* parent = nullptr);

    // The student (0: not stored yet, nothing can be added) and the card's rights.
    void reload(int studentIsn, bool canEdit, bool canAdd, bool canDelete);
    bool isEditing() const { return m_editing != nullptr; }

    void newDocument();
    void editDocument();
    bool saveDocument();
    void cancelEditing();
    void deleteDocument();
    void chooseLink();
    void showScanOutside();
    void loadScan();

    kv::ui::KeyedGrid* grid() const { return m_grid; }
    kv::ui::RecordBinder& binder() { return m_binder; }
    PictureBox* scan() const { return m_scan; }
    QPushButton* newButton() const { return m_new; }
    QPushButton* editButton() const { return m_edit; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* saveButton() const { return m_save; }

private:
    int m_student = 0;
    bool m_canEdit = false, m_canAdd = false, m_canDelete = false;
    kv::ui::KeyedGrid* m_grid;
    kv::ui::RecordBinder m_binder;
    PictureBox* m_scan;
    QPushButton* m_new;
    QPushButton* m_edit;
    QPushButton* m_delete;
    QPushButton* m_save;
    QPushButton* m_max;
    QPushButton* m_links;
    std::unique_ptr<kv::ui::RecordEditing> m_editing;
    kv::core::Record m_shown;
    void showCurrent();
    void updateButtons();
    void refresh(int key);
};

} // namespace kv::masterdata
