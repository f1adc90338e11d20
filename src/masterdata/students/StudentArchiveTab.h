#pragma once

// The card's page "Arhīva dokumenti": the student's archive documents; the
// entry under the list shows the current one, takes a new one or a change
// and saves it by itself (each with a scan and a link to a file).

#include "masterdata/students/StudentCardList.h"

namespace kv::masterdata {

class ArchiveEditor;

class StudentArchiveTab : public StudentCardList {
    Q_OBJECT
public:
    explicit StudentArchiveTab(QWidget* parent = nullptr);

    ArchiveEditor* editor() const { return m_editor; }
    // "Dokumenta MAX" and "Links".
    QAction* showScanAction() const { return m_max; }
    QAction* linkAction() const { return m_links; }

protected:
    QString studentSql() const override;
    int runEditor(int editKey) override;
    kv::ui::DeleteRequest deleteRequest(int key) const override;
    bool beginEditing(int list, int editKey) override;
    void actionsUpdated() override;

private:
    static Config configuration();
    ArchiveEditor* m_editor;
    QAction* m_max = nullptr;
    QAction* m_links = nullptr;
};

} // namespace kv::masterdata
