#pragma once

#include "finance/PaymentList.h"
#include "platform/settings/WindowSettings.h"
#include "platform/settings/WrittenAtEnd.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TApmFiltrs;
}

namespace kv::finance {

// "Apmaksu atlase": the payment list's filter. Dates, number, the radio
// choice and "Visi datumi" are kept per user (ApmaksFiltrs); the type, the
// student and "Tips" only for the run.
class TApmFiltrs : public QDialog {
    Q_OBJECT
public:
    explicit TApmFiltrs(QWidget* parent = nullptr);
    ~TApmFiltrs() override;

    PaymentFilter filter() const;
    // Moves the dates to one day, clears the number and the chosen student
    // (the name stays shown).
    void moveToDate(const QDate& date);
    void save();

private:
    void pickStudent();
    // The dates, the number and the two choices as kept in the settings.
    QVariantMap settingsValues() const;
    std::unique_ptr<Ui::TApmFiltrs> ui;
    kv::settings::WindowSettings m_settings;
    int m_studentIsn = 0;
    // what the window writes as it ends, written too when the program ends
    // without ending it
    kv::settings::WrittenAtEnd m_settingsAtEnd{[this] { save(); }};
};

// "Vārds Uzvārds" of a student, the empty text when there is none.
QString StudentName(int student);

} // namespace kv::finance
