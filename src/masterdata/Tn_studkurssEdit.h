#pragma once

#include "core/ui/RecordEditor.h"

class QComboBox;
class QLineEdit;

namespace kv::masterdata {

// The course editor. Leaving the credit points fills empty ECTS points and
// hours from them; saving links the course to its semester row (ISSEMESTRIS).
class Tn_studkurssEdit : public kv::ui::RecordEditor {
    Q_OBJECT
public:
    explicit Tn_studkurssEdit(QWidget* parent = nullptr);
    // The programme a new course belongs to (set by the opener).
    int ProgrammeIsn = 0;
    // What leaving the credit-point field does.
    void deriveFromCredits();

protected:
    void beforeFill() override;
    void afterPrepare() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_credits;
    QLineEdit* m_ects;
    QLineEdit* m_hours;
    QComboBox* m_teachers;
};

} // namespace kv::masterdata
