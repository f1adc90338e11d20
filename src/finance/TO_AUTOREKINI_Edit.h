#pragma once

#include "core/ui/RecordEditor.h"
#include "finance/InvoiceTemplates.h"

#include <memory>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace Ui {
class TemplateForm;
}

namespace kv::ui {
class DateField;
}

namespace kv::finance {

// "Autorēķina ieraksts": one automatic-invoice template, on the record-editor
// pattern (its rules TemplateSpec, its fields TemplateForm.ui). The opener
// sets TemplateIsn (0 new, positive that one, negative a new one filled from
// that one) and StudentIsn before each showing; nothing is written before
// "Saglabāt", which writes only what the user changed, in a unit of its own.
class TO_AUTOREKINI_Edit : public kv::ui::RecordEditor {
    Q_OBJECT
public:
    explicit TO_AUTOREKINI_Edit(QWidget* parent = nullptr);
    ~TO_AUTOREKINI_Edit() override;

    int TemplateIsn = 0;
    int StudentIsn = 0;
    // The template saved by the last "Saglabāt" (0 when none).
    int SavedIsn = 0;

    int exec() override;
    // Prepares the row for TemplateIsn (what showing the editor does).
    void prepare();
    void chooseFeeItem(int item); // what a choice in the fee-item picker does
    bool save();

    kv::ui::DateField* fromField() const;
    kv::ui::DateField* toField() const;
    QLineEdit* amountField() const;
    QCheckBox* monthBox(int month) const;
    QRadioButton* accountingChoice() const;

protected:
    void beforeFill() override;
    void fillExtra(const kv::core::Record& record) override;
    void collectExtra(kv::core::Record& record) override;
    void afterPrepare() override;

private:
    void pickFeeItem();
    std::unique_ptr<Ui::TemplateForm> m_form;
};

} // namespace kv::finance
