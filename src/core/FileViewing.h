#pragma once

// Showing a file to the user with the desktop's program for its kind (filled
// documents, templates, scans, attached materials): one road for every
// window, so that a file the desktop cannot open is never passed over in
// silence. Tests put their own viewer here.

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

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
// student) hears what would be told of each file in a box of its own: which
// files ViewFile could not open, why a file was not made, what its maker
// warned of. The run tells it once, at its end. After the first file the
// desktop could not open, the rest are not tried: what is missing is the
// desktop's program for their kind, not anything of one file.
class HeldRunMessages {
public:
    HeldRunMessages();
    ~HeldRunMessages();
    HeldRunMessages(const HeldRunMessages&) = delete;
    HeldRunMessages& operator=(const HeldRunMessages&) = delete;
    // The files not opened, in order.
    const QStringList& files() const { return m_files; }

    // What the maker said of the last file since the last take.
    struct FileMessages {
        QString failure;         // why the file was not made; empty when it was
        bool failsEvery = false; // the same befalls every file of the run (their folder or disk takes none)
        QString detail;          // the maker's library's own words on the failure, for the details
        QStringList warnings;
    };
    FileMessages take() { return std::exchange(m_last, {}); }

private:
    friend bool ViewFile(const QString&, QWidget*, const QString&);
    friend bool HoldFileMessages(const QString&, bool, const QStringList&, const QString&);
    HeldRunMessages* m_outer;
    QStringList m_files;
    FileMessages m_last;
};

// For a maker of files (the Word engine): while a HeldRunMessages stands,
// hands it why a file was not made (`failure`, empty when it was, with its
// `detail`) and the warnings, and returns true; otherwise false, and the
// maker tells the user.
bool HoldFileMessages(const QString& failure, bool failsEvery, const QStringList& warnings,
                      const QString& detail = {});

// A file's or folder's full path as the user is shown it.
QString FullPath(const QString& path);
// The one way a message tells of a file (or folder) the program made: the
// sentence, then the full path on a line of its own, so the user can find it.
QString FileMadeText(const QString& sentence, const QString& path);

} // namespace kv::core
