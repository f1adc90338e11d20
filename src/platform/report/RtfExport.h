#pragma once

#include "platform/report/PageModel.h"

#include <QByteArray>

namespace kv::report {

// The pages as RTF: one section per page, each text in a frame at its place,
// rules and boxes as drawing objects, pictures as PNG.
QByteArray documentToRtf(const Document& document);
bool writeRtfFile(const Document& document, const QString& path, QString* error = nullptr);

} // namespace kv::report
