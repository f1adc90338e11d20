#pragma once

// The payment's editor of the payments window, as a panel under the payment
// list (kv::ui::RecordEditor in panel use; its rules are PaymentSpec, its
// fields PaymentForm.ui). Before a new payment is written it asks which
// invoices it pays, as the window's unpaid list has them selected.

#include "finance/Payments.h"
#include "finance/StudentEditor.h"

#include <functional>
#include <memory>

class QCheckBox;

namespace Ui {
class PaymentForm;
}

namespace kv::finance {

class PaymentEditor : public StudentEditor {
    Q_OBJECT
public:
    explicit PaymentEditor(QWidget* parent = nullptr);
    ~PaymentEditor() override;

    // The date a new payment starts with.
    QDate DefaultDate;
    // The unpaid invoices selected in the window, in list order.
    std::function<QList<ChosenInvoice>()> chosenInvoices;
    // The order of the unpaid list (all open invoices are paid in it).
    UnpaidOrder Order = UnpaidOrder::Default;

    // The amount field set from the selected invoices' open sum (a new payment only).
    void setAmount(Cents amount);
    QCheckBox* advanceBox() const;
    Ui::PaymentForm& form() const { return *m_form; }

Q_SIGNALS:
    // Cancel at the question: nothing was saved and the entry is given up.
    void entryCancelled();

protected:
    void fillExtra(const kv::core::Record& record) override;
    void afterPrepare() override;
    bool confirmSave() override;

private:
    enum class Placing { Advance, AllOpen, Chosen };
    int place(kv::db::Transaction& tr, const PaymentEntry& entry);
    void followEditing(bool editing);
    std::unique_ptr<Ui::PaymentForm> m_form;
    Placing m_placing = Placing::AllOpen;
    QList<ChosenInvoice> m_chosen;
};

} // namespace kv::finance
