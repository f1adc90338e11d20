#pragma once

#include "core/ui/RecordEditor.h"

namespace kv::masterdata {

// The order-kind editor: the wording, the number prefix and counter, and the
// twenty yes/no flags ('T' ticked, 'F' cleared, no value while never touched).
class Tn_pavele : public kv::ui::RecordEditor {
    Q_OBJECT
public:
    explicit Tn_pavele(QWidget* parent = nullptr);
};

} // namespace kv::masterdata
