/*
 * Turns a report into a file or a printed job. Both entry points hand a lambda to one shared
 * template, which lays the report out and calls the lambda only if the layout succeeded, so no
 * output starts for an empty or cancelled report. Saving then picks the writer from the path's
 * extension.
 */
#include "platform/report/Export.h"

#include "platform/report/Painter.h"
#include "platform/report/RtfExport.h"
#include "platform/report/TextExport.h"
#include "platform/report/WorkbookExport.h"
#include "platform/settings/Settings.h"
#include "platform/settings/WriteRefusal.h"

#include <QFileInfo>

namespace kv::report {

bool writeExportFile(const QString& path, const QByteArray& bytes, QString* error)
{
    // An empty result means the bytes were written; otherwise it carries the reason, copied out
    // only if the caller passed a place for it.
    const auto why = kv::settings::privateFileNotWritten(path, bytes);
    if (!why)
        return true;
    if (error)
        *error = *why;
    return false;
}

bool saveDocument(const Document& document, const QString& path, QString* error)
{
    // Only the part after the last dot counts, in any case: "sums.2.XLSX" goes to the workbook
    // writer.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"txt")
        return writeTextFile(document, path, TextEncoding::Cp1257, error);
    if (suffix == u"rtf")
        return writeRtfFile(document, path, error);
    if (suffix == u"xlsx")
        return exportWorkbook(document, path, error);
    return writePdf(document, path, error);
}

namespace {

// Output takes the laid-out document and returns whether it succeeded; false becomes Failed.
template <class Output> RunStatus run(Printable& report, Output output)
{
    const LayoutResult r = report.layout();
    switch (r.status) {
    case LayoutResult::Status::NoData:
        return RunStatus::NoData;
    case LayoutResult::Status::Cancelled:
        return RunStatus::Cancelled;
    case LayoutResult::Status::Ok:
        break;
    }
    return output(r.document) ? RunStatus::Ok : RunStatus::Failed;
}

} // namespace

RunStatus exportReport(Printable& report, const QString& path, QString* error)
{
    return run(report, [&](const Document& d) { return saveDocument(d, path, error); });
}

RunStatus printReport(Printable& report, QPrinter& printer, QString* error)
{
    return run(report, [&](const Document& d) { return printDocument(d, printer, error); });
}

} // namespace kv::report
