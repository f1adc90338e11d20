#pragma once

// Small widget helpers of the e-learning windows.

#include "elearning/Lookups.h"

namespace kv::core {
class PickCombo;
}

namespace kv::elearning {

// Fills a keyed combo with a look-up list; the chosen key is kept when it is
// still there.
void FillKeyedCombo(kv::core::PickCombo* combo, const KeyedTexts& items);

} // namespace kv::elearning
