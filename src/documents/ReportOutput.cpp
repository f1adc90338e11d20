#include "documents/ReportOutput.h"

#include "core/Session.h"

#include <QDir>

namespace kv::documents {

kv::settings::Checked<QString> ReportOutDir()
{
    const QString folder = kv::core::MainFormDati().ReportOutDir;
    if (!folder.isEmpty())
        return folder;
    // every start refuses such a folder; one that became so meanwhile is
    // logged here and told by the writer
    kv::settings::Checked<QString> own = kv::settings::privateTempFolder();
    if (!own)
        qWarning("Kolvara: %s", qUtf8Printable(kv::settings::refusalMessage(own.refusal())));
    return own;
}

kv::settings::Checked<QString> ReportOutputPath(const QString& fileName)
{
    if (fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')))
        return fileName;
    const kv::settings::Checked<QString> folder = ReportOutDir();
    if (!folder)
        return folder.refusal();
    return QDir(*folder).filePath(fileName);
}

QString OutputRefusedText(const QString& failed, const kv::settings::Refusal& refusal)
{
    return failed + u'\n' + kv::settings::refusalMessage(refusal);
}

} // namespace kv::documents
