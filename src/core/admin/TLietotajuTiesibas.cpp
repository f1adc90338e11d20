/*
 * Shows the user groups, the users of the current group and the current user's rights, split into
 * chosen and unchosen ones. The base list window drives the two grids: listSql supplies the
 * groups, detailRows the users of one group, and a change of the current user refills the rights
 * through splitRightsLists. The rights buttons and the paste action write through UserRightsEditor
 * at once, for whichever user is current, while the user's own entry is edited in the panel. The
 * rights controls are off while that panel is being edited, so the two kinds of change do not mix.
 */
#include "core/admin/TLietotajuTiesibas.h"

#include "ui_TLietotajuTiesibas.h"

#include "core/Login.h"
#include "core/RightCodes.h"
#include "core/Session.h"
#include "core/WindowGuard.h"
#include "core/admin/UserEditor.h"
#include "core/admin/UserRights.h"
#include "platform/db/DbError.h"
#include "platform/prompts/Prompts.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::core {

TLietotajuTiesibas::TLietotajuTiesibas(QWidget* owner)
    : ListWindow(owner)
    , ui(std::make_unique<Ui::TLietotajuTiesibas>())
{
    setObjectName(QStringLiteral("TLietotajuTiesibas"));
    const QString right = QString::fromLatin1(rights::UserRights);
    Config c;
    c.caption = QStringLiteral("Lietotāju tiesības");
    c.rightsCode = right;
    c.viewRight = right;
    c.writeWithView = true; // whoever may open it may change every user
    c.readOnly = true;      // the groups are kept in the classifier window
    c.quickSearch = false;
    c.closeOnChoice = false;
    c.table = QStringLiteral("N_USERGROUP");
    c.listCaption = QStringLiteral("Lietotāju grupas :");
    setConfig(c);
    grid()->setObjectName(QStringLiteral("UserGroupList"));
    setColumns({{QStringLiteral("Grupa"), QStringLiteral("GNOS")}});
    m_users = addDetailList({QStringLiteral("Sistēmas lietotāji :"), QStringLiteral("LietotajiList"),
                             tables::N_USER().name, QStringLiteral("Nav izvēlēta lietotāju grupa !!!"), 2});
    setListColumns(m_users, {{QStringLiteral("Lietotājs"), QStringLiteral("NAME")}});
    copyAction()->setVisible(false);

    // The editor gets a function, not a key, so it sees the group that is current at the moment it
    // asks.
    m_editor = new UserEditor([this] { return groups()->currentKey(); }, this);
    m_rights = new QWidget(this);
    ui->setupUi(m_rights);
    auto* below = new QHBoxLayout;
    below->addWidget(m_editor, 2);
    below->addWidget(m_rights, 3);
    listArea(m_users)->addLayout(below, 3);
    useEditorPanel({m_users, m_editor});

    connect(users(), &kv::ui::KeyedGrid::currentKeyChanged, this, [this] { splitRightsLists(); });
    connect(ui->IzveletsList, &QListWidget::itemClicked, this, &TLietotajuTiesibas::IzveletsListClick);
    connect(ui->btSaveRights, &QPushButton::clicked, this, &TLietotajuTiesibas::btSaveRightsClick);
    connect(ui->btRemoveRights, &QPushButton::clicked, this, &TLietotajuTiesibas::btRemoveRightsClick);
    connect(ui->btAddRights, &QPushButton::clicked, this, &TLietotajuTiesibas::btAddRightsClick);
    // copy and paste of a rights string, from the user list and the chosen rights
    auto* copy = new QAction(QStringLiteral("Ielikt lietotāju tiesības atmiņā"), this);
    auto* paste = new QAction(QStringLiteral("Pievienot lietotāju tiesības no atmiņas"), this);
    connect(copy, &QAction::triggered, this, &TLietotajuTiesibas::copyRights);
    connect(paste, &QAction::triggered, this, &TLietotajuTiesibas::pasteRights);
    // Both widgets share the same two actions; with ActionsContextMenu Qt builds the menu from
    // them, and either place acts on the current user.
    for (QWidget* w : {static_cast<QWidget*>(users()), static_cast<QWidget*>(ui->IzveletsList)}) {
        w->setContextMenuPolicy(Qt::ActionsContextMenu);
        w->addAction(copy);
        w->addAction(paste);
    }
    resize(1200, 760);
}

