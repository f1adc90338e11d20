#include "documents/ReportOutput.h"

#include "core/Session.h"
#include "platform/settings/Settings.h"

#include <QDir>

namespace kv::documents {

QString ReportOutDir()
{
    const QString folder = kv::core::MainFormDati().ReportOutDir;
    return folder.isEmpty() ? kv::settings::privateTempFolder() : folder;
}

QString ReportOutputPath(const QString& fileName)
{
    if (fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')))
        return fileName;
    return QDir(ReportOutDir()).filePath(fileName);
}

} // namespace kv::documents
