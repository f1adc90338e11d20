/*
 * Links a student button and name field to the student key of the record being edited. A click
 * leads through pickStudent to setStudent, which writes the key and then shows the name from the
 * changed record.
 */
#include "finance/StudentEditor.h"

#include "core/StudentSelector.h"
#include "finance/TApmFiltrs.h"

#include <QLineEdit>
#include <QPushButton>

namespace kv::finance {

namespace {
const QString kStudent = QStringLiteral("ISSTUDENTS");
}

StudentEditor::StudentEditor(kv::ui::EditorSpec spec, const QString& rightsCode, QWidget* parent)
    : RecordEditor(std::move(spec), rightsCode, parent)
{
}

void StudentEditor::useStudentFields(QPushButton* button, QLineEdit* name)
{
    m_name = name;
    binder().focusTarget(button, kStudent);
    connect(button, &QPushButton::clicked, this, &StudentEditor::pickStudent);
    connect(this, &RecordEditor::editingChanged, button, &QWidget::setEnabled);
    // editingChanged has not fired yet, so the starting state is set by hand.
    button->setEnabled(false);
}

void StudentEditor::showStudent(const kv::core::Record& record)
{
    // Does nothing until useStudentFields has supplied the name field.
    if (m_name)
        m_name->setText(StudentName(record.value(kStudent).toInt()));
}

void StudentEditor::pickStudent()
{
    if (!isEditing())
        return;
    const int current = editing().record().value(kStudent).toInt();
    // closed without a choice: the record keeps its student
    const int chosen = kv::core::PickStudent(this, current);
    if (chosen > 0 && chosen != current)
        setStudent(chosen);
}

void StudentEditor::setStudent(int student)
{
    if (!isEditing())
        return;
    // A key of 0 or less clears the student, storing an empty value.
    setValues({{kStudent, student > 0 ? QVariant(student) : QVariant()}});
    showStudent(editing().record());
}

} // namespace kv::finance
