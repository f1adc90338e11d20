#pragma once

#include "core/ui/ListWindow.h"
#include "masterdata/TeacherList.h"

class QButtonGroup;

namespace kv::masterdata {

class Tn_pasniedzejs;

// The teacher register: active, inactive or all teachers, the teacher card
// for new, copied, viewed or changed teachers, deletes, and the CSV import
// from the window's context menu.
class TPasniedzejiKlasif : public kv::ui::ListWindow {
    Q_OBJECT
public:
    explicit TPasniedzejiKlasif(QWidget* parent = nullptr);

    TeacherFilter filter() const;
    void setFilter(TeacherFilter filter);
    QAction* importAction() const { return m_import; }
    Tn_pasniedzejs* card();
    // The import: asks for the file, imports with a progress dialog, reports.
    void importCsv();

protected:
    QString listSql(QVariantMap& params) const override;
    int runEditor(int editKey) override;
    kv::ui::DeleteRequest deleteRequest(int key) const override;
    void actionsUpdated() override;

private:
    QButtonGroup* m_filter;
    QAction* m_import;
    Tn_pasniedzejs* m_card = nullptr;
};

} // namespace kv::masterdata
