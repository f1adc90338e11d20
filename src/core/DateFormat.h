#pragma once

#include <QString>

namespace kv::core {

// The one date format the program shows, types and reads.
inline const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

// Checks the workstation's short date format ("sShortDate" under
// "Control Panel\International", seeded as "dd.MM.yyyy" when absent).
// Returns the message to show when it is not exactly "dd.MM.yyyy", else empty.
QString CheckShortDateFormat();

} // namespace kv::core
