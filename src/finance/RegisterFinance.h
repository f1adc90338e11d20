#pragma once

namespace kv::finance {

// Adds the payments window (kv::ids::Payments) to the window registry.
void RegisterFinance();

} // namespace kv::finance
