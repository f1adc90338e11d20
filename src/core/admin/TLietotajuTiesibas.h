#pragma once

#include "core/admin/AdminWindow.h"
#include "core/admin/UserRights.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kv::core {

class PickCombo;

// "Lietotāju tiesības": the users of each group, their names, passwords,
// links, report folders and rights. Every button acts on the user shown in
// the fields, by key, whatever the lists did meanwhile.
class TLietotajuTiesibas : public AdminWindow {
    Q_OBJECT
public:
    explicit TLietotajuTiesibas(QWidget* owner = nullptr);

    int shownUserIsn() const { return m_user.isn; }
    const QString& rightsMemory() const { return m_rightsMemory; }

    void UserGroupListClick();
    void LietotajiListClick();
    void IzveletsListClick();
    void btAddRightsClick();
    void btSaveRightsClick();
    void btRemoveRightsClick();
    void btAddUserClick();
    void btSaveUserClick();
    void btDeleteUserClick();
    void copyRights();  // "Ielikt lietotāju tiesības atmiņā"
    void pasteRights(); // "Pievienot lietotāju tiesības no atmiņas"

protected:
    void shown() override;

private:
    void buildLayout();
    void loadUserGroups();
    // Refills the group's user list and shows the user with that key when the
    // list holds it, else the first one.
    void loadGroupUsers(int showIsn);
    void showUser(int isn);
    void clearUser();
    void splitRightsLists();
    UserInput input() const;
    QStringList selectedLabels(QListWidget* list) const;
    void focusOn(UserRightsEditor::Focus focus);

    QListWidget* m_groups = nullptr;
    QListWidget* m_users = nullptr;
    QLineEdit* m_name = nullptr;
    PickCombo* m_teacher = nullptr;
    PickCombo* m_student = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_confirm = nullptr;
    QLineEdit* m_reportOut = nullptr;
    QListWidget* m_chosen = nullptr;
    QListWidget* m_unchosen = nullptr;
    QCheckBox* m_izv[4] = {};
    QCheckBox* m_neizv[4] = {};

    bool m_loaded = false;
    UserRecord m_user; // the user the fields show; key 0 when none
    QString m_rightsMemory;
};

} // namespace kv::core
