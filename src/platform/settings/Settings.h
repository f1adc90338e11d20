#pragma once

#include <QSettings>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

class QFile;

namespace kv::settings {

// The per-user settings store that stands where the old registry stood.
// Keys keep their old names: subkeys become groups ("Password/LastUser",
// "Bazes", "GridSetup").
//   kolvara()       "Software\ORVELIN\Kolvara"
//   kaltep()        "Software\ORVELIN\KALTEP" (the list generator's own)
//   international() "Control Panel\International"
std::unique_ptr<QSettings> kolvara();
std::unique_ptr<QSettings> kaltep();
std::unique_ptr<QSettings> international();

// Folder that holds the settings files; tests point it at a temporary folder.
void setRoot(const QString& folder);
QString root();

// The folder for the user's own data (the default database lives there).
QString dataFolder();
void setDataFolder(const QString& folder);

// Installation settings for the database server: user and password, kept in a
// file only its owner can read. Embedded use needs none.
struct DatabaseCredentials {
    QString user;
    QString password;
    QString role;
};
DatabaseCredentials databaseCredentials();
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
    // A password is stored but this workstation cannot open it (another key).
    bool passwordUnreadable = false;
};
MailSecurity mailSecurity();
bool saveMailSecurity(const MailSecurity& mail);
// Whether an FTP server on this very workstation may be used without TLS
// (installation file, "Ftp/AllowPlainLocalServer"; false when unset). Every
// other FTP server must agree to TLS before the login is sent.
bool ftpAllowsPlainLocalServer();

// The database credentials file or the installation key file exists and
// others than its owner may read it (a password and a key in the open).
bool credentialsReadableByOthers();
// The installation key that seals stored secrets, beside the credentials
// file; every workstation of one installation needs the same copy.
QString secretKeyFile();

// The user's own temporary folder (inside the system's temporary folder,
// readable only by its owner), for report output and files opened for
// viewing: they hold personal data and the system folder is shared. When that
// name there is a link or another user's folder, a folder inside dataFolder().
QString privateTempFolder();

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
// The refusal as the user is told it: the folder named, why, what to do.
QString refusalMessage(const FolderRefusal& refusal);

class FolderRefused : public std::runtime_error {
public:
    explicit FolderRefused(FolderRefusal refusal);
    const FolderRefusal& refusal() const { return m_refusal; }

private:
    FolderRefusal m_refusal;
};

// The folders the program makes for itself, from the outermost: the
// settings folder, and the data folder with each folder between the user's
// data location and it (~/.config/ORVELIN, ~/.local/share/ORVELIN,
// ~/.local/share/ORVELIN/Kolvara). Where a test points root() or
// dataFolder() elsewhere, just that folder.
QStringList ownFolders();

// Makes `folder`, when it is there, the user's alone (0700, through the
// opened folder, never through a link under its name). Nothing when it is
// not there; the refusal when it is a link, another user's, no folder, or
// stays open to others.
std::optional<FolderRefusal> closeOwnFolder(const QString& folder);

// closeOwnFolder() on each of ownFolders(), from the outermost; the first
// refusal stops it. Every entry of the program runs it before it reads a
// setting, so a folder another user could swap is never used.
std::optional<FolderRefusal> closeOwnFolders();

// Makes `path` a folder only its owner may read, write or enter (0700,
// whatever the file-creation mask): every missing folder on the way is made
// so, and the folder itself is made so when it is the user's own. Modes are
// changed through the opened folder, never by name, so a link under the
// name is never followed. False when it is no such folder afterwards (a
// link, another user's, no folder). The settings
// folder, the data folder with the default database, and the private
// temporary folder are made through it.
bool makePrivateFolder(const QString& path);

// Writes a file readable and writable only by its owner (for files holding
// secrets or personal codes). The bytes go to a new file beside it that is
// created owner-only by the creating call itself, which then replaces the
// file: no other user can open it at any moment, even empty, and a failed
// write leaves the earlier file as it was. `error` gets the system's reason.
bool writePrivateFile(const QString& path, const QByteArray& data, QString* error = nullptr);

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
// A new, empty, owner-only work file; empty text when none can be made.
QString newPrivateWorkFile();
// Moves the finished work file (made owner-only) in place of `path`, or
// copies it beside `path` first when the two folders lie on different disks;
// the work file is gone afterwards, whatever the outcome.
bool placePrivateFile(const QString& workFile, const QString& path, QString* error = nullptr);

} // namespace kv::settings
