#pragma once

namespace kv::core {

// Adds the administrator's windows to the window registry: the system
// settings, the users and rights editor and the database backup (which takes
// the argument "DatabasePath").
void RegisterAdminWindows();

} // namespace kv::core
