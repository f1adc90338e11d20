#pragma once

#include "core/ui/RecordEditor.h"

#include <memory>

namespace Ui {
class Tn_studkurssEdit;
}

namespace kv::masterdata {

// The course editor. Leaving the credit points fills empty ECTS points and
// hours from them; saving links the course to its semester row (ISSEMESTRIS).
class Tn_studkurssEdit : public kv::ui::RecordEditor {
    Q_OBJECT
public:
    explicit Tn_studkurssEdit(QWidget* parent = nullptr);
    ~Tn_studkurssEdit() override;
    // The programme a new course belongs to (set by the opener).
    int ProgrammeIsn = 0;
    // What leaving the credit-point field does.
    void deriveFromCredits();

protected:
    void beforeFill() override;
    void afterPrepare() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::Tn_studkurssEdit> ui;
};

} // namespace kv::masterdata
