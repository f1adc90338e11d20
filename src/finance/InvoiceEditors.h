#pragma once

// The two editors of the invoices window, as panels under their lists
// (kv::ui::RecordEditor in panel use): the invoice header on the list page,
// the invoice line on the lines page. Their rules are the EditorSpecs of
// Invoices.h; these classes only show the fields (InvoiceHeaderForm.ui,
// InvoiceLineForm.ui) and run the pickers.

#include "core/ui/RecordEditor.h"
#include "finance/Invoices.h"
#include "finance/StudentEditor.h"

#include <memory>

namespace Ui {
class InvoiceHeaderForm;
class InvoiceLineForm;
}

namespace kv::finance {

class InvoiceHeaderEditor : public StudentEditor {
    Q_OBJECT
public:
    explicit InvoiceHeaderEditor(QWidget* parent = nullptr);
    ~InvoiceHeaderEditor() override;

    // The number and series a new invoice starts with ("Jauns" takes them).
    InvoiceStart Start;

    Ui::InvoiceHeaderForm& form() const { return *m_form; }

protected:
    void fillExtra(const kv::core::Record& record) override;
    void afterPrepare() override;

private:
    void dateLeft();
    std::unique_ptr<Ui::InvoiceHeaderForm> m_form;
};

class InvoiceLineEditor : public kv::ui::RecordEditor {
    Q_OBJECT
public:
    explicit InvoiceLineEditor(QWidget* parent = nullptr);
    ~InvoiceLineEditor() override;

    // The invoice a new line belongs to.
    int InvoiceIsn = 0;

    // What choosing a fee item in the picker does (only while editing): the
    // item, its VAT rate and its price without VAT (shown "#0.00", kept exact).
    void chooseFeeItem(int item);
    Ui::InvoiceLineForm& form() const { return *m_form; }

protected:
    void fillExtra(const kv::core::Record& record) override;
    void afterPrepare() override;

private:
    void pickFeeItem();
    std::unique_ptr<Ui::InvoiceLineForm> m_form;
};

} // namespace kv::finance
