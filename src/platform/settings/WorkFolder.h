#pragma once

#include <QString>

#include <sys/types.h>

namespace kv::settings {

// The name of a file or folder that the program makes beside `path` while
// it writes or works on it: hidden, the file's name, a random part, ".kvtmp"
// (".Kolvara.ini.k3x9q.kvtmp"); the same folder, so a rename into place
// stays on one disk.
QString besideName(const QString& path);
// Whether `name` (a name in the folder of `path`) is exactly of that form.
bool isBesideName(const QString& path, const QString& name);

// The folder the program works in on a file while nobody else may see the
// work: besideName() of the file, owner-only, holding the work under the
// file's own name. A settings store keeps its copy of the settings there
// while it is open (QSettings writes that copy as a new file renamed over
// it, with a lock file beside it, so whatever a killed program left of it
// stays inside the folder as well); a local database file is made or copied
// there and takes the file's name only once it is whole (takePlace), so no
// other user, a member of the folder's group included, can open it before.
// The backup keeps its copy of a database in one made beside a name in
// the temporary folder.
// The maker holds a lock on the folder itself (which no rename inside
// replaces) for as long as the object lives: a folder of that form whose lock
// can be taken was left by a program that ended without removing it.
// On a disk whose file system keeps no modes of its own (a FAT stick, whose
// mount gives every file and folder its mode) the folder has the mode the
// mount gives it: as good as 0700 when nobody but the user may write in it
// (giveMode). A folder made that cannot be used is removed at once, and
// errorCode() gives the system's reason.
class WorkFolder {
public:
    // Made beside `file`; see isOpen().
    explicit WorkFolder(const QString& file);
    ~WorkFolder(); // removes the folder with what is in it
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // The name of the work inside the folder.
    const QString& file() const { return m_file; }
    // The system's error number when it could not be made.
    int errorCode() const { return m_errorCode; }
    // Whether a file made in it keeps the mode it is given; not on a disk
    // whose mount gives every file its mode (a FAT stick). Tried once on a
    // file of its own, which is removed again.
    bool keepsModes() const;

    enum class Place { New, Replace };
    // Puts file() on the disk and then, in one rename, in the place of the
    // file the folder was made beside: only where nothing stands under that
    // name (New), or over what does (Replace). 0 when done, else the
    // system's error number (EEXIST: a file is there).
    int takePlace(Place how);

private:
    QString m_target;
    mutable int m_keepsModes = -1; // not tried yet
    QString m_folder;
    QString m_file;
    int m_errorCode = 0;
    int m_fd = -1;
};

// Gives the open file or folder `fd` the mode `mode` (0, or the system's
// error number). A file system that keeps no modes of its own (a FAT stick:
// its mount gives each file and folder theirs) refuses it, or leaves the
// mode as it was: there what it has is as good when it is the user's and no
// other user may write it, since nothing the program does changes it.
int giveMode(int fd, mode_t mode);

// Gives the file `from` the name `to` (in the same folder) only where
// nothing stands under that name: 0, or the system's error number (EEXIST:
// something is there). Exactly one of several at once gets a name; the file
// has one name only, never a second one for a moment, where the system has
// a rename that refuses to replace. Where it has neither that nor second
// names (FAT: link() is refused), what stands there is looked at and the
// file renamed under a lock on the folder that every program of ours placing
// a file there takes: nobody but the user and root may put a name in a folder
// a local database is made in.
int renameNew(const QString& from, const QString& to);

// Removes the work folders of `file` that no living program holds: only
// folders of exactly that form that are the user's own, never through a
// link, and what is in them by name only. Where the file system keeps no
// such lock, none is removed.
void removeLeftWorkFolders(const QString& file);

} // namespace kv::settings
