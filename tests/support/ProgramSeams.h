#pragma once

// What the tests set of the program that the program itself never sets:
// the folders of its settings and data, and how long its progress dialog
// waits before it appears. Stood in for where the program asks for them, not
// in the program: a binary that links kv_testsupport_folders (every test
// binary, and the probes and benches that point the settings elsewhere) has
// the linker hand each call of the program's kv::settings::root() and
// kv::settings::dataFolder() to it (--wrap), one that links
// kv_testsupport_progress (every test binary) each call of
// kv::ui::ProgressShowDelayMs(); each gives what was set, else the
// program's own answer.

#include <QString>

#include <optional>

namespace kv::test {

// kv_testsupport_folders: the settings folder (kv::settings::root())
// `folder`, the data folder (kv::settings::dataFolder()) `folder`; empty:
// the program's own.
void setSettingsRoot(const QString& folder);
void setDataFolder(const QString& folder);

// kv_testsupport_progress: the progress dialog's delay `milliseconds`;
// none: the program's own.
void setProgressShowDelay(std::optional<int> milliseconds);

} // namespace kv::test
