#pragma once

#include "core/ui/ListWindow.h"

#include <array>
#include <memory>

class QListWidget;

namespace Ui {
class TLietotajuTiesibas;
}

namespace kv::core {

class UserEditor;

// "Lietotāju tiesības": the user groups, the users of the current group,
// the entry of the current user (added, changed and deleted through the
// list window's tool bar) and, beside it, the user's rights: the chosen and
// the unchosen ones with their flags, each change written at once. The
// groups are only looked at. Whoever may open the window may change every
// user in it.
class TLietotajuTiesibas : public kv::ui::ListWindow {
    Q_OBJECT
public:
    explicit TLietotajuTiesibas(QWidget* owner = nullptr);
    ~TLietotajuTiesibas() override;

    kv::ui::KeyedGrid* groups() const { return listGrid(0); }
    kv::ui::KeyedGrid* users() const { return listGrid(m_users); }
    UserEditor* userEditor() const { return m_editor; }
    // The user the rights act on: the current row of the users list.
    int shownUserIsn() const;
    const QString& rightsMemory() const { return m_rightsMemory; }

    void IzveletsListClick();
    void btAddRightsClick();
    void btSaveRightsClick();
    void btRemoveRightsClick();
    void copyRights();  // "Ielikt lietotāju tiesības atmiņā"
    void pasteRights(); // "Pievienot lietotāju tiesības no atmiņas"

protected:
    QString listSql(QVariantMap& params) const override;
    kv::db::RowSet detailRows(int index, int masterKey) const override;
    int runEditor(int editKey) override;
    kv::ui::DeleteRequest deleteRequest(int key) const override;
    kv::ui::DeleteOutcome deleteCurrent(int key) override;
    void actionsUpdated() override;
    void panelSaved(int list, int key, bool inserted) override;
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TLietotajuTiesibas> ui;
    int m_users = 0;
    UserEditor* m_editor = nullptr;
    QWidget* m_rights = nullptr;
    bool m_peopleRead = false;
    QString m_rightsMemory;
    // The rights of the current user into the two lists.
    void splitRightsLists();
    QStringList selectedLabels(QListWidget* list) const;
    std::array<bool, 4> chosenFlags() const;
    std::array<bool, 4> unchosenFlags() const;
};

} // namespace kv::core
