#pragma once

class QWidget;

namespace kv::core {
class Registry;
}

namespace kv::masterdata {

// Lets the user pick a fee item (N_PRECE) in the classifier window shown
// modally. Returns the chosen key, or 0 when the window was closed without a
// choice. The shared classifier window is used unless it is open from the
// menu at that moment; then a second instance serves the pick.
// `currentIsn` is the caller's present value.
int PickFeeItem(QWidget* parent, int currentIsn);

// Provides PickFeeItem to other subsystems as core's FeeItemPicker.
void ProvideFeeItemPicker(kv::core::Registry& registry);

} // namespace kv::masterdata
