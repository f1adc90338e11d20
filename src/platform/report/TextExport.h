#pragma once

#include "platform/report/PageModel.h"

namespace kv::report {

enum class TextEncoding { Cp1257, Utf8 };

// The pages as plain text: each text at the column its position gives,
// pages separated by a form feed, lines ended by CR LF.
QString documentToText(const Document& document);
bool writeTextFile(const Document& document, const QString& path, TextEncoding encoding = TextEncoding::Cp1257,
                   QString* error = nullptr);

} // namespace kv::report
