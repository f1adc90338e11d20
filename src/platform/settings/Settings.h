#pragma once

#include "platform/settings/FileIdentity.h"

#include <QSettings>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>

#include <sys/types.h>

class QFile;

namespace kv::settings {

// The folder that holds the settings files (~/.config/ORVELIN).
QString root();

// The folder for the user's own data, the default database among it
// (~/.local/share/ORVELIN/Kolvara).
QString dataFolder();

// A folder of the program's own that it will not use: nothing is read from
// it and nothing written into it.
struct FolderRefusal {
    enum class Reason {
        Link,      // a link stands under the name
        NotOwn,    // another user's
        NotFolder, // a file or something else
        NotClosed, // the user's, but others' access could not be taken away
    };
    QString folder;
    Reason reason = Reason::NotClosed;
    QString systemReason; // the system's words, where it gave any
    QString owner;        // whose it is, when another user's
};

// A file of the program's own (a database or a settings file in its
// folders, the installation key) that it will not use, for the same reason:
// another user may have put it there from a folder an older version left
// open, or still holds it open. Nothing is read from it, nothing written into it.
struct FileRefusal {
    enum class Reason {
        Link,         // a link stands under the name
        NotOwn,       // another user's
        NotFile,      // a folder or something else than a plain file
        MoreNames,    // it has another name too (a hard link), maybe where another user reaches it
        OpenToOthers, // others may write into it
        NotOpened,    // the system would not open, read or copy it (a full disk, a quota, a disk error)
        Replaced,     // another plain file was put in place of the one checked
    };
    QString file;
    Reason reason = Reason::NotOpened;
    QString systemReason; // the system's words, where it gave any
    QString owner;        // whose it is, when another user's
    int systemError = 0;  // the system's error number behind systemReason, where it gave one
    // Another program's lock on a settings file not had (EWOULDBLOCK) when
    // the desktop's session manager asked for the windows' settings, not at
    // the program's end: the program may go on after it.
    bool programGoesOn = false;
};

using Refusal = std::variant<FolderRefusal, FileRefusal>;

// The refusal as the user is told it: the folder or file named, why, what to
// do. Only what another user could have put there or still reaches is to be
// renamed or removed; a file the system would not open, read or copy is told
// with the system's words and what helps with that.
QString refusalMessage(const FolderRefusal& refusal);
QString refusalMessage(const FileRefusal& refusal);
QString refusalMessage(const Refusal& refusal);

// A refusal met where the caller goes on with what stands in its place (the
// windows: their settings read as the callers' fallbacks, or what they set
// not written) is written to the log, stderr, once in a run, and told to the
// user through the teller the program sets, once for each file or folder in
// a run: the user learns that what the windows show is not what was kept,
// and that nothing changed in them is kept. A command that stops at every
// refusal and prints it itself turns both off, so it is said once.
void logRefusal(const Refusal& refusal);
void setRefusalsLogged(bool logged);
void setRefusalTeller(std::function<void(const QString& text)> teller);

// While it lives, a refusal is logged but not told through the teller: the
// caller tells it to the user itself, as the answer to what the user asked
// (so it is not said twice).
class CallerTellsRefusals {
public:
    CallerTellsRefusals();
    ~CallerTellsRefusals();
    CallerTellsRefusals(const CallerTellsRefusals&) = delete;
    CallerTellsRefusals& operator=(const CallerTellsRefusals&) = delete;
};

// Another program of the user's may hold a settings file's writers' lock
// (one stopped while it writes them). A write of the day waits for it for as
// long as it is held, and tells the user so (setLockWaitShown). At the
// program's end nobody waits for the program: while a BoundedLockWaits lives
// (the desktop's session manager asking the windows' settings, the user
// ending work, the display gone) and once the end has begun for good
// (setEndBegun: an end signal, the windows' loop left, the session's end),
// the waits for that lock, the one under way included, last 5 seconds at
// most in all; then each file waited for is left as it stands, and that is
// logged: as left at the end, or, when the session manager asked for the
// settings and the end has not begun, as left for now (the program may go
// on, and its windows write them again). The ends have those seconds again
// once a write of the day has had the lock.
class BoundedLockWaits {
public:
    enum class For {
        End,         // the program ends
        SessionSave, // the session manager asks for the settings: a checkpoint, or the save before its end
    };
    explicit BoundedLockWaits(For what = For::End);
    ~BoundedLockWaits();
    BoundedLockWaits(const BoundedLockWaits&) = delete;
    BoundedLockWaits& operator=(const BoundedLockWaits&) = delete;

private:
    For m_for;
};

// A write of the day that waits for another program's lock when the process
// ends from within that wait (the toolkit's exit() from the event loop the
// wait's box runs, as when the display goes away) is never finished where it
// began: it is written here within the end's bound, or its file is left as
// it stands and that is logged, as at every end. Called at that exit, before
// the windows' settings are written.
void FinishWritesUnderWay();

// Whether the program's end has begun for good, asked by every wait for
// another program's lock (one under way too). Set by the program's entry;
// without it the end begins only with a BoundedLockWaits.
void setEndBegun(bool (*begun)());

// How a write of the day that has waited a moment for another program's lock
// tells the user so: called on the windows' thread with the settings file,
// it shows what is waited for and keeps the windows painted until `over`
// answers true (the lock is taken, or the end has begun), then takes its
// word away. Not for a wait within another one's, nor off the windows'
// thread: those wait without a word.
void setLockWaitShown(std::function<void(const QString& file, const std::function<bool()>& over)> shown);

// The system's words for the error number `errorNumber` (strerror).
QString systemWords(int errorNumber);
// The login name of the user `uid`, its number when it has none.
QString userNameOf(uid_t uid);
// The name of the group `gid`, its number when it has none.
QString groupNameOf(gid_t gid);

class FolderRefused : public std::runtime_error {
public:
    explicit FolderRefused(FolderRefusal refusal);
    const FolderRefusal& refusal() const { return m_refusal; }

private:
    FolderRefusal m_refusal;
};

class FileRefused : public std::runtime_error {
public:
    explicit FileRefused(FileRefusal refusal);
    const FileRefusal& refusal() const { return m_refusal; }

private:
    FileRefusal m_refusal;
};

// Throws the refusal as FolderRefused or FileRefused.
[[noreturn]] void throwRefusal(const Refusal& refusal);

// A value or the refusal that stands in its place. Reaching the value of a
// refusal (*, ->) throws the refusal (FolderRefused, FileRefused), which every
// entry of the program tells, so a caller that did not check never goes on
// with nothing.
template <typename T>
class Checked {
public:
    Checked(T value)
        : m_value(std::move(value))
    {
    }
    Checked(FolderRefusal refusal)
        : m_refusal(std::move(refusal))
    {
    }
    Checked(FileRefusal refusal)
        : m_refusal(std::move(refusal))
    {
    }
    Checked(Refusal refusal)
        : m_refusal(std::move(refusal))
    {
    }
    explicit operator bool() const { return m_value.has_value(); }
    const T& operator*() const { return value(); }
    const T* operator->() const { return &value(); }
    // Only when there is no value (std::bad_optional_access otherwise).
    const Refusal& refusal() const { return m_refusal.value(); }

private:
    const T& value() const
    {
        if (!m_value)
            throwRefusal(*m_refusal);
        return *m_value;
    }

