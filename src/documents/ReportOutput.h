#pragma once

#include <QString>

namespace kv::documents {

// The session's report output folder (the user's own, or the private
// temporary folder); empty when that is refused (logged).
QString ReportOutDir();

// A file name without a folder is placed in the report output folder; a
// name with a folder is used as it stands. Empty when there is no folder.
QString ReportOutputPath(const QString& fileName);

} // namespace kv::documents
