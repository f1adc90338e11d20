#include "core/ui/ImportLines.h"

#include "platform/codepage/Cp1257.h"

#include <QFile>

namespace kv::ui {

QStringList SplitImportLines(const QString& text)
{
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the line feed after the last line
    return lines;
}

QStringList ReadImportLines(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return {};
    }
    return SplitImportLines(kv::cp1257::decodeFile(file.readAll()));
}

bool ForEachImportLine(const QStringList& lines, Progress& progress,
                       const std::function<bool(int number, const QString& line)>& handle)
{
    progress.start(int(lines.size()));
    for (int i = 0; i < lines.size(); ++i) {
        if (!progress.step(QStringLiteral("%1. rinda no %2").arg(i + 1).arg(lines.size())))
            return false;
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!handle(i + 1, line))
            break;
    }
    return true;
}

} // namespace kv::ui
