#pragma once

#include "affairs/ContractRegister.h"
#include "core/admin/AdminWindow.h"

#include <memory>

class QCheckBox;
class QComboBox;

namespace Ui {
class TStudentuAtskaites;
}

namespace kv::affairs {

// "Studentu atskaites": programme, course and group of the contracts
// register, each with its "all" box, and the register's preview.
class TStudentuAtskaites : public kv::core::AdminWindow {
    Q_OBJECT
public:
    explicit TStudentuAtskaites(QWidget* owner = nullptr);
    ~TStudentuAtskaites() override;

    // The filter as the boxes stand now.
    ContractFilter currentFilter() const;
    // "Atskaite": previews the register (tests call it too).
    void BitBtn1Click();

    // The form's boxes (tests reach them here).
    QComboBox* cmbStudProgr = nullptr;
    QCheckBox* chkVisasProgr = nullptr;
    QComboBox* cmbKurss = nullptr;
    QCheckBox* chkVisiKursi = nullptr;
    QComboBox* cmbGrupa = nullptr;
    QCheckBox* chkVisasGrupas = nullptr;

protected:
    void shown() override;

private:
    void cmbStudProgrCloseUp();
    void cmbKurssCloseUp();
    // Refills a box and keeps its choice when the value is still there.
    void refillProgrammes();

    std::unique_ptr<Ui::TStudentuAtskaites> ui;
    std::unique_ptr<TPrLigumi> m_register;
    bool m_filled = false;
};

} // namespace kv::affairs
