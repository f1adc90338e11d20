#pragma once

namespace kv::core {

// The start-up work of the main window on the session, as ONE unit of work:
// the institution's details (the settings row and every placeholder on a new
// database), the placeholders of rooms and fee items, the steps subsystems
// added to the registry (Registry::addStartupStep; each works in the
// start-up's transaction and never commits), the semester migration, then the
// commit. On any error nothing of it stays and the error passes on.
void RunStartupWork();

} // namespace kv::core
