#pragma once

namespace kv::app {

// Registers every subsystem's windows and start-up steps. Called once,
// before the main window builds its menus.
void RegisterSubsystems();

} // namespace kv::app
