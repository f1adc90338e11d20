#pragma once

#include "platform/settings/Settings.h"

#include <QString>

namespace kv::documents {

// The session's report output folder (the user's own, or the private
// temporary folder), or the refusal of the private folder.
kv::settings::Checked<QString> ReportOutDir();

// A file name without a folder is placed in the report output folder; a
// name with a folder is used as it stands. The refusal of the folder when it
// may not be used: the writer tells it (the folder and why) in place of a
// file name, and nothing is written where another user holds it.
kv::settings::Checked<QString> ReportOutputPath(const QString& fileName);

// What a writer says when the report output folder is refused: its own
// sentence that the file was not made, then the refusal (the folder, why,
// what to do).
QString OutputRefusedText(const QString& failed, const kv::settings::Refusal& refusal);

} // namespace kv::documents