    std::optional<T> m_value;
    std::optional<Refusal> m_refusal;
};

// The settings of one file in the settings folder, or the refusal of the
// folder or the file. The file is checked (the user's own plain file, one
// name, nobody else may write it) and read through that check; the stores of
// one file open at a time in the program read what each other set at once;
// what is set goes back when the store ends or on sync(): checked again, the changes
// made on what the file holds by then (another program of the user's may
// have written it meanwhile), and a new file put in its place, never
// written through whatever stands under its name.
//
// A refused store is still safe to use unchecked: its settings read nothing
// (every value() gives the caller's fallback), nothing set in it reaches any
// file, and sync() is false; operator bool and refusal() tell the refusal to
// the callers that tell it to the user or must not go on without the file.
class Store {
public:
    explicit Store(Refusal refusal);
    // `settings` works on a copy of `file` (the store's own business).
    Store(QString file, std::unique_ptr<QSettings> settings);
    Store(Store&&) noexcept;
    Store& operator=(Store&&) = delete;
    ~Store();

    explicit operator bool() const { return !m_refusal; }
    // The file's settings, or for a refused store the settings that read nothing.
    QSettings* operator->() const { return m_settings.get(); }
    QSettings& operator*() const { return *m_settings; }
    // Only when refused (std::bad_optional_access otherwise).
    const Refusal& refusal() const { return m_refusal.value(); }

