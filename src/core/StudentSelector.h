#pragma once

// The student selection dialog as other subsystems call it (the orders
// register adds the ticked students to an order). Master data owns the
// dialog and provides it through the registry (Registry::provide), so a
// caller needs no link to master data.

#include "core/Registry.h"

#include <QString>

class QWidget;

namespace kv::core {

class StudentSelector {
public:
    virtual ~StudentSelector() = default;
    // Shows the dialog modally; the keys of the ticked students joined by ","
    // ("12,34"), or empty when nothing was ticked or it was closed.
    virtual QString selectStudents(QWidget* owner) = 0;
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

} // namespace kv::core
