#include "core/ui/ImportLines.h"

#include "core/DateFormat.h"
#include "platform/codepage/Cp1257.h"

#include <QFile>
#include <QFileInfo>

namespace kv::ui {

void ImportReport::refuse(int line, const QString& lineText, const QString& reason)
{
    refused << ImportNote{line, u'"' + lineText.left(30) + QStringLiteral("\": ") + reason};
}

QString ImportSummary(const ImportReport& r, const ImportWording& w)
{
    if (!r.fileError.isEmpty())
        return r.fileError;
    QStringList out;
    if (!w.imported.isEmpty())
        out << QStringLiteral("%1: %2").arg(w.imported).arg(r.imported);
    if (!w.skipped.isEmpty() && (r.skipped || w.skippedAlways))
        out << QStringLiteral("%1: %2").arg(w.skipped).arg(r.skipped);
    if (!w.incomplete.isEmpty() && r.incomplete)
        out << QStringLiteral("%1: %2").arg(w.incomplete).arg(r.incomplete);
    if (!r.refused.isEmpty())
        out << QStringLiteral("Neimportētas rindas: %1").arg(r.refused.size());
    if (r.emptyLines)
        out << QStringLiteral("Tukšas rindas (izlaistas): %1").arg(r.emptyLines);
    if (r.cancelled)
        out << QStringLiteral("Imports pārtraukts; iepriekšējās rindas ir saglabātas.");
    if (r.stopped)
        out << QStringLiteral("Imports apturēts kļūdas dēļ; iepriekšējās rindas ir saglabātas.");
    return out.join(u'\n');
}

QString ImportDetails(const ImportReport& r)
{
    const auto list = [](const QList<ImportNote>& notes) {
        QStringList out;
        for (const ImportNote& n : notes)
            out << (n.line > 0 ? QStringLiteral("%1. rinda: %2").arg(n.line).arg(n.text) : n.text);
        return out;
    };
    QStringList out;
    if (!r.refused.isEmpty())
        out << QStringLiteral("Neimportētās rindas:") << list(r.refused);
    if (!r.notes.isEmpty()) {
        if (!out.isEmpty())
            out << QString();
        out << QStringLiteral("Piezīmes:") << list(r.notes);
    }
    return out.join(u'\n');
}

QStringList SplitImportLines(const QString& text)
{
    return kv::cp1257::splitLines(text);
}

QString FileTooLargeMessage(const QString& path, qint64 limit)
{
    const qint64 size = QFileInfo(path).size();
    if (size <= limit)
        return {};
    const auto mb = [](qint64 bytes) { return QString::number(double(bytes) / (1024 * 1024), 'f', 1); };
    return QStringLiteral("Fails %1 ir pārāk liels (%2 MB); var nolasīt failu līdz %3 MB.").arg(path, mb(size), mb(limit));
}

ImportReport ReadImportFile(const QString& path, QStringList* lines)
{
    ImportReport report;
    lines->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        report.fileError = QStringLiteral("Failu %1 nevar atvērt: %2").arg(path, file.errorString());
        return report;
    }
    // a whole file is decoded at once: a huge one is refused before it is read
    if (file.size() > MaxImportFileBytes) {
        report.fileError = FileTooLargeMessage(path, MaxImportFileBytes);
        return report;
    }
    *lines = SplitImportLines(kv::cp1257::decodeFile(file.readAll()));
    report.lines = int(lines->size());
    return report;
}

bool ForEachImportLine(const QStringList& lines, Progress& progress,
                       const std::function<bool(int number, const QString& line)>& handle)
{
    progress.start(int(lines.size()));
    for (int i = 0; i < lines.size(); ++i) {
        if (!progress.step(QStringLiteral("%1. rinda no %2").arg(i + 1).arg(lines.size())))
            return false;
        if (!handle(i + 1, lines[i]))
            break;
    }
    return true;
}

bool IsBlankImportLine(const QString& line)
{
    for (const QChar c : line)
        if (c != u';' && !c.isSpace() && c.category() != QChar::Other_Control)
            return false;
    return true;
}

QString UnstorableField(const QStringList& fields)
{
    for (int i = 0; i < fields.size(); ++i) {
        const QString& f = fields[i];
        for (const QChar c : f) {
            if (c.category() == QChar::Other_Control && c != u'\t')
                return QStringLiteral("%1. laukā ir vadības zīme (kods %2); rinda nav nolasāma")
                    .arg(i + 1)
                    .arg(c.unicode());
            if (!kv::cp1257::canEncode(QString(c)))
                return QStringLiteral("%1. laukā ir zīme \"%2\", ko datu bāzē nevar saglabāt (tās nav kodu tabulā 1257)")
                    .arg(i + 1)
                    .arg(c);
        }
    }
    return {};
}

std::optional<QDate> ReadImportDate(const QString& text)
{
    const QDate d = kv::core::ReadDate(text);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

} // namespace kv::ui
