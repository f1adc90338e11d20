#pragma once

#include "core/ui/RecordEditor.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;

namespace kv::masterdata {

// The programme editor: codes, names, accreditation, level and mode, the
// semesters of each year of study, and the base programme of a transfer
// programme.
class Tn_studprogrEdit : public kv::ui::RecordEditor {
    Q_OBJECT
public:
    explicit Tn_studprogrEdit(QWidget* parent = nullptr);
    // The check list of year of study 1 … 6.
    QListWidget* semesterList(int year) const { return m_years.value(year - 1); }

protected:
    void beforeFill() override;
    void fillExtra(const kv::core::Record& record) override;
    void collectExtra(kv::core::Record& record) override;

private:
    QList<QListWidget*> m_years;
    QCheckBox* m_transfer;
    QComboBox* m_base;
    QLabel* m_key;
};

} // namespace kv::masterdata
