#pragma once

#include "core/ui/RecordEditor.h"

#include <QDate>

class QComboBox;
namespace kv::ui {
class DateField;
}

namespace kv::masterdata {

// The semester editor: study year, number, period, name, language and programme.
class Tn_semestri : public kv::ui::RecordEditor {
    Q_OBJECT
public:
    explicit Tn_semestri(QWidget* parent = nullptr);

protected:
    void beforeFill() override;
    void fillExtra(const kv::core::Record& record) override;

private:
    QComboBox* m_year;
    QComboBox* m_programme;
    kv::ui::DateField* m_from;
    kv::ui::DateField* m_to;
};

} // namespace kv::masterdata
