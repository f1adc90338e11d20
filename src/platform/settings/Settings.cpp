#include "platform/settings/Settings.h"

#include "platform/settings/ProtectedText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::settings {

namespace {

QString& rootOverride()
{
    static QString r;
    return r;
}

QString& dataOverride()
{
    static QString r;
    return r;
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QString userName(uid_t uid)
{
    if (const passwd* pw = ::getpwuid(uid))
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(uid);
}

// What stands under `path` that could not be opened as what was asked: told
// apart only for the message, as the open already refused it.
FolderRefusal refusalAt(const QString& path, int failed)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0) {
        if (S_ISLNK(st.st_mode))
            return {path, FolderRefusal::Reason::Link, {}, {}};
        if (st.st_uid != ::getuid())
            return {path, FolderRefusal::Reason::NotOwn, {}, userName(st.st_uid)};
        if (!S_ISDIR(st.st_mode) && failed == ENOTDIR)
            return {path, FolderRefusal::Reason::NotFolder, {}, {}};
    }
    return {path, FolderRefusal::Reason::NotClosed, systemError(failed), {}};
}

// Gives what `flags` open at `path` exactly `mode`, through the open handle:
// never through a link planted under the name (O_NOFOLLOW is always added),
// and only when it is this user's own. Nothing when it has that mode then;
// otherwise why not, and in `failed` the system's error of the open (0 when
// it opened).
std::optional<FolderRefusal> closeByHandle(const QString& path, int flags, mode_t mode, int* failed = nullptr)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (failed)
        *failed = fd < 0 ? errno : 0;
    if (fd < 0)
        return refusalAt(path, errno);
    std::optional<FolderRefusal> refused;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        refused = FolderRefusal{path, FolderRefusal::Reason::NotClosed, systemError(errno), {}};
    else if (st.st_uid != ::getuid())
        refused = FolderRefusal{path, FolderRefusal::Reason::NotOwn, {}, userName(st.st_uid)};
    else if ((st.st_mode & 07777) != mode && ::fchmod(fd, mode) != 0)
        refused = FolderRefusal{path, FolderRefusal::Reason::NotClosed, systemError(errno), {}};
    ::close(fd);
    return refused;
}

constexpr int kFolder = O_RDONLY | O_DIRECTORY;

bool closeFolder(const QString& path)
{
    return !closeByHandle(path, kFolder, 0700);
}

// Makes a settings file owner-only before anything is written to it: a
// missing one is created so, an existing one of the user's is made so. The
// settings writer replaces the file by a new one with the old one's mode.
bool keepPrivate(const QString& path)
{
    return !closeByHandle(path, O_WRONLY | O_CREAT, 0600);
}

std::unique_ptr<QSettings> open(const QString& name)
{
    const QString file = name + QStringLiteral(".ini");
    if (!makePrivateFolder(root())) {
        // A settings folder that is not the user's own (every start refuses
        // it before this): a store that holds nothing, as no file can stand
        // under a path inside /dev/null, so nothing is read from the folder
        // and a write fails (status() says so) instead of going into it.
        qWarning("Kolvara: iestatījumu mape netiek izmantota: %s", qUtf8Printable(root()));
        return std::make_unique<QSettings>(QStringLiteral("/dev/null/") + file, QSettings::IniFormat);
    }
    const QString path = QDir(root()).filePath(file);
    keepPrivate(path);
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

} // namespace

void setRoot(const QString& folder)
{
    rootOverride() = folder;
}

QString root()
{
    if (!rootOverride().isEmpty())
        return rootOverride();
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(QStringLiteral("ORVELIN"));
}

QString dataFolder()
{
    if (!dataOverride().isEmpty())
        return dataOverride();
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("ORVELIN/Kolvara"));
}

void setDataFolder(const QString& folder)
{
    dataOverride() = folder;
}

std::unique_ptr<QSettings> kolvara()
{
    return open(QStringLiteral("Kolvara"));
}

std::unique_ptr<QSettings> kaltep()
{
    return open(QStringLiteral("KALTEP"));
}

