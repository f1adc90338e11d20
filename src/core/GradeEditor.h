#pragma once

// The one-grade editor as the student card opens it. Teaching owns the
// dialog and provides it through the registry; while nothing provides it the
// card's buttons stay disabled.

#include "core/Registry.h"

#include <QString>

class QWidget;

namespace kv::core {

class GradeEditor {
public:
    virtual ~GradeEditor() = default;
    // Shows the editor modally. editKey: 0 a new grade, -key a copy of that
    // grade (nothing is stored until it is saved), key that grade. Returns the
    // key of the grade saved, or 0 when nothing was saved.
    virtual int editGrade(QWidget* owner, int editKey, int programmeIsn, int studentIsn, const QString& studentName) = 0;
};

inline GradeEditor* GradeEditors()
{
    return Registry::instance().provided<GradeEditor>();
}

} // namespace kv::core
