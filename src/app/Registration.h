#pragma once

namespace kv::app {

// Fills the registry (core/Registry.h) anew from every subsystem's
// registration function: windows, printouts, start-up steps and the
// implementations of core's interfaces. Called once, before the main window
// builds its menus.
void RegisterSubsystems();

} // namespace kv::app
