#pragma once

// The student selection dialog as other subsystems call it (the orders
// register adds the ticked students to an order). Master data owns the
// dialog and provides it through the registry (Registry::provide), so a
// caller needs no link to master data.

#include "core/Registry.h"

#include <QString>

class QWidget;

namespace kv::core {

// Where the dialog opens: a programme key and the year of study and group of
// it as text (0 or empty: the dialog's own first entries).
struct StudentSelectionPreset {
    int programme = 0;
    QString courseYear;
    QString group;
};

class StudentSelector {
public:
    virtual ~StudentSelector() = default;
    // Shows the dialog modally; the keys of the ticked students joined by ","
    // ("12,34"), or empty when nothing was ticked or it was closed.
    virtual QString selectStudents(QWidget* owner) = 0;
    // The same, opened on the preset's programme, year of study and group.
    virtual QString selectStudentsFrom(QWidget* owner, const StudentSelectionPreset&) { return selectStudents(owner); }
};

inline bool HasStudentSelector()
{
    return Registry::instance().provided<StudentSelector>() != nullptr;
}

inline QString SelectStudentKeys(QWidget* owner)
{
    StudentSelector* s = Registry::instance().provided<StudentSelector>();
    return s ? s->selectStudents(owner) : QString();
}

inline QString SelectStudentKeys(QWidget* owner, const StudentSelectionPreset& preset)
{
    StudentSelector* s = Registry::instance().provided<StudentSelector>();
    return s ? s->selectStudentsFrom(owner, preset) : QString();
}

} // namespace kv::core
