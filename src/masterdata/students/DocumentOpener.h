#pragma once

// Opens a file as a document with the desktop's handler for its type (the
// archive scan "Dokumenta MAX"); a file is never run as a program. Tests put
// their own opener here.

#include <QString>

class QWidget;

namespace kv::masterdata {

class DocumentOpener {
public:
    virtual ~DocumentOpener() = default;
    // False when the desktop could not open it.
    virtual bool open(const QString& path) = 0;
};

// The opener in use (the desktop's own unless a test installed one).
DocumentOpener& documentOpener();
// Installs another opener (not owned); nullptr restores the desktop's.
void setDocumentOpener(DocumentOpener* opener);

// Opens a document file through the opener; refuses missing files and files
// marked executable, and tells the user why. Returns whether it was opened.
bool OpenDocumentFile(const QString& path, QWidget* parent = nullptr);

} // namespace kv::masterdata
