#pragma once

#include <QString>
#include <functional>

namespace kv::core {

// Backs up a local database file through the engine's own backup service,
// inside this process. The embedded engine holds a local file exclusively,
// so a separate gbak process cannot open the file the program is working
// on; the engine's service runs gbak's backup on the same engine instance.
// Blocking: run it on a worker thread. `line` receives each line of the
// verbose report. Returns the error text, empty on success; the program's
// own refusal of the file (kv::db::checkedAttach()) leaves as
// kv::db::Refused; the service is given the file by the path checked.
QString RunEngineBackup(const QString& databasePath, const QString& backupPath, bool noGarbageCollection,
                        const std::function<void(const QString&)>& line);

} // namespace kv::core