std::unique_ptr<QSettings> international()
{
    auto s = open(QStringLiteral("ControlPanel"));
    s->beginGroup(QStringLiteral("International"));
    return s;
}

QString credentialsFile()
{
    return QDir(root()).filePath(QStringLiteral("KolvaraDatabase.ini"));
}

QString secretKeyFile()
{
    return QDir(root()).filePath(QStringLiteral("KolvaraSecret.key"));
}

bool credentialsReadableByOthers()
{
    const QFileDevice::Permissions open = QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
        | QFileDevice::WriteOther;
    for (const QString& file : {credentialsFile(), secretKeyFile()})
        if (QFile::exists(file) && (QFile::permissions(file) & open))
            return true;
    return false;
}

namespace {

// Writes values into the installation file, which only its owner may read or
// write: it is made owner-only before the first value goes in and again after
// the write (QSettings replaces the file).
bool writeCredentials(const QList<QPair<QString, QVariant>>& values)
{
    const QString path = credentialsFile();
    if (!makePrivateFolder(root()) || !keepPrivate(path))
        return false;
    {
        QSettings s(path, QSettings::IniFormat);
        for (const auto& [key, value] : values)
            s.setValue(key, value);
        s.sync();
        if (s.status() != QSettings::NoError)
            return false;
    }
    return keepPrivate(path);
}

const QString kMailPassword = QStringLiteral("Mail/Password");
const QString kMailPlainRelay = QStringLiteral("Mail/AllowPlainLocalRelay");

} // namespace

MailSecurity mailSecurity()
{
    MailSecurity m;
    if (!QFile::exists(credentialsFile()))
        return m;
    QString stored;
    {
        QSettings s(credentialsFile(), QSettings::IniFormat);
        stored = s.value(kMailPassword).toString();
        m.allowPlainLocalRelay = s.value(kMailPlainRelay).toBool();
    }
    const OpenedText opened = UnprotectText(stored);
    m.password = opened.text;
    m.passwordUnreadable = !opened.readable;
    // a password an older version kept in clear is sealed now, once
    if (opened.readable && !stored.isEmpty() && !IsProtectedForm(stored)) {
        if (const std::optional<QString> sealed = ProtectText(stored))
            writeCredentials({{kMailPassword, *sealed}});
    }
    return m;
}

bool saveMailSecurity(const MailSecurity& mail)
{
    const std::optional<QString> sealed = ProtectText(mail.password);
    if (!sealed)
        return false; // never kept in clear
    return writeCredentials({{kMailPassword, *sealed}, {kMailPlainRelay, mail.allowPlainLocalRelay}});
}

bool ftpAllowsPlainLocalServer()
{
    if (!QFile::exists(credentialsFile()))
        return false;
    QSettings s(credentialsFile(), QSettings::IniFormat);
    return s.value(QStringLiteral("Ftp/AllowPlainLocalServer")).toBool();
}

DatabaseCredentials databaseCredentials()
{
    DatabaseCredentials c;
    if (!QFile::exists(credentialsFile()))
        return c;
    QSettings s(credentialsFile(), QSettings::IniFormat);
    c.user = s.value(QStringLiteral("Database/User")).toString();
    c.password = s.value(QStringLiteral("Database/Password")).toString();
    c.role = s.value(QStringLiteral("Database/Role")).toString();
    return c;
}

bool saveDatabaseCredentials(const DatabaseCredentials& c)
{
    return writeCredentials({{QStringLiteral("Database/User"), c.user},
                             {QStringLiteral("Database/Password"), c.password},
                             {QStringLiteral("Database/Role"), c.role}});
}

QString privateTempFolder()
{
    const QString user = qEnvironmentVariable("USER", QStringLiteral("lietotajs"));
    QString clean;
    for (const QChar c : user)
        clean += (c.isLetterOrNumber() || c == u'_' || c == u'-') ? c : u'_';
    const QString path = QDir(QDir::tempPath()).filePath(QStringLiteral("kolvara-") + clean);
    if (makePrivateFolder(path))
        return path;
    // The name in the shared folder is taken by someone else (or is a link):
    // the files go to a folder inside the user's own data folder instead.
    const QString own = QDir(dataFolder()).filePath(QStringLiteral("Temp"));
    if (makePrivateFolder(own))
        return own;
    // Neither is the user's own: a name no file can be made under, so every
    // file meant for the folder fails and is told so instead of going to a
    // place another user holds.
    qWarning("Kolvara: nav savas pagaidu mapes: %s", qUtf8Printable(own));
    return QStringLiteral("/dev/null/kolvara");
}

