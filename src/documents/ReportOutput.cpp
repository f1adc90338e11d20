#include "documents/ReportOutput.h"

#include "core/Session.h"
#include "platform/settings/Settings.h"

#include <QDir>

namespace kv::documents {

QString ReportOutDir()
{
    const QString folder = kv::core::MainFormDati().ReportOutDir;
    if (!folder.isEmpty())
        return folder;
    const kv::settings::Checked<QString> own = kv::settings::privateTempFolder();
    if (own)
        return *own;
    // every start refuses such a folder; one that became so meanwhile is logged
    qWarning("Kolvara: %s", qUtf8Printable(kv::settings::refusalMessage(own.refusal())));
    return {};
}

QString ReportOutputPath(const QString& fileName)
{
    if (fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')))
        return fileName;
    const QString folder = ReportOutDir();
    // no folder of the user's own: no name, so nothing is written where another user holds it
    return folder.isEmpty() ? QString() : QDir(folder).filePath(fileName);
}

} // namespace kv::documents
