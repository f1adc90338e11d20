/*
 * Declares the one call that adds the e-learning windows to a registry.
 */
#pragma once

namespace kv::core {
class Registry;
}

namespace kv::elearning {
void RegisterElearning(kv::core::Registry& registry);
}
