// The controls of the users-and-rights window and where they stand.
#include "core/admin/TLietotajuTiesibas.h"

#include "core/admin/PickCombo.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::core {

namespace {

// Without multi the list keeps Qt's default of one selected row; with it, Ctrl and Shift extend
// the selection. The parent owns the list.
QListWidget* list(QWidget* parent, const QString& name, bool multi)
{
    auto* l = new QListWidget(parent);
    l->setObjectName(name);
    if (multi)
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return l;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

// The box is made without a parent and takes over w, which until then was a direct child of the
// window. It gets its own owner once its layout is attached to the window.
QWidget* labelled(const QString& label, QWidget* w)
{
    auto* box = new QWidget;
    auto* l = new QVBoxLayout(box);
    // Without this the default margins would indent the labelled widgets against the buttons and
    // check boxes placed in the same column.
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new QLabel(label));
    l->addWidget(w);
    return box;
}

// The index is shared with m_izv and m_neizv, so the order must not change on its own. The texts
// hold non-ASCII letters and are therefore turned into QString with fromUtf8.
const char* const kFlagTexts[4] = {"Skatīt", "Koriģēt", "Jauns", "Dzēst"};

} // namespace

// Creates the controls, connects them and only then arranges them, as the layouts need the
// finished widgets. It is meant to run once per window: a second call would create a second set of
// controls, and a widget takes only one layout.
void TLietotajuTiesibas::buildLayout()
{
    m_groups = list(this, QStringLiteral("UserGroupList"), false);
    m_users = list(this, QStringLiteral("LietotajiList"), false);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("EdLietotajs"));
    // textEdited is emitted for the user's typing but not for setText, so the handler does not
    // call itself.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        // setText moves the cursor to the end, so the position is kept and put back. Typing x
        // after the A of ABC gives AxBC with the cursor at 2; it becomes AXBC and the cursor is
        // still at 2.
        const int pos = m_name->cursorPosition();
        m_name->setText(text.toUpper());
        m_name->setCursorPosition(pos);
    });
    m_teacher = new PickCombo(this);
    m_teacher->setObjectName(QStringLiteral("cmbPasniedzejs"));
    m_student = new PickCombo(this);
    m_student->setObjectName(QStringLiteral("cmbStudents"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("EdParole"));
    // Only the display is masked; text() still returns what was typed.
    m_password->setEchoMode(QLineEdit::Password);
    m_confirm = new QLineEdit(this);
    m_confirm->setObjectName(QStringLiteral("EdParoleAptiprin"));
    m_confirm->setEchoMode(QLineEdit::Password);
    m_reportOut = new QLineEdit(this);
    m_reportOut->setObjectName(QStringLiteral("edReportOut"));
    // Both rights lists allow several rows, so one click of a button can act on a group of rights.
    m_chosen = list(this, QStringLiteral("IzveletsList"), true);
    m_unchosen = list(this, QStringLiteral("NeizveletsList"), true);
    const QStringList izvNames = {"IzvSkatit", "IzvKoriget", "IzvJauns", "IzvDzest"};
    // The two name lists follow different patterns but must agree by position: index 1 is
    // IzvKoriget here and NeizvEdit there, both captioned with the second entry of kFlagTexts.
    const QStringList neizvNames = {"NeizvSkatit", "NeizvEdit", "NeizvNew", "NeizvDelete"};
    for (int i = 0; i < 4; ++i) {
        m_izv[i] = new QCheckBox(QString::fromUtf8(kFlagTexts[i]), this);
        m_izv[i]->setObjectName(izvNames[i]);
        m_neizv[i] = new QCheckBox(QString::fromUtf8(kFlagTexts[i]), this);
        m_neizv[i]->setObjectName(neizvNames[i]);
    }

    auto* add = button(this, QStringLiteral("btAddUser"), QStringLiteral("Pievienot"));
    auto* save = button(this, QStringLiteral("btSaveUser"), QStringLiteral("Saglabāt"));
    auto* del = button(this, QStringLiteral("btDeleteUser"), QStringLiteral("Dzēst"));
    auto* saveRights = button(this, QStringLiteral("btSaveRights"), QStringLiteral("Saglabāt iespējas"));
    // This button and the next carry the same caption; the list they stand under tells the user
    // the direction, and the object name and handler tell them apart in code.
    auto* removeRights = button(this, QStringLiteral("btRemoveRights"), QStringLiteral("Pārvietot"));
    auto* addRights = button(this, QStringLiteral("btAddRights"), QStringLiteral("Pārvietot"));
    auto* close = button(this, QStringLiteral("btClose"), QStringLiteral("Aizvērt"));

    // itemClicked comes from the mouse only. Changing the current row from code or with the arrow
    // keys does not run these handlers.
    connect(m_groups, &QListWidget::itemClicked, this, &TLietotajuTiesibas::UserGroupListClick);
    connect(m_users, &QListWidget::itemClicked, this, &TLietotajuTiesibas::LietotajiListClick);
    connect(m_chosen, &QListWidget::itemClicked, this, &TLietotajuTiesibas::IzveletsListClick);
    connect(add, &QPushButton::clicked, this, &TLietotajuTiesibas::btAddUserClick);
    connect(save, &QPushButton::clicked, this, &TLietotajuTiesibas::btSaveUserClick);
    connect(del, &QPushButton::clicked, this, &TLietotajuTiesibas::btDeleteUserClick);
    connect(saveRights, &QPushButton::clicked, this, &TLietotajuTiesibas::btSaveRightsClick);
    connect(removeRights, &QPushButton::clicked, this, &TLietotajuTiesibas::btRemoveRightsClick);
    connect(addRights, &QPushButton::clicked, this, &TLietotajuTiesibas::btAddRightsClick);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // picking a teacher unlinks the student and the other way round
    connect(m_teacher, &PickCombo::closedUp, this, [this] { m_student->setKey(1); });
    // Key 1 serves as the entry for no link in both combos: picking a student with key 57 sets the
    // teacher to 1, so a user is tied to one of the two at most by picking.
    connect(m_student, &PickCombo::closedUp, this, [this] { m_teacher->setKey(1); });

    // copy and paste of a rights string, from the user list and the chosen rights
    auto* copy = new QAction(QStringLiteral("Ielikt lietotāju tiesības atmiņā"), this);
    auto* paste = new QAction(QStringLiteral("Pievienot lietotāju tiesības no atmiņas"), this);
    connect(copy, &QAction::triggered, this, &TLietotajuTiesibas::copyRights);
    connect(paste, &QAction::triggered, this, &TLietotajuTiesibas::pasteRights);
    // Both lists carry the same two actions, and ActionsContextMenu lets Qt build the menu from
    // them without a handler of its own.
    for (QWidget* w : {static_cast<QWidget*>(m_users), static_cast<QWidget*>(m_chosen)}) {
        w->setContextMenuPolicy(Qt::ActionsContextMenu);
        w->addAction(copy);
        w->addAction(paste);
    }

    auto* left = new QVBoxLayout;
    left->addWidget(labelled(QStringLiteral("Lietotāju grupas :"), m_groups));
    left->addWidget(labelled(QStringLiteral("Sistēmas lietotāji :"), m_users));

    auto* form = new QFormLayout;
    // wide enough for a folder path and a full name
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // The width follows the window's font: with an average character of 7 pixels each field gets
    // at least 196.
    for (QWidget* field : {static_cast<QWidget*>(m_name), static_cast<QWidget*>(m_teacher),
                           static_cast<QWidget*>(m_student), static_cast<QWidget*>(m_password),
                           static_cast<QWidget*>(m_confirm), static_cast<QWidget*>(m_reportOut)})
        field->setMinimumWidth(fontMetrics().averageCharWidth() * 28);
    // the longest right label whole
    for (QListWidget* l : {m_chosen, m_unchosen})
        l->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("Sar.-Studentu bilance (summārā) u.c. finansu atsk.")) + 40);
    form->addRow(QStringLiteral("Lietotāja vārds :"), m_name);
    form->addRow(QStringLiteral("Piesaistītais pasniedzējs :"), m_teacher);
    form->addRow(QStringLiteral("Piesaistītais students :"), m_student);
    form->addRow(QStringLiteral("Parole :"), m_password);
    form->addRow(QStringLiteral("Paroles apstiprinājums :"), m_confirm);
    form->addRow(QStringLiteral("Atskaišu XLS un CSV failu katalogs:"), m_reportOut);
    auto* userButtons = new QHBoxLayout;
    userButtons->addWidget(add);
    userButtons->addWidget(save);
    userButtons->addWidget(del);
    auto* middle = new QVBoxLayout;
    middle->addLayout(form);
    middle->addLayout(userButtons);
    // Takes up the spare height, so the form and its buttons stay together at the top of the
    // column.
    middle->addStretch();

    auto* chosenFlags = new QHBoxLayout;
    auto* unchosenFlags = new QHBoxLayout;
    // One loop fills both rows, so boxes for the same flag stand at the same place under either
    // list.
    for (int i = 0; i < 4; ++i) {
        chosenFlags->addWidget(m_izv[i]);
        unchosenFlags->addWidget(m_neizv[i]);
    }
    auto* chosen = new QVBoxLayout;
    chosen->addWidget(labelled(QStringLiteral("Lietotāja izvēlētās iespējas :"), m_chosen));
    chosen->addLayout(chosenFlags);
    // Saving uses the check boxes right above it, while moving needs only the selected rows.
    chosen->addWidget(saveRights);
    chosen->addWidget(removeRights);
    auto* unchosen = new QVBoxLayout;
    unchosen->addWidget(labelled(QStringLiteral("Neizvēlētās iespējas :"), m_unchosen));
    unchosen->addLayout(unchosenFlags);
    unchosen->addWidget(addRights);

    auto* columns = new QHBoxLayout;
    // The stretch factors share out the width as 1:2:2:2, so about 700 pixels would be split into
    // 100 and three times 200, as far as the minimum widths allow.
    columns->addLayout(left, 1);
    columns->addLayout(middle, 2);
    columns->addLayout(chosen, 2);
    columns->addLayout(unchosen, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    // Attaching the columns to the window's layout also gives the labelled boxes their parent, and
    // with it an owner that deletes them.
    layout->addLayout(columns);
    layout->addLayout(bottom);
}

} // namespace kv::core
