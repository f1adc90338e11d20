#pragma once

// Showing a file to the user with the desktop's program for its kind (filled
// documents, templates, scans, attached materials): one road for every
// window, so that a file the desktop cannot open is never passed over in
// silence. Tests put their own viewer here.

#include <QString>
#include <QStringList>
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

// Why the desktop did not open a file, as the user is told it.
inline const QString NoProgramForKind = QStringLiteral("Šajā datorā nav programmas, kas atver šāda veida failus.");

// While one stands, a run over many files (a document for each ticked
// student) hears from ViewFile which files were not opened, instead of the
// user one box each: the run tells it once, at its end. After the first
// file the desktop could not open, the rest are not tried: what is missing
// is the desktop's program for their kind, not anything of one file.
class HeldViewFailures {
public:
    HeldViewFailures();
    ~HeldViewFailures();
    HeldViewFailures(const HeldViewFailures&) = delete;
    HeldViewFailures& operator=(const HeldViewFailures&) = delete;
    // The files not opened, in order.
    const QStringList& files() const { return m_files; }

private:
    friend bool ViewFile(const QString&, QWidget*, const QString&);
    HeldViewFailures* m_outer;
    QStringList m_files;
};

// A file's or folder's full path as the user is shown it.
QString FullPath(const QString& path);
// The one way a message tells of a file (or folder) the program made: the
// sentence, then the full path on a line of its own, so the user can find it.
QString FileMadeText(const QString& sentence, const QString& path);

} // namespace kv::core
