#pragma once

// The fee-item picker (the classifier window on N_PRECE shown modally) as
// other subsystems call it: invoice lines and automatic-invoice templates
// pick their fee item. Master data owns the window and provides the picker
// through the registry (Registry::provide), so a caller needs no link to
// master data.

#include "core/Registry.h"

class QWidget;

namespace kv::core {

class FeeItemPicker {
public:
    virtual ~FeeItemPicker() = default;
    // Shows the fee items modally with `current` as the caller's present
    // value; the chosen key, or 0 when the window was closed without a choice.
    virtual int pickFeeItem(QWidget* owner, int current) = 0;
};

inline int PickFeeItem(QWidget* owner, int current = 0)
{
    FeeItemPicker* p = Registry::instance().provided<FeeItemPicker>();
    return p ? p->pickFeeItem(owner, current) : 0;
}

} // namespace kv::core
