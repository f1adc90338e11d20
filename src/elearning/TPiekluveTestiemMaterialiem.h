#pragma once

#include "core/ui/ListWindow.h"

namespace kv::elearning {

class GrantEditor;

// "Piekļuve testiem/materiāliem": the user groups, the users of the current
// group and the grants of the current user, one under the other; the groups
// and users are only looked at. A grant is added in the entry under its list
// and deleted; it is never changed (a wrong one is deleted and added again).
class TPiekluveTestiemMaterialiem : public kv::ui::ListWindow {
    Q_OBJECT
public:
    explicit TPiekluveTestiemMaterialiem(QWidget* owner = nullptr);

    kv::ui::KeyedGrid* groups() const { return listGrid(0); }
    kv::ui::KeyedGrid* users() const { return listGrid(m_users); }
    kv::ui::KeyedGrid* grants() const { return listGrid(m_grants); }
    GrantEditor* grantEditor() const { return m_editor; }

protected:
    QString listSql(QVariantMap& params) const override;
    QString detailSql(int index, int masterKey, QVariantMap& params) const override;
    int runEditor(int editKey) override;
    kv::ui::DeleteRequest deleteRequest(int key) const override;
    bool beginEditing(int list, int editKey) override;
    void showEvent(QShowEvent* event) override;

private:
    int m_users = 0;
    int m_grants = 0;
    GrantEditor* m_editor = nullptr;
};

} // namespace kv::elearning
