#pragma once

// The student selection dialog as other subsystems call it (the orders
// register adds the ticked students to an order). Master data owns the
// dialog; the program registers it here at start (src/app), so a caller
// needs no link to master data. Header only.

#include <QString>
#include <functional>

class QWidget;

namespace kv::core {

// Shows the dialog modally; the keys of the ticked students joined by ","
// ("12,34"), or empty when nothing was ticked or it was closed.
using StudentSelector = std::function<QString(QWidget* owner)>;

inline StudentSelector& studentSelector()
{
    static StudentSelector selector;
    return selector;
}

inline void SetStudentSelector(StudentSelector selector)
{
    studentSelector() = std::move(selector);
}

inline bool HasStudentSelector()
{
    return static_cast<bool>(studentSelector());
}

inline QString SelectStudentKeys(QWidget* owner)
{
    return studentSelector() ? studentSelector()(owner) : QString();
}

} // namespace kv::core
