#pragma once

#include "platform/report/PageModel.h"

class QPainter;
class QPagedPaintDevice;
class QPrinter;

namespace kv::report {

// Draws a page. The painter must map layout units (kLayoutDpi per inch) from
// the paper's top left corner: scale it by deviceDpi / kLayoutDpi.
void paintPage(QPainter& painter, const Page& page);

// Draws every page on a PDF writer or a printer, one paper sheet per page,
// each in its own orientation.
bool renderDocument(const Document& document, QPagedPaintDevice& device, QString* error = nullptr);

// A PDF file with the fonts embedded.
bool writePdf(const Document& document, const QString& path, QString* error = nullptr);
bool printDocument(const Document& document, QPrinter& printer, QString* error = nullptr);

} // namespace kv::report
