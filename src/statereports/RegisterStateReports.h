/*
 * Declares the one call that adds these windows to a registry.
 */
#pragma once

namespace kv::core {
class Registry;
}

namespace kv::statereports {
void RegisterStateReports(kv::core::Registry& registry);
}
