// root() and dataFolder() in a source of their own: every caller reaches
// them through the linker, which a test binary has hand them to the folders
// its tests name (tests/support/ProgramSeams.h). The program holds no such
// switch.
#include "platform/settings/Settings.h"

#include <QDir>
#include <QStandardPaths>

namespace kv::settings {

QString root()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(QStringLiteral("ORVELIN"));
}

QString dataFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("ORVELIN/Kolvara"));
}

} // namespace kv::settings
