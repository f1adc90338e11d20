/*
 * Edits one invoice template by plugging its own fields into the RecordEditor base. The dates, the
 * amount and the document kind are bound to columns in the constructor; the month boxes are not,
 * so fillExtra() and collectExtra() carry them between record and form. exec() and prepare() both
 * start from TemplateIsn and clear SavedIsn, which save() sets once the base has stored the row.
 */
#include "finance/TO_AUTOREKINI_Edit.h"

#include "core/FeeItemPicker.h"
#include "core/FinanceRights.h"
#include "core/Session.h"
#include "core/ui/DateField.h"
#include "finance/Invoices.h"
#include "ui_TemplateForm.h"

#include <QButtonGroup>
#include <QCheckBox>

namespace kv::finance {

namespace {
// Months count from 0 here, so 0 gives MENESIS_1 and 11 gives MENESIS_12. The same text is the
// object name of the month's tick box.
QString monthColumn(int m) { return QStringLiteral("MENESIS_%1").arg(m + 1); }
} // namespace

// The lambda reads StudentIsn when it is called, so the opener can set it after construction.
TO_AUTOREKINI_Edit::TO_AUTOREKINI_Edit(QWidget* parent)
    : RecordEditor(TemplateSpec([this] { return StudentIsn; }), QString::fromLatin1(kv::finance::rights::Invoices), parent)
    , m_form(std::make_unique<Ui::TemplateForm>())
{
    setObjectName(QStringLiteral("TO_AUTOREKINI_Edit"));
    setWindowTitle(QStringLiteral("Autorēķina ieraksts"));
    m_form->setupUi(body());
    Ui::TemplateForm& f = *m_form;
    binder().date(f.DAT_NO, QStringLiteral("DAT_NO"));
    binder().date(f.DAT_LIDZ, QStringLiteral("DAT_LIDZ"));
    binder().amount(f.SUMMA, QStringLiteral("SUMMA"), kv::core::MoneyField(QStringLiteral("Summa")), 2);
    auto* kind = new QButtonGroup(this);
    kind->addButton(f.rbStudentam, StudentDocs);
    kind->addButton(f.rbGramatvedibai, AccountingDocs);
    binder().choice(kind, QStringLiteral("STUD_GRAMATV"));
    binder().focusTarget(f.btPrece, QStringLiteral("ISPRECE"));
    connect(f.btPrece, &QPushButton::clicked, this, &TO_AUTOREKINI_Edit::pickFeeItem);
}

TO_AUTOREKINI_Edit::~TO_AUTOREKINI_Edit() = default;

kv::ui::DateField* TO_AUTOREKINI_Edit::fromField() const { return m_form->DAT_NO; }
kv::ui::DateField* TO_AUTOREKINI_Edit::toField() const { return m_form->DAT_LIDZ; }
QLineEdit* TO_AUTOREKINI_Edit::amountField() const { return m_form->SUMMA; }
QRadioButton* TO_AUTOREKINI_Edit::accountingChoice() const { return m_form->rbGramatvedibai; }

QCheckBox* TO_AUTOREKINI_Edit::monthBox(int month) const
{
    // findChild gives null for an unknown name, and fillExtra() and collectExtra() dereference the
    // result, so the form must hold all twelve boxes under these names.
    return findChild<QCheckBox*>(monthColumn(month));
}

int TO_AUTOREKINI_Edit::exec()
{
    EditKey = TemplateIsn;
    // Cleared first, so a cancelled dialog leaves 0 and not the key of an earlier save.
    SavedIsn = 0;
    return RecordEditor::exec();
}

void TO_AUTOREKINI_Edit::prepare()
{
    EditKey = TemplateIsn;
    SavedIsn = 0;
    RecordEditor::prepare();
}

void TO_AUTOREKINI_Edit::beforeFill()
{
    // a copy is a new template of this card's student, live
    if (editing().mode() == kv::ui::EditMode::Copy) {
        editing().record()[QStringLiteral("ISSTUDENTS")] = StudentIsn;
        editing().record()[QStringLiteral("DEL_FLAG")] = 0;
    }
}

void TO_AUTOREKINI_Edit::fillExtra(const kv::core::Record& record)
{
    // The name is looked up by this key; a missing key reads as 0 and shows an empty name.
    const int item = record.value(QStringLiteral("ISPRECE")).toInt();
    m_form->shPrece->setText(item > 0 ? ReadFeeItem(kv::core::sessionTransaction(), item).name : QString());
    for (int m = 0; m < 12; ++m)
        monthBox(m)->setChecked(record.value(monthColumn(m)).toInt() == 1);
    // Falls back to the student choice when the row did not select accounting.
    if (!m_form->rbGramatvedibai->isChecked())
        m_form->rbStudentam->setChecked(true);
}

void TO_AUTOREKINI_Edit::collectExtra(kv::core::Record& record)
{
    // ticked 1, unticked 0
    for (int m = 0; m < 12; ++m)
        record[monthColumn(m)] = monthBox(m)->isChecked() ? 1 : 0;
}

void TO_AUTOREKINI_Edit::afterPrepare()
{
    m_form->btPrece->setFocus(Qt::OtherFocusReason);
}

void TO_AUTOREKINI_Edit::pickFeeItem()
{
    const int item = kv::core::PickFeeItem(this, editing().record().value(QStringLiteral("ISPRECE")).toInt());
    if (item > 0)
        chooseFeeItem(item);
}

void TO_AUTOREKINI_Edit::chooseFeeItem(int item)
{
    const FeeItem f = ReadFeeItem(kv::core::sessionTransaction(), item);
    // Key 0 means no item was read; the template then keeps its item, amount and name.
    if (f.isn == 0)
        return;
    // the item's price with VAT replaces what the field held
    setValues({{QStringLiteral("ISPRECE"), f.isn}, {QStringLiteral("SUMMA"), Exact(f.grossPrice)}});
    // shPrece is bound to no column, so its text is set by hand along with the key.
    m_form->shPrece->setText(f.name);
}

bool TO_AUTOREKINI_Edit::save()
{
    if (!trySave())
        return false;
    // Taken from EditKey after the save, because TemplateIsn still holds what the opener set, 0 or
    // a negative key for a new template.
    SavedIsn = EditKey;
    return true;
}

} // namespace kv::finance
