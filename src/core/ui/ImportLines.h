#pragma once

// The one reading loop of the CSV imports (students, teachers, …):
//   QString error;
//   const QStringList lines = kv::ui::ReadImportLines(path, &error);
//   const bool done = kv::ui::ForEachImportLine(lines, progress, [&](int number, const QString& line) {
//       … take or refuse the line; return false to stop the import …
//       return true;
//   });
// Files are code page 1257 unless a byte-order mark says otherwise; line
// numbers count from 1; a trailing carriage return is dropped.

#include "core/ui/Progress.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace kv::ui {

// The file's lines (without the empty piece after the last line feed); an
// unreadable file gives no lines and the reason in *error.
QStringList ReadImportLines(const QString& path, QString* error);
// The lines of an already decoded text.
QStringList SplitImportLines(const QString& text);

// Steps the progress once per line and hands each line on. Returns false
// when the user cancelled; a handler returning false stops the loop too.
bool ForEachImportLine(const QStringList& lines, Progress& progress,
                       const std::function<bool(int number, const QString& line)>& handle);

} // namespace kv::ui
