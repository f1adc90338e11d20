#pragma once

#include "platform/report/Printable.h"

class QPrinter;

namespace kv::report {

// Writes an export's bytes. Any export of a printout may hold personal codes:
// the file is readable by its owner alone from its first byte, and an old
// file of that name is replaced only by the complete new one.
bool writeExportFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Saves laid-out pages by the file's extension: .pdf, .txt, .rtf, .xlsx
// (anything else is written as PDF).
bool saveDocument(const Document& document, const QString& path, QString* error = nullptr);

// Lays the report out afresh and saves it (the invoice e-mail's PDF, say).
// Ok only when the file was written; NoData and Cancelled write nothing.
enum class RunStatus { Ok, NoData, Cancelled, Failed };
RunStatus exportReport(Printable& report, const QString& path, QString* error = nullptr);
// Lays the report out afresh and prints it on a set-up printer.
RunStatus printReport(Printable& report, QPrinter& printer, QString* error = nullptr);

} // namespace kv::report
