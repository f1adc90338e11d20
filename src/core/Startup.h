#pragma once

#include <functional>

namespace kv::core {

// A step other subsystems add to the start-up work (the order kinds' seeding).
void RegisterStartupStep(int order, std::function<void()> step);

// The start-up work of the main window on the session: the institution's
// details (the settings row and every placeholder on a new database), the
// placeholders of rooms and fee items, the registered steps, the semester
// migration, and the commit. On any error what is not yet committed is
// rolled back and the error passes on.
void RunStartupWork();

} // namespace kv::core
