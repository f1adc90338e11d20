#pragma once

#include "core/admin/AdminWindow.h"

#include <memory>

class QRadioButton;
class QTableWidget;
class QPushButton;

namespace kv::ui {
class DateField;
}

namespace kv::statereports {

class TPrKoledza2;

// The college report's dialog: the period, the financing, the students the
// report counts, and the preview.
class TKoledza2 : public kv::core::AdminWindow {
    Q_OBJECT
public:
    explicit TKoledza2(QWidget* owner = nullptr);
    ~TKoledza2() override;

    kv::ui::DateField* dtDatNo = nullptr;
    kv::ui::DateField* dtDatLidz = nullptr;
    QRadioButton* rbBudzets = nullptr;
    QRadioButton* rbMaksa = nullptr;
    QTableWidget* grid = nullptr;
    QPushButton* btAtskaite = nullptr;
    QPushButton* btClose = nullptr;

    void RefreshStudentList();
    void btAtskaiteClick();
    TPrKoledza2& printout() { return *m_printout; }

protected:
    void shown() override;

private:
    int financing() const;
    std::unique_ptr<TPrKoledza2> m_printout;
};

} // namespace kv::statereports
