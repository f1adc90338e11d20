#pragma once

// "Kolvara uz Kontiro": the accounting export's window: the period, the
// accounts and posting texts, which kinds to send, and where the workbook goes.

#include "core/admin/AdminWindow.h"
#include "finance/AccountingExport.h"
#include "platform/settings/WindowSettings.h"
#include "platform/settings/WrittenAtEnd.h"

#include <QList>

#include <memory>

class QCheckBox;
class QLineEdit;

namespace Ui {
class TKZQEksport;
}

namespace kv::ui {
class DateField;
}

namespace kv::finance {

class TKZQEksport : public kv::core::AdminWindow {
    Q_OBJECT
public:
    explicit TKZQEksport(QWidget* owner = nullptr);
    ~TKZQEksport() override;

    kv::ui::DateField* DatumsNo;
    kv::ui::DateField* DatumsLidz;
    QList<QLineEdit*> fields; // in KzqSetting order: the eight accounts, edOperacija, edPamatojums, edTips
    QCheckBox* cbRekini;
    QCheckBox* cbApmaksas;
    QLineEdit* edFails;

    void btSutitClick();
    void btAtceltClick();
    void btExpFailsClick();

protected:
    void shown() override;
    void closeEvent(QCloseEvent* e) override;

private:
    KzqSettings current() const;
    // Stores changed accounts and texts (edit right only); false on a failure already shown.
    bool saveAccounts();
    // The two ticks and the file as kept in the settings.
    QVariantMap choicesValues() const;
    void saveChoices();

    std::unique_ptr<Ui::TKZQEksport> ui;
    KzqSettings m_loaded; // as last read or written
    kv::settings::WindowSettings m_settings;
    // what the window writes as it ends, written too when the program ends
    // without ending it
    kv::settings::WrittenAtEnd m_settingsAtEnd{[this] { saveChoices(); }};
};

} // namespace kv::finance
