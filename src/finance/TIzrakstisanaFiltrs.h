#pragma once

#include "finance/InvoiceList.h"
#include "platform/settings/WindowSettings.h"
#include "platform/settings/WrittenAtEnd.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TIzrakstisanaFiltrs;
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
    // The paid choice: 0 "Visas", 1 unpaid only, 2 paid only.
    int paidChoice() const;
    // The dates, the number and the paid choice as kept in the settings.
    QVariantMap settingsValues() const;
    std::unique_ptr<Ui::TIzrakstisanaFiltrs> ui;
    kv::settings::WindowSettings m_settings;
    int m_studentIsn = 0;
    // what the window writes as it ends, written too when the program ends
    // without ending it
    kv::settings::WrittenAtEnd m_settingsAtEnd{[this] { m_settings.save(settingsValues()); }};
};

} // namespace kv::finance