namespace {

// Makes the folder and those missing above it, each new one owner-only; a
// name that is already there is left as it is (the caller checks it). No
// look before the attempt: whatever stands under a name by then, mkdir
// tells, and the mode is set through the new folder itself, so a link
// planted under the name meanwhile changes nothing of what it points to.
bool makeFolders(const QString& folder)
{
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), 0700) == 0)
        return closeFolder(folder); // whatever the mask took away
    const int failed = errno;
    if (failed == EEXIST)
        return true;
    const QString parent = QFileInfo(folder).path();
    if (failed != ENOENT || parent == folder || !makeFolders(parent))
        return false;
    if (::mkdir(name.constData(), 0700) == 0)
        return closeFolder(folder);
    return errno == EEXIST;
}

} // namespace

FolderRefused::FolderRefused(FolderRefusal refusal)
    : std::runtime_error(refusalMessage(refusal).toStdString())
    , m_refusal(std::move(refusal))
{
}

QString refusalMessage(const FolderRefusal& refusal)
{
    QString why;
    switch (refusal.reason) {
    case FolderRefusal::Reason::Link:
        why = QStringLiteral("Tās vietā ir saite uz citu vietu.");
        break;
    case FolderRefusal::Reason::NotOwn:
        why = QStringLiteral("Tā pieder citam lietotājam (%1).").arg(refusal.owner);
        break;
    case FolderRefusal::Reason::NotFolder:
        why = QStringLiteral("Tā nav mape.");
        break;
    case FolderRefusal::Reason::NotClosed:
        why = QStringLiteral("Citiem lietotājiem no tās neizdevās atņemt piekļuvi (%1).").arg(refusal.systemReason);
        break;
    }
    return QStringLiteral("Kolvara neizmanto mapi %1 !!!\n%2\n"
                          "Tajā glabājas programmas iestatījumi vai datu bāze, tāpēc tai jābūt tikai jūsu. "
                          "Pārdēvējiet vai izdzēsiet to (vajadzības gadījumā ar datora administratora palīdzību) "
                          "un palaidiet programmu vēlreiz.")
        .arg(refusal.folder, why);
}

QStringList ownFolders()
{
    QStringList folders{root()};
    if (!dataOverride().isEmpty())
        return folders << dataOverride();
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString org = QDir(base).filePath(QStringLiteral("ORVELIN"));
    return folders << org << dataFolder();
}

std::optional<FolderRefusal> closeOwnFolder(const QString& folder)
{
    int failed = 0;
    std::optional<FolderRefusal> refused = closeByHandle(folder, kFolder, 0700, &failed);
    if (failed == ENOENT)
        return std::nullopt; // made owner-only when it is first needed
    return refused;
}

std::optional<FolderRefusal> closeOwnFolders()
{
    for (const QString& folder : ownFolders())
        if (std::optional<FolderRefusal> refused = closeOwnFolder(folder))
            return refused;
    return std::nullopt;
}

bool makePrivateFolder(const QString& path)
{
    const QString folder = QDir::cleanPath(QDir(path).absolutePath());
    if (!makeFolders(folder))
        return false;
    // An older program made its folders with the mask's mode: the folder
    // itself, never a link planted under its name, gets exactly 0700, and
    // only when it is the user's own.
    return closeFolder(folder);
}

