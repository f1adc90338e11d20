#pragma once

namespace kv::core {

// The start-up work of the main window on the session: the institution's
// details (the settings row and every placeholder on a new database), the
// placeholders of rooms and fee items, the steps subsystems added to the
// registry (Registry::addStartupStep), the semester
// migration, and the commit. On any error what is not yet committed is
// rolled back and the error passes on.
void RunStartupWork();

} // namespace kv::core
