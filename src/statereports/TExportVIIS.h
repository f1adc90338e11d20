#pragma once

#include "core/admin/AdminWindow.h"
#include "platform/settings/WindowSettings.h"
#include "platform/settings/WrittenAtEnd.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kv::ui {
class DateField;
}

namespace kv::statereports {

// The export for the state education register: the folder, the study year,
// the previous export date and the groups; "Eksportēt" writes the five
// files. The folder and the date are kept in the settings group
// "ExportVIIS" between runs.
class TExportVIIS : public kv::core::AdminWindow {
    Q_OBJECT
public:
    explicit TExportVIIS(QWidget* owner = nullptr);

    QPushButton* btExpFails = nullptr;
    QLineEdit* shVIISDir = nullptr;
    kv::ui::DateField* dtIepExpDatums = nullptr;
    QComboBox* cmbMacGads = nullptr;
    QListWidget* chkGrupas = nullptr;
    QPushButton* btExport = nullptr;
    QPushButton* btClose = nullptr;

    void btExpFailsClick();
    void btExportClick();

protected:
    void shown() override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The folder and the date as kept in the settings.
    QVariantMap settingsValues() const;
    void saveSettings();
    kv::settings::WindowSettings m_settings;
    bool m_groupsRead = false;
    // what the window writes as it ends, written too when the program ends
    // without ending it
    kv::settings::WrittenAtEnd m_settingsAtEnd{[this] { saveSettings(); }};
};

} // namespace kv::statereports