    // Writes what was set so far; false (logged, told) when the file is
    // refused by then or could not be written, why in failure(). The file is
    // written whole or not at all. What it could not write is given up: the
    // file stays as it stood, and neither a later sync() nor the store's end
    // writes it after the refusal was told; what is set afterwards is
    // written as usual.
    bool sync();
    // Why the store's file was not used: the refusal of a refused store, or
    // why the last sync() could not write it.
    std::optional<Refusal> failure() const;

private:
    QString m_file;
    std::unique_ptr<QSettings> m_settings;
    QVariantMap m_before;
    std::optional<Refusal> m_refusal;
    std::optional<FileRefusal> m_writeFailure;
};

// A value as the settings file gives it back once written: the toolkit keeps
// numbers and truths as text, a list of one as that one, an empty list as
// nothing, and the types it has no text for as their stream. Two values are
// the same setting when these are equal.
QVariant asWritten(const QVariant& value);

// The per-user settings store that stands where the old registry stood.
// Keys keep their old names: subkeys become groups ("Password/LastUser",
// "Bazes", "GridSetup").
//   kolvara()       "Software\ORVELIN\Kolvara"
//   kaltep()        "Software\ORVELIN\KALTEP" (the list generator's own)
//   international() "Control Panel\International"
Store kolvara();
Store kaltep();
Store international();

// Installation settings for the database server: user and password, kept in a
// file only its owner can read. Embedded use needs none.
struct DatabaseCredentials {
    QString user;
    QString password;
    QString role;
};
Checked<DatabaseCredentials> databaseCredentials();
// Writes the credentials file with owner-only permissions.
bool saveDatabaseCredentials(const DatabaseCredentials& credentials);
QString credentialsFile();

// How outgoing mail reaches the server, from the same owner-only installation
// file (group "Mail"): the login password for the outgoing server (the user
// name is the institution's e-mail user name), sealed with the installation
// key, and whether a relay on this very host may be used without TLS. A
// password an older version stored in clear is sealed when first read; save
// refuses (false) when no key can be read or made rather than store it in clear.
struct MailSecurity {
    QString password;
    bool allowPlainLocalRelay = false;
    // A password is stored but this workstation cannot open it (another key,
    // or the file refused).
    bool passwordUnreadable = false;
};
MailSecurity mailSecurity();
bool saveMailSecurity(const MailSecurity& mail);
// Whether an FTP server on this very workstation may be used without TLS
// (installation file, "Ftp/AllowPlainLocalServer"; false when unset or the
// file refused). Every other FTP server must agree to TLS before the login
// is sent.
bool ftpAllowsPlainLocalServer();

// The database credentials file or the installation key file is a plain
// file that others than its owner may read (a password and a key in the
// open); a link under the name is not followed.
bool credentialsReadableByOthers();
// The installation key that seals stored secrets, beside the credentials
// file; every workstation of one installation needs the same copy.
QString secretKeyFile();

// The user's own temporary folder (inside the system's temporary folder,
// readable only by its owner), for report output and files opened for
// viewing: they hold personal data and the system folder is shared. When that
// name there is a link or another user's folder, a folder inside the data
// folder, used only as ownDataFolder() allows; when neither, the refusal of
// the second.
Checked<QString> privateTempFolder();

// The folders the program makes for itself, from the outermost: the
// settings folder, and the data folder with each folder between the user's
// data location and it (~/.config/ORVELIN, ~/.local/share/ORVELIN,
// ~/.local/share/ORVELIN/Kolvara); a data folder elsewhere (as a test
// points it) alone.
QStringList ownFolders();

// Makes `folder`, when it is there, the user's alone (0700, through the
// opened folder, never through a link under its name). Nothing when it is
// not there; the refusal when it is a link, another user's, no folder, or
// stays open to others.
std::optional<FolderRefusal> closeOwnFolder(const QString& folder);

// closeOwnFolder() on each of ownFolders(), from the outermost; a refusal
// does not keep the others open. Every entry of the program runs it before
// it reads a setting, so a folder another user could swap is never used;
// the first refusal is told.
std::optional<FolderRefusal> closeOwnFolders();

// The data folder made (with the folders between the user's data location
// and it) and checked as every start checks them: its path, or the refusal
// of the first that is not the user's own. Whatever the program puts there
// (the default database, side files, the temporary folder's stand-in) goes
// through it.
Checked<QString> ownDataFolder();

// Checks a file of the program's own folders before anything is read from
// it or written into it: opened without following a link, it must be the
// user's own plain file with one name that no other user may write (one
// that only others may read is made 0600 through the opened file). Nothing
// when it is so or is not there; otherwise the refusal.
std::optional<FileRefusal> checkOwnFile(const QString& path);

// checkOwnFile()'s judgement of a file whose owner and writers are judged
// elsewhere (the list generator's KALTEP.FDB, which the database path walk
// takes only as the user's own that nobody else may write): never a link
// (to a file of the user's own elsewhere), a file with another name too, or
// something else than a plain file. Nothing when it is so or is not there;
// otherwise the refusal.
// `checked`, given, is set to the file that passed (left empty when nothing
// is there): whatever opens it afterwards makes sure it holds that file.
std::optional<FileRefusal> checkSharedFile(const QString& path, std::optional<FileIdentity>* checked = nullptr);

// Why `path` no longer leads to the file checked there before, as found
// under the name now: a link, something else than a plain file, a file with
// another name too (checkSharedFile()'s words), or another plain file.
FileRefusal replacedFileRefusal(const QString& path);

// What a file of the program's own holds, read through checkOwnFile()'s
// check (the handle checked is the one read): empty and `missing` set when
// it is not there, the refusal when it may not be used.
Checked<QByteArray> readOwnFile(const QString& path, bool* missing = nullptr);

// Makes `path` a folder of the user's own as makePrivateFolder() does, and
// tells why not when it is not one afterwards.
std::optional<FolderRefusal> makeOwnFolder(const QString& path);

// Every settings file and the installation key, as each entry of the
// program checks them after its folders: the first refusal.
std::optional<FileRefusal> checkSettingsFiles();

// checkOwnFile() for a database file that lies in one of ownFolders() (the
// default database, "KALTEP.FDB" beside it, one made there by
// --create-database); a database anywhere else (a server's, a shared
// folder's) is not the program's own to judge and gives nothing.
std::optional<FileRefusal> checkOwnDatabase(const QString& path);

// Makes `path` a folder only its owner may read, write or enter (0700,
// whatever the file-creation mask): every missing folder on the way is made
// so, and the folder itself is made so when it is the user's own. Modes are
// changed through the opened folder, never by name, so a link under the
// name is never followed. False when it is no such folder afterwards (a
// link, another user's, no folder). The settings
// folder, the data folder with the default database, and the private
// temporary folder are made through it.
bool makePrivateFolder(const QString& path);

// Writes the `size` bytes at `data` (or `bytes`) into the open `fd`, a
// write cut short followed by another: 0, or the system's error number (in
// errno too). A buffered writer loses that number on a short write, and
// with it the system's words for a full disk or a size limit.
int writeFully(int fd, const char* data, qsizetype size);
int writeFully(int fd, const QByteArray& bytes);

// Writes a file readable and writable only by its owner (for files holding
// secrets or personal codes). The bytes go to a new file beside it that is
// created owner-only by the creating call itself, which then replaces the
// file: no other user can open it at any moment, even empty, and a failed
// write leaves the earlier file as it was. `error` gets the system's reason,
// `errorNumber` its error number (kv::settings::notWrittenText).
bool writePrivateFile(const QString& path, const QByteArray& data, QString* error = nullptr,
                      int* errorNumber = nullptr);

// Puts `data` under `path`, owner-only and complete from the moment the name
// exists, only when no file stands there: of several processes doing it at
// once exactly one succeeds (true); the others leave the winner's file as it
// is (false). For a file that must be made once and then only read (the
// installation key).
bool createPrivateFileOnce(const QString& path, const QByteArray& data);
// Removes what makers of `path` by createPrivateFileOnce() that were cut off
// (killed) left beside it, once `path` exists; nothing while it does not.
// Then none of them can take the name any more, so even a maker still
// writing loses nothing by it: it finds the name taken and reads the file.
void removeUnfinishedBeside(const QString& path);

// Creates `file` (its name set, no such file yet) readable and writable only
// by its owner and opens it for writing; the mode is given by the creating
// call, never set afterwards. False when it exists or cannot be created.
bool openPrivateFile(QFile& file);

// The road for a file that a library writes by its name and opens again by
// that name before it is done (workbooks, zip archives, Word documents): the
// library writes a work file in the private temporary folder, where nobody
// else can swap it or read it, and placePrivateFile() then puts the finished
// file in its place in the (maybe shared) target folder as writePrivateFile()
// does.
// A new, empty, owner-only work file, in `folder` when one is given (a
// folder of the user's own, such as a run's WorkFolder, which takes the work
// file with it) and else in the private temporary folder; empty text when
// none can be made, and then `errorNumber` gets the system's error number of
// making it (0 when the private folder itself was refused).
QString newPrivateWorkFile(const QString& folder = {}, int* errorNumber = nullptr);
// Moves the finished work file (made owner-only) in place of `path`, or
// copies it beside `path` first when the two folders lie on different disks;
// the work file is gone afterwards, whatever the outcome. `error` gets the
// system's words, `errorNumber` its error number (kv::settings::notWrittenText).
bool placePrivateFile(const QString& workFile, const QString& path, QString* error = nullptr,
                      int* errorNumber = nullptr);
// Whether placePrivateFile() could put a file under `path` now: a new
// owner-only file is made beside it, as placing makes one, and removed
// again. So the folder is judged as the system judges the write (a folder
// that is not there or is none, no right to write or enter it, root's
// override, access lists, a read-only disk), before long work whose end is
// that file. False with the system's words in `error`, its error number in
// `errorNumber` (kv::settings::notWrittenText).
bool canPlacePrivateFile(const QString& path, QString* error = nullptr, int* errorNumber = nullptr);

} // namespace kv::settings
