#pragma once

namespace kv::core {
class Registry;
}

namespace kv::affairs {

// Adds the student-affairs steps and windows to the registry.
void RegisterAffairs(kv::core::Registry& registry);

} // namespace kv::affairs
