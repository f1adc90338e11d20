/*
 * Builds the entry form for one user and ties its controls to fields of the edited record. The
 * name and the passwords are bound to typed-only keys, since the table keeps them in another form;
 * the checks and the conversion to stored columns come from UserEditorSpec. fillPeople loads the
 * two person pickers from the database, and fillExtra puts the readable name into its box.
 */
#include "core/admin/UserEditor.h"

#include "ui_UserEditor.h"

#include "core/Passwords.h"
#include "core/RightCodes.h"
#include "core/admin/UserRights.h"
#include "core/ValueItems.h"

#include <QVBoxLayout>

namespace kv::core {

UserEditor::UserEditor(std::function<int()> groupOf, QWidget* parent)
    : RecordEditor(UserEditorSpec(std::move(groupOf)), {}, parent)
    , ui(std::make_unique<Ui::UserEditor>())
{
    setObjectName(QStringLiteral("UserEditor"));
    auto* v = new QVBoxLayout(body());
    v->setContentsMargins(0, 0, 0, 0);
    auto* form = new QWidget(body());
    ui->setupUi(form);
    v->addWidget(form);
    binder().text(ui->EdLietotajs, TypedUserName, kMaxUserNameLength);
    binder().comboKey(ui->cmbPasniedzejs, QStringLiteral("ISPASNIEDZEJS"));
    binder().comboKey(ui->cmbStudents, QStringLiteral("ISSTUDENTS"));
    binder().text(ui->EdParole, TypedPassword);
    binder().text(ui->EdParoleAptiprin, TypedPasswordConfirmation);
    binder().text(ui->edReportOut, QStringLiteral("REPORT_OUT"), tables::N_USER().width(QStringLiteral("REPORT_OUT")));
    // textEdited fires for the user's typing but not for setText, so rewriting the text here does
    // not call this handler again. setText moves the cursor to the end; without the saved
    // position, typing in the middle of a name would jump there.
    connect(ui->EdLietotajs, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int pos = ui->EdLietotajs->cursorPosition();
        ui->EdLietotajs->setText(text.toUpper());
        ui->EdLietotajs->setCursorPosition(pos);
    });
    // a user is linked to a teacher or to a student: a pick unlinks the other
    connect(ui->cmbPasniedzejs, &PickCombo::closedUp, this, [this] { ui->cmbStudents->setKey(1); });
    connect(ui->cmbStudents, &PickCombo::closedUp, this, [this] { ui->cmbPasniedzejs->setKey(1); });
}

// Defined here because unique_ptr needs the complete Ui::UserEditor to delete it.
UserEditor::~UserEditor() = default;

void UserEditor::fillPeople()
{
    ui->cmbPasniedzejs->clear();
    for (const PersonItem& p : UserRightsEditor::teachers())
        kv::core::AddValueItem(ui->cmbPasniedzejs, p.fio, p.isn);
    ui->cmbStudents->clear();
    for (const PersonItem& p : UserRightsEditor::students())
        kv::core::AddValueItem(ui->cmbStudents, p.fio, p.isn);
}

void UserEditor::fillExtra(const kv::core::Record& record)
{
    // the name as stored, unless the record holds one typed (after a save
    // another workstation changed meanwhile, the user's typing stays)
    if (!record.contains(TypedUserName))
        ui->EdLietotajs->setText(ReadableUserName(record.value(QStringLiteral("GNOS"))));
}

void UserEditor::afterPrepare()
{
    ui->EdLietotajs->setFocus(Qt::OtherFocusReason);
}

} // namespace kv::core
