#pragma once

namespace kv::teaching {

// Adds the teaching windows to the program.
void RegisterTeaching();

} // namespace kv::teaching
