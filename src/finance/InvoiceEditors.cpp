/*
 * Binds the fields of the invoice header and invoice line forms to their columns and adds the
 * behaviour the binder does not cover: Enter moves, the due date, and the choice of a fee item.
 * Loading a record runs fillExtra, which fills what is shown but not bound, such as the fee item's
 * name. Handlers that change values first check that a panel is being edited, since the same
 * fields also show records while browsing.
 */
#include "finance/InvoiceEditors.h"

#include "core/FeeItemPicker.h"
#include "core/FinanceRights.h"
#include "core/Session.h"
#include "core/ui/DateField.h"
#include "ui_InvoiceHeaderForm.h"
#include "ui_InvoiceLineForm.h"

#include <QButtonGroup>
#include <QVBoxLayout>

namespace kv::finance {

namespace {
kv::db::Transaction& session() { return kv::core::sessionTransaction(); }
const QString kRights = QString::fromLatin1(kv::finance::rights::Invoices);
} // namespace

// ---- the header ------------------------------------------------------------

InvoiceHeaderEditor::InvoiceHeaderEditor(QWidget* parent)
    : StudentEditor(InvoiceHeaderSpec([this] { return Start; }), kRights, parent)
    , m_form(std::make_unique<Ui::InvoiceHeaderForm>())
{
    // The lambda given to the base reads Start when it is called, so a later change of Start is
    // seen. Start is not yet constructed while the base constructor runs, so it must not be called
    // from there.
    setObjectName(QStringLiteral("InvoiceHeaderEditor"));
    m_form->setupUi(body());
    Ui::InvoiceHeaderForm& f = *m_form;
    binder().date(f.DATUMS, QStringLiteral("DATUMS"));
    binder().date(f.APMAKS_LIDZ, QStringLiteral("APMAKS_LIDZ"));
    binder().text(f.NUMURS, QStringLiteral("NUMURS"), 20);
    binder().text(f.SERIJA, QStringLiteral("SERIJA"), 20);
    // The button ids are the kind constants themselves, so the group's checked id is the kind.
    auto* kind = new QButtonGroup(this);
    kind->addButton(f.rbStudentam, StudentDocs);
    kind->addButton(f.rbGramatvedibai, AccountingDocs);
    binder().choice(kind, QStringLiteral("STUD_GRAMATV"));
    useStudentFields(f.btStudents, f.shStudents);
    connect(f.DATUMS, &QLineEdit::editingFinished, this, &InvoiceHeaderEditor::dateLeft);
    // Enter moves on: date → number → "Students"; series → "Students"
    connect(f.DATUMS, &QLineEdit::returnPressed, f.NUMURS, qOverload<>(&QWidget::setFocus));
    connect(f.NUMURS, &QLineEdit::returnPressed, f.btStudents, qOverload<>(&QWidget::setFocus));
    connect(f.SERIJA, &QLineEdit::returnPressed, f.btStudents, qOverload<>(&QWidget::setFocus));
}

// Defined here because destroying the unique_ptr needs the complete form type, which the header
// only declares.
InvoiceHeaderEditor::~InvoiceHeaderEditor() = default;

void InvoiceHeaderEditor::fillExtra(const kv::core::Record& record)
{
    showStudent(record);
    // an invoice without a kind is a student invoice
    if (!m_form->rbGramatvedibai->isChecked())
        m_form->rbStudentam->setChecked(true);
}

void InvoiceHeaderEditor::afterPrepare()
{
    m_form->DATUMS->setFocus(Qt::OtherFocusReason);
}

void InvoiceHeaderEditor::dateLeft()
{
    // The date field also loses focus while the panel merely shows a record; the due date must not
    // move then.
    if (isPanel() && !isEditing())
        return;
    // a new invoice, or a date really changed, is due five days after it
    const QVariant read = editing().loaded().value(QStringLiteral("DATUMS"));
    const QDate due = DueDateAfterDateEdit(editing().mode() != kv::ui::EditMode::Edit, read.toDate(),
                                           m_form->DATUMS->date(), m_form->APMAKS_LIDZ->date());
    m_form->APMAKS_LIDZ->setDate(due);
}

// ---- the line --------------------------------------------------------------

InvoiceLineEditor::InvoiceLineEditor(QWidget* parent)
    : RecordEditor(InvoiceLineSpec([this] { return InvoiceIsn; }), kRights, parent)
    , m_form(std::make_unique<Ui::InvoiceLineForm>())
{
    setObjectName(QStringLiteral("InvoiceLineEditor"));
    m_form->setupUi(body());
    Ui::InvoiceLineForm& f = *m_form;
    // shown with the mask "#0.00", kept exact when left as shown
    const LineFieldNames& names = LineEditorFieldNames();
    binder().amount(f.DAUDZUMS, QStringLiteral("DAUDZUMS"), kv::core::QuantityField(names.quantity, true), 2);
    binder().amount(f.ATLAIDE, QStringLiteral("ATLAIDE"), kv::core::PercentField(names.discount, true), 2);
    binder().amount(f.CENA, QStringLiteral("CENA"), kv::core::PriceField(names.price, true), 2);
    binder().memo(f.KOMENTARS, QStringLiteral("KOMENTARS"));
    binder().focusTarget(f.PrIzvele, QStringLiteral("ISPRECE"));
    connect(f.PrIzvele, &QPushButton::clicked, this, &InvoiceLineEditor::pickFeeItem);
    // Enter in the quantity moves to the price
    connect(f.DAUDZUMS, &QLineEdit::returnPressed, f.CENA, qOverload<>(&QWidget::setFocus));
    // The button follows the editing state. It starts disabled by hand because the signal reports
    // changes only, and none has happened yet.
    connect(this, &RecordEditor::editingChanged, f.PrIzvele, &QWidget::setEnabled);
    f.PrIzvele->setEnabled(false);
}

InvoiceLineEditor::~InvoiceLineEditor() = default;

// A new line has no ISPRECE, which reads as 0 and clears the name left by the record shown before.
void InvoiceLineEditor::fillExtra(const kv::core::Record& record)
{
    const int item = record.value(QStringLiteral("ISPRECE")).toInt();
    m_form->shPrecesNos->setText(item > 0 ? ReadFeeItem(session(), item).name : QString());
}

void InvoiceLineEditor::afterPrepare()
{
    m_form->PrIzvele->setFocus(Qt::OtherFocusReason);
}

// An answer of 0 or below from the picker leaves the line as it was. The focus goes on to the
// quantity in either case.
void InvoiceLineEditor::pickFeeItem()
{
    if (isPanel() && !isEditing())
        return;
    const int item = kv::core::PickFeeItem(this, editing().record().value(QStringLiteral("ISPRECE")).toInt());
    if (item > 0)
        chooseFeeItem(item);
    m_form->DAUDZUMS->setFocus(Qt::OtherFocusReason);
}

// Checks the editing state itself because it can be called from outside, not just through the
// button. An item that cannot be read comes back with isn 0 and changes nothing, so the name shown
// and the values stay in step.
void InvoiceLineEditor::chooseFeeItem(int item)
{
    if (isPanel() && !isEditing())
        return;
    const FeeItem f = ReadFeeItem(session(), item);
    if (f.isn == 0)
        return;
    setValues(FeeItemValues(f));
    m_form->shPrecesNos->setText(f.name);
}

} // namespace kv::finance
