#pragma once

#include "core/ui/RecordEditor.h"
#include "teaching/Lessons.h"

class QComboBox;
class QPlainTextEdit;

namespace kv::ui {
class DateField;
}

namespace kv::teaching {

// "Lekcijas/Nodarbības pievienošana/labošana stundu sarakstā", on the shared
// record editor: adds a lesson (EditKey 0, starting from Preset) or changes
// the stored lesson EditKey. The lists are read anew at each showing; the
// rules (required fields, the teacher's blocked times, the clash questions)
// are LessonEditorSpec's. A refusal keeps the dialog open with the user's
// input; closing with changes asks first.
class TO_StundasEdit : public kv::ui::RecordEditor {
    Q_OBJECT
public:
    explicit TO_StundasEdit(QWidget* parent = nullptr);

    // The starting values of a new lesson (the timetable sets them from the grid).
    Lesson Preset;
    // The key of the lesson stored by the last save.
    int savedKey() const { return EditKey; }

    kv::ui::DateField* shDatums = nullptr;
    QComboBox* shLaiks = nullptr;
    QComboBox* ISSTUDPROGR = nullptr;
    QComboBox* KURSS = nullptr;
    QComboBox* GRUPA = nullptr;
    QComboBox* ISSTUDKURSS = nullptr;
    QComboBox* ISTEMA = nullptr;
    QComboBox* ISPASNIEDZEJS = nullptr;
    QComboBox* ISTELPA = nullptr;
    QPlainTextEdit* PIEZIMES = nullptr;
    QPushButton* btSave = nullptr;
    QPushButton* btClose = nullptr;

protected:
    void beforeFill() override;
    void fillExtra(const kv::core::Record& record) override;
    void collectExtra(kv::core::Record& record) override;
    void afterPrepare() override;
    // The clash questions, each answered Yes or the lesson is not stored.
    bool confirmSave() override;

private:
    void fillTopics(int course);
};

} // namespace kv::teaching
