#pragma once

#include <QString>

namespace kv::settings {

// The name of a file or folder that the program makes beside `path` while
// it writes or works on it: hidden, the file's name, a random part, ".kvtmp"
// (".Kolvara.ini.k3x9q.kvtmp"); the same folder, so a rename into place
// stays on one disk.
QString besideName(const QString& path);
// Whether `name` (a name in the folder of `path`) is exactly of that form.
bool isBesideName(const QString& path, const QString& name);

// The folder a settings store works in while it is open: besideName() of
// the settings file, owner-only, holding the store's copy of the file under
// the file's own name. QSettings writes that copy as a new file renamed over
// it, with a lock file beside it, so whatever a killed program left of it
// stays inside the folder as well. (The backup keeps its copy of the
// database in one the same way, besideName() of a name in the temporary
// folder.) The maker holds a lock on the folder itself (which no rename
// inside replaces) for as long as the object lives: a folder of that form
// whose lock can be taken was left by a program that ended without removing
// it.
class WorkFolder {
public:
    // Made beside `settingsFile`; see isOpen().
    explicit WorkFolder(const QString& settingsFile);
    ~WorkFolder(); // removes the folder with what is in it
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // The name of the copy inside the folder.
    const QString& file() const { return m_file; }
    // The system's error number when it could not be made.
    int errorCode() const { return m_errorCode; }

private:
    QString m_folder;
    QString m_file;
    int m_errorCode = 0;
    int m_fd = -1;
};

// Removes the work folders of `settingsFile` (or of the name a work folder
// was made beside) that no living program holds:
// only folders of exactly that form that are the user's own, never through a
// link, and what is in them by name only. Where the file system keeps no
// such lock, none is removed.
void removeLeftWorkFolders(const QString& settingsFile);

} // namespace kv::settings
