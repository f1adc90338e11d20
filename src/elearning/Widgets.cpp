#include "elearning/Widgets.h"

#include "core/admin/PickCombo.h"

namespace kv::elearning {

void FillKeyedCombo(kv::core::PickCombo* combo, const KeyedTexts& items)
{
    const int kept = combo->key();
    combo->clear();
    for (const auto& [key, text] : items)
        combo->addItem(text, key);
    combo->setKey(kept);
}

} // namespace kv::elearning
