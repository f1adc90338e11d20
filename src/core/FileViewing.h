#pragma once

// Showing a file to the user with the desktop's program for its kind (filled
// documents, templates, scans, attached materials): one road for every
// window, so that a file the desktop cannot open is never passed over in
// silence. Tests put their own viewer here.

#include <QString>
#include <functional>

class QWidget;

namespace kv::core {

// Opens the file (an absolute path); false when it could not.
using FileViewer = std::function<bool(const QString& path)>;
// Installs another viewer; an empty one restores the desktop's.
void SetFileViewer(FileViewer viewer);

// Opens the file with the viewer. When it cannot (no program on this
// computer opens files of its kind), the user is told `failure`, by default
// that the file could not be opened and why, naming it; returns whether it
// was opened.
bool ViewFile(const QString& path, QWidget* parent = nullptr, const QString& failure = {});

// A file's or folder's full path as the user is shown it.
QString FullPath(const QString& path);
// The one way a message tells of a file (or folder) the program made: the
// sentence, then the full path on a line of its own, so the user can find it.
QString FileMadeText(const QString& sentence, const QString& path);

} // namespace kv::core
