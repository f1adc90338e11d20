#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QRadioButton;

namespace kv::ui {
class DateField;
}

namespace kv::finance {

// "Rēķina apmaksa": pays the invoice that the invoices window has current
// with one payment of the invoice's own kind. The opener sets InvoiceIsn
// before each showing; the dialog offers what is open on the invoice and,
// on "Apmaksāt", reads it again before it writes.
class TApmaksatPZ : public QDialog {
    Q_OBJECT
public:
    explicit TApmaksatPZ(QWidget* parent = nullptr);

    int InvoiceIsn = 0;
    // The payment written by the last "Apmaksāt" (0 when none).
    int PaymentIsn = 0;

    QLineEdit* amountField() const { return m_amount; }
    kv::ui::DateField* dateField() const { return m_date; }
    QLineEdit* documentField() const { return m_document; }
    QComboBox* typeField() const { return m_type; }
    QRadioButton* accountingChoice() const { return m_accounting; }
    void pay();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void prepare();
    QLineEdit* m_amount;
    kv::ui::DateField* m_date;
    QLineEdit* m_document;
    QComboBox* m_type;
    QRadioButton* m_student;
    QRadioButton* m_accounting;
};

} // namespace kv::finance
