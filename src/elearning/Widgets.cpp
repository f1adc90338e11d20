/*
 * Refills a keyed combo, reading the chosen key before the clearing and setting it again once the
 * items are in.
 */
#include "elearning/Widgets.h"

#include "core/admin/PickCombo.h"
#include "core/ValueItems.h"

namespace kv::elearning {

void FillKeyedCombo(kv::core::PickCombo* combo, const KeyedTexts& items)
{
    const int kept = combo->key();
    combo->clear();
    for (const auto& [key, text] : items)
        kv::core::AddValueItem(combo, text, key);
    combo->setKey(kept);
}

} // namespace kv::elearning
