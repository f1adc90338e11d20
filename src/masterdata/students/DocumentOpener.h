#pragma once

// Opens a file as a document with the desktop's program for its kind (the
// archive scan "Dokumenta MAX"); a file is never run as a program.

#include <QString>

class QWidget;

namespace kv::masterdata {

// Opens a document file (kv::core::ViewFile); refuses missing files and files
// marked executable, and tells the user why. Returns whether it was opened.
bool OpenDocumentFile(const QString& path, QWidget* parent = nullptr);

} // namespace kv::masterdata
