#pragma once

#include "finance/InvoiceList.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace kv::ui {
class DateField;
}

namespace kv::finance {

// "Izrakstīto pavadzīmju atlase": the invoice list's filter. Dates, number
// and the paid choice are kept per user (IzrakstisanaFiltrs); the student and
// the kind only for the run. There is no cancel: what it shows is applied.
class TIzrakstisanaFiltrs : public QDialog {
    Q_OBJECT
public:
    explicit TIzrakstisanaFiltrs(QWidget* parent = nullptr);
    ~TIzrakstisanaFiltrs() override;

    InvoiceFilter filter() const;
    // Both dates to the invoice's date, paid choice "Visas", no number.
    void moveToDate(const QDate& date);
    void setStudent(int student);
    void setKind(int kind);

private:
    void pickStudent();
    kv::ui::DateField* m_from;
    kv::ui::DateField* m_to;
    QLineEdit* m_number;
    QLineEdit* m_studentName;
    QCheckBox* m_allStudents;
    QRadioButton* m_paid[3];
    QRadioButton* m_student;
    QRadioButton* m_accounting;
    int m_studentIsn = 0;
};

} // namespace kv::finance
