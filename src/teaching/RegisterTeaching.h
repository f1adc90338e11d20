#pragma once

namespace kv::core {
class Registry;
}

namespace kv::teaching {

// Adds the teaching windows to the program.
void RegisterTeaching(kv::core::Registry& registry);

} // namespace kv::teaching
