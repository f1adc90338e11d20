#pragma once

#include "finance/InvoiceTemplates.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kv::ui {
class DateField;
}

namespace kv::finance {

// "Autorēķina ieraksts": one automatic-invoice template. The opener sets
// TemplateIsn (0 new, positive that one, negative a new one filled from that
// one) and StudentIsn before each showing; nothing is written before
// "Saglabāt", which writes only what changed, in a unit of its own.
class TO_AUTOREKINI_Edit : public QDialog {
    Q_OBJECT
public:
    explicit TO_AUTOREKINI_Edit(QWidget* parent = nullptr);

    int TemplateIsn = 0;
    int StudentIsn = 0;
    // The template saved by the last "Saglabāt" (0 when none).
    int SavedIsn = 0;

    void prepare();
    void chooseFeeItem(int item); // what a choice in the fee-item picker does
    bool save();

    kv::ui::DateField* fromField() const { return m_from; }
    kv::ui::DateField* toField() const { return m_to; }
    QLineEdit* amountField() const { return m_summa; }
    QCheckBox* monthBox(int month) const { return m_months[month]; }
    QRadioButton* accountingChoice() const { return m_accounting; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void pickFeeItem();
    InvoiceTemplate m_before;
    int m_item = 0;
    kv::ui::DateField* m_from;
    kv::ui::DateField* m_to;
    QLineEdit* m_summa;
    QLineEdit* m_itemName;
    QPushButton* m_itemButton;
    QCheckBox* m_months[12];
    QRadioButton* m_student;
    QRadioButton* m_accounting;
};

} // namespace kv::finance
