#pragma once

namespace kv::affairs {

// Adds the student-affairs steps and windows to the program.
void RegisterAffairs();

} // namespace kv::affairs
