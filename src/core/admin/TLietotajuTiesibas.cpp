#include "core/admin/TLietotajuTiesibas.h"

#include "core/admin/PickCombo.h"
#include "platform/db/DbError.h"
#include "platform/prompts/Prompts.h"
#include "core/RightCodes.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>

namespace kv::core {

namespace {

std::array<bool, 4> checkedFlags(QCheckBox* const (&boxes)[4])
{
    return {boxes[0]->isChecked(), boxes[1]->isChecked(), boxes[2]->isChecked(), boxes[3]->isChecked()};
}

void readFailed(const kv::db::DbError& e, QWidget* parent)
{
    kv::prompts().failure(QStringLiteral("Lietotāju datus nolasīt neizdevās."), e.serverText(), parent);
}

// The user by key as the database holds it now; nothing when it cannot be read.
std::optional<UserRecord> readUser(int isn, QWidget* parent)
{
    try {
        return UserRightsEditor::user(isn);
    } catch (const kv::db::DbError& e) {
        readFailed(e, parent);
        return std::nullopt;
    }
}

} // namespace

TLietotajuTiesibas::TLietotajuTiesibas(QWidget* owner)
    : AdminWindow(rights::UserRights, owner)
{
    setObjectName(QStringLiteral("TLietotajuTiesibas"));
    setWindowTitle(QStringLiteral("Lietotāju tiesības"));
    buildLayout();
}

void TLietotajuTiesibas::shown()
{
    // the groups and people are read once per run; reopening shows the
    // window as it was left
    if (m_loaded)
        return;
    try {
        m_teacher->clear();
        for (const PersonItem& p : UserRightsEditor::teachers())
            m_teacher->addItem(p.fio, p.isn);
        m_student->clear();
        for (const PersonItem& p : UserRightsEditor::students())
            m_student->addItem(p.fio, p.isn);
        loadUserGroups();
        m_loaded = true;
    } catch (const kv::db::DbError& e) {
        readFailed(e, this);
    }
    m_users->setFocus();
}

void TLietotajuTiesibas::loadUserGroups()
{
    m_groups->clear();
    for (const UserGroupItem& g : UserRightsEditor::groups()) {
        auto* item = new QListWidgetItem(g.name, m_groups);
        item->setData(Qt::UserRole, g.isn);
    }
    if (m_groups->count() > 0)
        m_groups->setCurrentRow(0);
    loadGroupUsers(0);
}

void TLietotajuTiesibas::loadGroupUsers(int showIsn)
{
    m_users->clear();
    QListWidgetItem* group = m_groups->currentItem();
    if (group) {
        try {
            for (const UserRecord& u : UserRightsEditor::usersOfGroup(group->data(Qt::UserRole).toInt())) {
                auto* item = new QListWidgetItem(u.name, m_users);
                item->setData(Qt::UserRole, u.isn);
            }
        } catch (const kv::db::DbError& e) {
            readFailed(e, this);
        }
    }
    int row = 0;
    for (int i = 0; i < m_users->count(); ++i)
        if (m_users->item(i)->data(Qt::UserRole).toInt() == showIsn)
            row = i;
    if (m_users->count() == 0) {
        clearUser();
        return;
    }
    m_users->setCurrentRow(row);
    showUser(m_users->item(row)->data(Qt::UserRole).toInt());
}

void TLietotajuTiesibas::showUser(int isn)
{
    if (isn <= 0)
        return;
    const std::optional<UserRecord> u = readUser(isn, this);
    if (!u) {
        kv::prompts().message(QStringLiteral("Lietotājs nav atrasts !!!"), kv::Prompts::Icon::Warning, QString(), this);
        return;
    }
    m_user = *u;
    m_name->setText(u->name);
    // the fields never hold a stored password; empty means "unchanged"
    m_password->clear();
    m_confirm->clear();
    m_teacher->setKey(u->teacher);
    m_student->setKey(u->student);
    m_reportOut->setText(u->reportOut);
    splitRightsLists();
}

void TLietotajuTiesibas::clearUser()
{
    m_user = UserRecord();
    m_name->clear();
    m_password->clear();
    m_confirm->clear();
    m_teacher->setKey(0);
    m_student->setKey(0);
    m_reportOut->clear();
    splitRightsLists();
}

void TLietotajuTiesibas::splitRightsLists()
{
    const RightsLists lists = SplitRightsLists(m_user.rights);
    m_chosen->clear();
    m_chosen->addItems(lists.chosen);
    m_unchosen->clear();
    m_unchosen->addItems(lists.unchosen);
    for (QCheckBox* b : m_izv)
        b->setChecked(false);
}

void TLietotajuTiesibas::UserGroupListClick()
{
    loadGroupUsers(0);
}

void TLietotajuTiesibas::LietotajiListClick()
{
    if (QListWidgetItem* item = m_users->currentItem())
        showUser(item->data(Qt::UserRole).toInt());
}

void TLietotajuTiesibas::IzveletsListClick()
{
    for (QCheckBox* b : m_izv)
        b->setChecked(false);
    QListWidgetItem* item = m_chosen->currentItem();
    if (!item)
        return;
    const std::array<bool, 4> flags = RightFlagsOf(m_user.rights, RightCodeOfLabel(item->text()));
    for (int i = 0; i < 4; ++i)
        m_izv[i]->setChecked(flags[i]);
}

QStringList TLietotajuTiesibas::selectedLabels(QListWidget* list) const
{
    QStringList labels;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            labels << list->item(i)->text();
    return labels;
}

void TLietotajuTiesibas::btAddRightsClick()
{
    if (m_user.isn == 0)
        return;
    if (UserRightsEditor::changeRightFlags(m_user.isn, selectedLabels(m_unchosen), checkedFlags(m_neizv)))
        showUser(m_user.isn);
}

void TLietotajuTiesibas::btSaveRightsClick()
{
    if (m_user.isn == 0)
        return;
    if (!UserRightsEditor::changeRightFlags(m_user.isn, selectedLabels(m_chosen), checkedFlags(m_izv)))
        return;
    // keep the lists and their selection as they are; only the held string moves on
    if (const std::optional<UserRecord> u = readUser(m_user.isn, this))
        m_user.rights = u->rights;
}

void TLietotajuTiesibas::btRemoveRightsClick()
{
    if (m_user.isn == 0)
        return;
    if (UserRightsEditor::removeRights(m_user.isn, selectedLabels(m_chosen)))
        showUser(m_user.isn);
}

void TLietotajuTiesibas::copyRights()
{
    if (m_user.isn == 0)
        return;
    if (const std::optional<UserRecord> u = readUser(m_user.isn, this))
        m_rightsMemory = u->rights;
}

void TLietotajuTiesibas::pasteRights()
{
    if (m_rightsMemory.isEmpty()) {
        // the message comes from the editor
        UserRightsEditor::pasteRights(m_user.isn, m_rightsMemory);
        return;
    }
    if (m_user.isn == 0)
        return;
    if (UserRightsEditor::pasteRights(m_user.isn, m_rightsMemory))
        showUser(m_user.isn);
}

UserInput TLietotajuTiesibas::input() const
{
    UserInput in;
    in.name = m_name->text();
    in.password = m_password->text();
    in.confirmation = m_confirm->text();
    in.teacher = m_teacher->key();
    in.student = m_student->key();
    in.reportOut = m_reportOut->text();
    return in;
}

void TLietotajuTiesibas::focusOn(UserRightsEditor::Focus focus)
{
    switch (focus) {
    case UserRightsEditor::Focus::Name: m_name->setFocus(); break;
    case UserRightsEditor::Focus::Teacher: m_teacher->setFocus(); break;
    case UserRightsEditor::Focus::Password: m_password->setFocus(); break;
    case UserRightsEditor::Focus::None: break;
    }
}

void TLietotajuTiesibas::btSaveUserClick()
{
    if (m_user.isn == 0)
        return;
    const UserRightsEditor::Result r = UserRightsEditor::saveUser(m_user.isn, input());
    if (!r.ok) {
        focusOn(r.focus);
        return;
    }
    loadGroupUsers(m_user.isn);
}

void TLietotajuTiesibas::btAddUserClick()
{
    m_name->setText(m_name->text().trimmed());
    QListWidgetItem* group = m_groups->currentItem();
    if (!group)
        return;
    const UserRightsEditor::Result r = UserRightsEditor::addUser(group->data(Qt::UserRole).toInt(), input());
    if (!r.ok) {
        focusOn(r.focus);
        return;
    }
    loadGroupUsers(r.isn);
}

void TLietotajuTiesibas::btDeleteUserClick()
{
    if (m_user.isn == 0)
        return;
    if (UserRightsEditor::deleteUser(m_user.isn))
        loadGroupUsers(0);
}

} // namespace kv::core
