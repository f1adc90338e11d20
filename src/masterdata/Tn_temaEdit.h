#pragma once

#include "core/ui/RecordEditor.h"

namespace kv::masterdata {

// The topic editor: code and name of a topic of a course.
class Tn_temaEdit : public kv::ui::RecordEditor {
    Q_OBJECT
public:
    explicit Tn_temaEdit(QWidget* parent = nullptr);
    // The course a new topic belongs to (set by the opener).
    int CourseIsn = 0;
};

} // namespace kv::masterdata
