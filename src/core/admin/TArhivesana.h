#pragma once

#include "core/admin/AdminWindow.h"
#include "core/admin/BackupSettings.h"

#include <optional>

class QCheckBox;
class QLineEdit;
class QProgressDialog;
class QPushButton;

namespace kv::core {

class BackupJob;

// "Datu rezerves kopijas veidošana": the database copy by the engine's
// backup tool, packed into a ZIP archive, optionally e-mailed.
class TArhivesana : public AdminWindow {
    Q_OBJECT
public:
    explicit TArhivesana(QWidget* owner = nullptr);
    ~TArhivesana() override;

    // The database name of the session connection, set before each showing.
    QString DatabasePath;

    BackupJob* job() const { return m_job; }

    void chkVeidotNoDatClick();
    void chkEMailClick();
    void BitBtn3Click();
    void btArhivetClick();
    void BitBtn2Click();

protected:
    void shown() override;

private:
    void ArchiveNameFromDate();
    ArchiveSettings current() const;
    void SaveArchiveSettings();
    void backupFinished(bool ok, const QString& message, const QString& detail);

    QLineEdit* m_name = nullptr;
    QCheckBox* m_fromDate = nullptr;
    QLineEdit* m_folder = nullptr;
    QLineEdit* m_prepare = nullptr;
    QCheckBox* m_email = nullptr;
    QLineEdit* m_recipients = nullptr;
    QPushButton* m_archive = nullptr;
    QProgressDialog* m_progress = nullptr;
    BackupJob* m_job = nullptr;
    std::optional<kv::settings::WindowSettings> m_settings; // read on the first showing
};

} // namespace kv::core
