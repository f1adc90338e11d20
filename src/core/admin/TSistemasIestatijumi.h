#pragma once

#include "core/admin/AdminWindow.h"
#include "core/admin/SystemSettings.h"

#include <QHash>
#include <memory>

class QPushButton;
class QStatusBar;
class QTabWidget;

namespace Ui {
class TSistemasIestatijumi;
}

namespace kv::core {

// "Sistēmas iestatījumi": the institution's settings row, and the one-time
// conversion of prices from lats to euros. Every edit control is named after
// its column.
class TSistemasIestatijumi : public AdminWindow {
    Q_OBJECT
public:
    explicit TSistemasIestatijumi(QWidget* owner = nullptr);
    ~TSistemasIestatijumi() override;

    // The row as the controls hold it now; false (with a message, the focus on
    // the control) when a date cannot be read.
    bool collect(SystemSettingsRow& row);

    void btSaveClick();
    void BitBtn1Click();
    void btEurParrekinsClick();

protected:
    void shown() override;

private:
    void fill(const SystemSettingsRow& row);
    // The session's copy of the settings follows what was saved.
    void followInSession();

    std::unique_ptr<Ui::TSistemasIestatijumi> ui;
    QTabWidget* m_pages = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_convert = nullptr;
    QStatusBar* m_status = nullptr;
    QHash<QString, QWidget*> m_editors;
    SystemSettingsRow m_shown;
};

} // namespace kv::core