bool openPrivateFile(QFile& file)
{
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

namespace {

void tell(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// The name of a file written beside `path` starts so ("." hides it) and ends
// with kBesideEnd, a random part between.
QString besideStart(const QFileInfo& target)
{
    return u'.' + target.fileName() + u'.';
}
const QString kBesideEnd = QStringLiteral(".kvtmp");

// A new owner-only file beside `path` (same folder, so a rename into place
// stays on one disk), opened for writing.
bool openBeside(const QString& path, QFile& f, QString* error)
{
    const QFileInfo target(path);
    for (int attempt = 0; attempt < 16 && !f.isOpen(); ++attempt) {
        f.setFileName(target.absoluteDir().filePath(besideStart(target)
                                                    + QString::number(QRandomGenerator::global()->generate(), 36)
                                                    + kBesideEnd));
        openPrivateFile(f);
    }
    if (!f.isOpen())
        tell(error, f.errorString());
    return f.isOpen();
}

// Ends a file opened by openBeside: on the disk, then under its name.
bool finishBeside(QFile& f, bool written, const QString& path, QString* error)
{
    const QString temporary = f.fileName();
    if (written && (!f.flush() || ::fsync(f.handle()) != 0)) {
        tell(error, systemError(errno));
        written = false;
    } else if (!written) {
        tell(error, f.errorString());
    }
    f.close();
    if (written && std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        tell(error, systemError(errno));
        written = false;
    }
    if (!written)
        QFile::remove(temporary);
    return written;
}

} // namespace

bool writePrivateFile(const QString& path, const QByteArray& data, QString* error)
{
    QFile f;
    if (!openBeside(path, f, error))
        return false;
    return finishBeside(f, f.write(data) == data.size(), path, error);
}

bool createPrivateFileOnce(const QString& path, const QByteArray& data)
{
    QFile f;
    if (!openBeside(path, f, nullptr))
        return false;
    const QString temporary = f.fileName();
    const bool written = f.write(data) == data.size() && f.flush() && ::fsync(f.handle()) == 0;
    f.close();
    // link() gives the complete file its name only where no file has it yet:
    // exactly one of several at once gets it
    const bool made = written
        && ::link(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) == 0;
    QFile::remove(temporary);
    return made;
}

void removeUnfinishedBeside(const QString& path)
{
    if (!QFileInfo::exists(path))
        return;
    const QFileInfo target(path);
    const QDir folder = target.absoluteDir();
    const QString start = besideStart(target);
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.startsWith(start) && name.endsWith(kBesideEnd) && name.size() > start.size() + kBesideEnd.size())
            QFile::remove(folder.filePath(name));
}

QString newPrivateWorkFile()
{
    const QString folder = privateTempFolder();
    QFile f;
    for (int attempt = 0; attempt < 16 && !f.isOpen(); ++attempt) {
        f.setFileName(QDir(folder).filePath(QStringLiteral("darbs-")
                                            + QString::number(QRandomGenerator::global()->generate(), 36)
                                            + QStringLiteral(".kvpart")));
        openPrivateFile(f);
    }
    return f.isOpen() ? f.fileName() : QString();
}

bool placePrivateFile(const QString& workFile, const QString& path, QString* error)
{
    const QByteArray work = QFile::encodeName(workFile);
    const int fd = ::open(work.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        tell(error, systemError(errno));
        return false;
    }
    // on the disk and owner-only before it takes its name in the target folder
    bool ok = ::fchmod(fd, 0600) == 0 && ::fsync(fd) == 0;
    if (!ok) {
        tell(error, systemError(errno));
        ::close(fd);
        ::unlink(work.constData());
        return false;
    }
    if (std::rename(work.constData(), QFile::encodeName(path).constData()) == 0) {
        ::close(fd);
        return true;
    }
    if (errno != EXDEV) {
        tell(error, systemError(errno));
        ::close(fd);
        ::unlink(work.constData());
        return false;
    }
    // another disk: copied into a new owner-only file beside the target
    QFile from;
    QFile to;
    ok = from.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) && openBeside(path, to, error);
    if (!from.isOpen())
        ::close(fd);
    if (ok) {
        static constexpr qint64 kChunk = 1 << 20;
        while (ok && !from.atEnd()) {
            const QByteArray chunk = from.read(kChunk);
            ok = !chunk.isEmpty() && to.write(chunk) == chunk.size();
        }
        ok = finishBeside(to, ok, path, error);
    }
    from.close();
    ::unlink(work.constData());
    return ok;
}

} // namespace kv::settings
