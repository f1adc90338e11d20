#pragma once

// The card's page "Automātiskie rēķini": the student's automatic-invoice
// templates, added and changed in tuition finance's template editor,
// deleted (marked), and all of them copied to students chosen in the
// selection dialog ("Kopēt").

#include "masterdata/students/StudentCardList.h"

namespace kv::masterdata {

class StudentAutoInvoiceTab : public StudentCardList {
    Q_OBJECT
public:
    explicit StudentAutoInvoiceTab(QWidget* parent = nullptr);

    // "Kopēt": every template of this student to the students chosen.
    void copyTemplates();
    QAction* copyTemplatesAction() const { return m_copyTemplates; }

protected:
    QString studentSql() const override;
    int runEditor(int editKey) override;
    kv::ui::DeleteRequest deleteRequest(int key) const override;
    void actionsUpdated() override;

private:
    static Config configuration();
    QAction* m_copyTemplates = nullptr;
};

} // namespace kv::masterdata