// Defined here because the unique_ptr needs the complete Ui class to delete it, and the header
// only declares that class.
TLietotajuTiesibas::~TLietotajuTiesibas() = default;

void TLietotajuTiesibas::showEvent(QShowEvent* event)
{
    // When showing is refused, the list window's own showEvent is bypassed and only the plain
    // dialog handling runs.
    if (!AllowShowing(this, QString::fromLatin1(rights::UserRights))) {
        QDialog::showEvent(event);
        return;
    }
    // the teachers and students are read once per run
    if (!m_peopleRead) {
        // The mark is set only after a successful read, so a failure is reported, the window still
        // opens, and the next showing tries again.
        try {
            m_editor->fillPeople();
            m_peopleRead = true;
        } catch (const kv::db::DbError& e) {
            kv::prompts().failure(QStringLiteral("Lietotāju datus nolasīt neizdevās."), e.serverText(), this);
        }
    }
    ListWindow::showEvent(event);
}

// Callers take a key of 0 or below as no current user.
int TLietotajuTiesibas::shownUserIsn() const
{
    return users()->currentKey();
}

QString TLietotajuTiesibas::listSql(QVariantMap&) const
{
    return QStringLiteral("SELECT ISN, GNOS FROM N_USERGROUP ORDER BY GNOS");
}

kv::db::RowSet TLietotajuTiesibas::detailRows(int, int masterKey) const
{
    // by readable name, which the stored (scrambled) one does not sort by
    kv::db::RowSet rs;
    // The values appended below must keep this order: ISN is the key, NAME the column the users
    // grid shows. Rows stay in the order usersOfGroup returns them.
    rs.columns = {QStringLiteral("ISN"), QStringLiteral("NAME")};
    for (const UserRecord& u : UserRightsEditor::usersOfGroup(masterKey))
        rs.rows.append({u.isn, u.name});
    return rs;
}

int TLietotajuTiesibas::runEditor(int)
{
    return 0; // the user's entry is the panel under the list
}

kv::ui::DeleteRequest TLietotajuTiesibas::deleteRequest(int key) const
{
    return UserDeleteRequest(key);
}

kv::ui::DeleteOutcome TLietotajuTiesibas::deleteCurrent(int key)
{
    // The refusal is asked for before the base class does anything, so a protected user is
    // reported and left in place. Other lists and an empty key go straight to the base.
    if (currentList() == m_users && key > 0) {
        const QString refusal = UserDeleteRefusal(key);
        if (!refusal.isEmpty()) {
            kv::prompts().message(refusal, kv::Prompts::Icon::Warning, {}, this);
            return kv::ui::DeleteOutcome::Protected;
        }
    }
    return ListWindow::deleteCurrent(key);
}

void TLietotajuTiesibas::panelSaved(int list, int key, bool)
{
    // the user's own report folder takes effect now, not at the next login
    if (list != m_users || key != MainFormDati().UserIsn)
        return;
    try {
        // Only the key is passed in, so the folder is taken from the stored record. A user no
        // longer found leaves the session's folder as it was, and a read error does not undo the
        // save.
        if (const std::optional<UserRecord> u = UserRightsEditor::user(key))
            SetReportOutDir(u->reportOut);
    } catch (const kv::db::DbError& e) {
        kv::prompts().failure(QStringLiteral("Lietotājs ir saglabāts, bet to neizdevās nolasīt no jauna; "
                                             "atskaišu mape stāsies spēkā nākamajā pieslēgšanās reizē."),
                              e.serverText(), this);
    }
}

// The panel pointer is tested because it is null until the constructor has made the rights panel.
void TLietotajuTiesibas::actionsUpdated()
{
    // the rights are changed on a stored user, not on an entry being typed
    if (m_rights)
        m_rights->setEnabled(!editingPanel() && shownUserIsn() > 0);
}

