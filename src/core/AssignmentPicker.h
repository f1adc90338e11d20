#pragma once

// The picker of an e-learning platform's grade item, as the grade-sheet list
// calls it. E-learning owns the dialog and provides it through the registry;
// while nothing provides it, the caller's button stays disabled.

#include "core/Registry.h"

class QWidget;

namespace kv::core {

struct AssignmentChoice {
    int gradeId = 0;   // 0: nothing was chosen
    int assignId = 0;
};

class AssignmentPicker {
public:
    virtual ~AssignmentPicker() = default;
    // Shows the picker modally and returns what was chosen.
    virtual AssignmentChoice pickAssignment(QWidget* owner) = 0;
};

inline AssignmentPicker* AssignmentPickers()
{
    return Registry::instance().provided<AssignmentPicker>();
}

} // namespace kv::core
