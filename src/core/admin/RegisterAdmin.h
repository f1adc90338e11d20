#pragma once

namespace kv::core {

class Registry;

// Adds the administrator's windows to the registry: the system
// settings, the users and rights editor and the database backup (which takes
// the argument "DatabasePath").
void RegisterAdminWindows(Registry& registry);

} // namespace kv::core
