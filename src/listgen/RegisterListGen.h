#pragma once

namespace kv::core {
class Registry;
}

namespace kv::listgen {
// The eight list generator windows, "listgen." + start dictionary.
void RegisterListGen(kv::core::Registry& registry);
} // namespace kv::listgen
