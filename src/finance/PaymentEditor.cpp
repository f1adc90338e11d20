/*
 * Lets the user enter or edit one payment in a panel and settles, before a new one is written,
 * which invoices its money goes to. confirmSave turns the advance box, the window's selection and
 * the user's answer into m_placing and m_chosen; place, handed to PaymentSpec as a callback, later
 * reads both and saves inside the transaction it is given. For a new payment confirmSave therefore
 * has to run before place.
 */
#include "finance/PaymentEditor.h"

#include "core/MyProcLookups.h"
#include "core/ui/DateField.h"
#include "platform/prompts/Prompts.h"
#include "ui_PaymentForm.h"

namespace kv::finance {

// Both callbacks capture this before the derived members are built, so the base constructor may
// keep them but must not call them. DefaultDate is read anew at each call.
PaymentEditor::PaymentEditor(QWidget* parent)
    : StudentEditor(PaymentSpec({.startDate = [this] { return DefaultDate; },
                                .place = [this](kv::db::Transaction& tr, const PaymentEntry& e) { return place(tr, e); }}),
                   QStringLiteral("28"), parent)
    , m_form(std::make_unique<Ui::PaymentForm>())
{
    setObjectName(QStringLiteral("PaymentEditor"));
    m_form->setupUi(body());
    Ui::PaymentForm& f = *m_form;
    kv::core::FillPaymentTypeCombo(f.ApmVeids);
    // The stored number follows the order in which FillPaymentTypeCombo adds the items, so an item
    // put in the middle would shift the numbers of those after it.
    for (int i = 0; i < f.ApmVeids->count(); ++i)
        f.ApmVeids->setItemData(i, i); // the item's index is APMAKSVEIDS
    binder().date(f.DATUMS, QStringLiteral("DATUMS"));
    binder().text(f.NUMURS, QStringLiteral("NUMURS"), 20);
    // a refund is a payment below 0
    binder().amount(f.SUMMA, QStringLiteral("SUMMA"), kv::core::MoneyField(QStringLiteral("Summa"), true), 2);
    binder().amount(f.PARPALIKUMS, QStringLiteral("PARPALIKUMS"), kv::core::MoneyField(QStringLiteral("Pārpalikums"), true), 2);
    binder().text(f.MAKSAT_REGNR, QStringLiteral("MAKSAT_REGNR"), 11);
    binder().comboKey(f.ApmVeids, QStringLiteral("APMAKSVEIDS"));
    useStudentFields(f.BtKlients, f.shStudents);
    // Enter moves on: date → amount → number → "Students"
    connect(f.DATUMS, &QLineEdit::returnPressed, f.SUMMA, qOverload<>(&QWidget::setFocus));
    connect(f.SUMMA, &QLineEdit::returnPressed, f.NUMURS, qOverload<>(&QWidget::setFocus));
    connect(f.NUMURS, &QLineEdit::returnPressed, f.BtKlients, qOverload<>(&QWidget::setFocus));
    connect(this, &RecordEditor::editingChanged, this, &PaymentEditor::followEditing);
    followEditing(false);
}

PaymentEditor::~PaymentEditor() = default;

QCheckBox* PaymentEditor::advanceBox() const
{
    return m_form->chkAvanss;
}

// Any mode but Edit counts as new here. The tick goes when editing ends, so it cannot carry over
// to the next payment.
void PaymentEditor::followEditing(bool editing)
{
    const bool isNew = editing && this->editing().mode() != kv::ui::EditMode::Edit;
    m_form->chkAvanss->setEnabled(isNew);
    if (!editing)
        m_form->chkAvanss->setChecked(false);
}

void PaymentEditor::fillExtra(const kv::core::Record& record)
{
    showStudent(record);
}

void PaymentEditor::afterPrepare()
{
    // an edit changes no amount: the money placed stays where it is
    const bool amounts = editing().mode() != kv::ui::EditMode::Edit;
    m_form->SUMMA->setReadOnly(!amounts);
    m_form->PARPALIKUMS->setReadOnly(!amounts);
    m_form->chkAvanss->setChecked(false);
    if (amounts)
        m_form->DATUMS->setFocus(Qt::OtherFocusReason);
}

void PaymentEditor::setAmount(Cents amount)
{
    if (isEditing() && editing().mode() != kv::ui::EditMode::Edit)
        m_form->SUMMA->setText(FormatAmount(amount));
}

bool PaymentEditor::confirmSave()
{
    if (editing().mode() == kv::ui::EditMode::Edit)
        return true;
    // The selection is copied now, so place works on what was selected at this moment; without a
    // callback it counts as empty.
    m_chosen = chosenInvoices ? chosenInvoices() : QList<ChosenInvoice>();
    if (m_form->chkAvanss->isChecked()) {
        m_placing = Placing::Advance;
        return true;
    }
    // The answer No keeps this value: m_chosen stays filled, but place ignores it and pays the
    // open invoices in Order.
    m_placing = Placing::AllOpen;
    if (m_chosen.isEmpty())
        return true;
    const auto answer = kv::prompts().ask(QStringLiteral("Vai apmaksāt TIKAI atlasītās pavadzīmes ?"),
                                          kv::Prompts::Buttons::YesNoCancel, {}, kv::Prompts::Icon::Question, this);
    if (answer == kv::Prompts::Answer::Cancel) {
        // nothing is saved and the entry is given up
        discard();
        Q_EMIT entryCancelled();
        return false;
    }
    if (answer == kv::Prompts::Answer::Yes)
        m_placing = Placing::Chosen;
    return true;
}

int PaymentEditor::place(kv::db::Transaction& tr, const PaymentEntry& entry)
{
    switch (m_placing) {
    case Placing::Advance:
        return SaveAdvance(tr, entry).isn;
    case Placing::Chosen: {
        const QList<SavedPayment> made = SaveOnChosenInvoices(tr, entry, m_chosen);
        // Chosen invoices can yield several payments; the last one's key is returned for them, and
        // 0 means none was made.
        return made.isEmpty() ? 0 : made.last().isn;
    }
    case Placing::AllOpen:
        break;
    }
    return SaveOnOpenInvoices(tr, entry, Order).isn;
}

} // namespace kv::finance
