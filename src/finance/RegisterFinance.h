#pragma once

namespace kv::core {
class Registry;
}

namespace kv::finance {

// Adds the payments window (kv::ids::Payments) to the program.
void RegisterFinance(kv::core::Registry& registry);

} // namespace kv::finance
