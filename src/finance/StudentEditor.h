#pragma once

// A finance record editor whose record belongs to a student (an invoice, a
// payment): the button "Students" opens the student list through core and the
// name beside it shows whom the record is for. Only while an entry is open.

#include "core/ui/RecordEditor.h"

class QLineEdit;
class QPushButton;

namespace kv::finance {

class StudentEditor : public kv::ui::RecordEditor {
    Q_OBJECT
public:
    // What choosing a student in the picker does (only while editing).
    void setStudent(int student);

protected:
    StudentEditor(kv::ui::EditorSpec spec, const QString& rightsCode, QWidget* parent);
    // The form's "Students" button and name field (the button is also where
    // the check of a missing student sends the user).
    void useStudentFields(QPushButton* button, QLineEdit* name);
    // Shows the record's student's name (from fillExtra).
    void showStudent(const kv::core::Record& record);

private:
    void pickStudent();
    QLineEdit* m_name = nullptr;
};

} // namespace kv::finance
