#pragma once

#include "platform/settings/WindowSettings.h"
#include "teaching/TimetableExport.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;

namespace kv::teaching {

// "Lekciju plāna iestādīšana": what "Uz EXCEL" writes. Each change is kept in
// the settings at once.
class TLekcijuPlansConfig : public QDialog {
    Q_OBJECT
public:
    explicit TLekcijuPlansConfig(QWidget* parent = nullptr);

    ExportOptions options() const;

    QButtonGroup* rdStudKursi = nullptr;
    QCheckBox* chkStudProgrmma = nullptr;
    QCheckBox* chkTemas = nullptr;
    QCheckBox* chkPiezimes = nullptr;
    QCheckBox* chkPasniedzejs = nullptr;

private:
    void store();
    kv::settings::WindowSettings m_settings;
};

} // namespace kv::teaching