void TLietotajuTiesibas::splitRightsLists()
{
    // The record is read anew on each call, so the lists show what is stored. Without a current
    // user an empty rights string is split instead.
    const std::optional<UserRecord> u = shownUserIsn() > 0 ? UserRightsEditor::user(shownUserIsn()) : std::nullopt;
    const RightsLists lists = SplitRightsLists(u ? u->rights : QString());
    ui->IzveletsList->clear();
    ui->IzveletsList->addItems(lists.chosen);
    ui->NeizveletsList->clear();
    ui->NeizveletsList->addItems(lists.unchosen);
    // Refilling the list drops its selection, so the flags of the formerly clicked right must go
    // too. The boxes beside the unchosen list keep their ticks for the next addition.
    for (QCheckBox* b : {ui->IzvSkatit, ui->IzvKoriget, ui->IzvJauns, ui->IzvDzest})
        b->setChecked(false);
}

// The boxes show the flags of the current item alone, yet btSaveRightsClick applies them to every
// selected right. With A and B selected and B clicked last, saving gives both the flags shown for
// B.
void TLietotajuTiesibas::IzveletsListClick()
{
    QListWidgetItem* item = ui->IzveletsList->currentItem();
    const std::optional<UserRecord> u = item ? UserRightsEditor::user(shownUserIsn()) : std::nullopt;
    const std::array<bool, 4> flags = u ? RightFlagsOf(u->rights, RightCodeOfLabel(item->text())) : std::array<bool, 4>{};
    // The position in this array is the meaning of the flag and must match chosenFlags and
    // unchosenFlags: flags {true, false, false, true} tick IzvSkatit and IzvDzest.
    QCheckBox* const boxes[4] = {ui->IzvSkatit, ui->IzvKoriget, ui->IzvJauns, ui->IzvDzest};
    for (int i = 0; i < 4; ++i)
        boxes[i]->setChecked(flags[i]);
}

QStringList TLietotajuTiesibas::selectedLabels(QListWidget* list) const
{
    QStringList labels;
    // Walking the rows gives the labels in list order, whatever order they were selected in.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            labels << list->item(i)->text();
    return labels;
}

std::array<bool, 4> TLietotajuTiesibas::chosenFlags() const
{
    return {ui->IzvSkatit->isChecked(), ui->IzvKoriget->isChecked(), ui->IzvJauns->isChecked(), ui->IzvDzest->isChecked()};
}

std::array<bool, 4> TLietotajuTiesibas::unchosenFlags() const
{
    return {ui->NeizvSkatit->isChecked(), ui->NeizvEdit->isChecked(), ui->NeizvNew->isChecked(),
            ui->NeizvDelete->isChecked()};
}

void TLietotajuTiesibas::btAddRightsClick()
{
    // The lists are split again only after a successful change, which moves the added rights to
    // the chosen side. On false they keep their contents and selection, so the user can try again.
    if (UserRightsEditor::changeRightFlags(shownUserIsn(), selectedLabels(ui->NeizveletsList), unchosenFlags()))
        splitRightsLists();
}

void TLietotajuTiesibas::btSaveRightsClick()
{
    // the lists and their selection stay as they are
    UserRightsEditor::changeRightFlags(shownUserIsn(), selectedLabels(ui->IzveletsList), chosenFlags());
}

void TLietotajuTiesibas::btRemoveRightsClick()
{
    // As with adding, a false result leaves both lists and the selection untouched.
    if (UserRightsEditor::removeRights(shownUserIsn(), selectedLabels(ui->IzveletsList)))
        splitRightsLists();
}

void TLietotajuTiesibas::copyRights()
{
    // The whole rights string is kept in this window, so it can be pasted to a user of another
    // group. If no user is found, the earlier copy stays.
    if (const std::optional<UserRecord> u = UserRightsEditor::user(shownUserIsn()))
        m_rightsMemory = u->rights;
}

void TLietotajuTiesibas::pasteRights()
{
    // With an empty memory the editor is called even without a user, so that it can report it.
    // With a filled memory and no current user nothing happens; with both, the paste is written
    // and the lists are split again.
    if (m_rightsMemory.isEmpty() || shownUserIsn() > 0) {
        // an empty memory is told by the editor
        if (UserRightsEditor::pasteRights(shownUserIsn(), m_rightsMemory))
            splitRightsLists();
    }
}

} // namespace kv::core
