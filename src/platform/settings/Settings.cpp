#include "platform/settings/Settings.h"

#include "platform/settings/ProtectedText.h"
#include "platform/settings/WorkFolder.h"
#include "platform/settings/WriteRefusal.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <QStandardPaths>
#include <atomic>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>
#include <memory>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::settings {

QString systemWords(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

QString userNameOf(uid_t uid)
{
    passwd entry {};
    passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

QString groupNameOf(gid_t gid)
{
    group entry {};
    group* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->gr_name);
    return QString::number(gid);
}

namespace {

// A file the system would not open, read or copy: its words and its number.
FileRefusal notOpened(const QString& path, int failed)
{
    return FileRefusal{path, FileRefusal::Reason::NotOpened, systemWords(failed), {}, failed};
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
            return {path, FolderRefusal::Reason::NotOwn, {}, userNameOf(st.st_uid)};
        if (!S_ISDIR(st.st_mode) && failed == ENOTDIR)
            return {path, FolderRefusal::Reason::NotFolder, {}, {}};
    }
    return {path, FolderRefusal::Reason::NotClosed, systemWords(failed), {}};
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
        refused = FolderRefusal{path, FolderRefusal::Reason::NotClosed, systemWords(errno), {}};
    else if (st.st_uid != ::getuid())
        refused = FolderRefusal{path, FolderRefusal::Reason::NotOwn, {}, userNameOf(st.st_uid)};
    else if ((st.st_mode & 07777) != mode && ::fchmod(fd, mode) != 0)
        refused = FolderRefusal{path, FolderRefusal::Reason::NotClosed, systemWords(errno), {}};
    ::close(fd);
    return refused;
}

constexpr int kFolder = O_RDONLY | O_DIRECTORY;

bool closeFolder(const QString& path)
{
    return !closeByHandle(path, kFolder, 0700);
}

// Whose a file judged is to be: the user's alone, or one whose owner and
// writers are judged elsewhere (checkSharedFile()).
enum class Whose { Own, Shared };

// Why what `st` tells of `path` may not be used as a file of the program's
// own; nothing when it may.
std::optional<FileRefusal> judgeFile(const QString& path, const struct stat& st, Whose whose = Whose::Own)
{
    using Reason = FileRefusal::Reason;
    if (S_ISLNK(st.st_mode))
        return FileRefusal{path, Reason::Link, {}, {}};
    if (whose == Whose::Own && st.st_uid != ::getuid())
        return FileRefusal{path, Reason::NotOwn, {}, userNameOf(st.st_uid)};
    if (!S_ISREG(st.st_mode))
        return FileRefusal{path, Reason::NotFile, {}, {}};
    // another name of it may stand in a folder another user reaches
    if (st.st_nlink != 1)
        return FileRefusal{path, Reason::MoreNames, {}, {}};
    // whoever could write it may have, or may hold it open still
    if (whose == Whose::Own && (st.st_mode & (S_IWGRP | S_IWOTH)))
        return FileRefusal{path, Reason::OpenToOthers, {}, {}};
    return std::nullopt;
}

// Opens `path` for reading, never through a link under its name, when it is
// the user's own plain file with one name that no other user may write; it
// is made 0600 through the handle (an older version left it readable). The
// open handle; -1 with `missing` set when nothing is there; -1 with
// `refused` set otherwise.
int openOwnFile(const QString& path, std::optional<FileRefusal>& refused, bool* missing = nullptr)
{
    // O_NONBLOCK: a pipe planted under the name does not hold the program
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int failed = errno;
        if (failed == ENOENT) {
            if (missing)
                *missing = true;
            return -1;
        }
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
            refused = judgeFile(path, st);
        if (!refused)
            refused = notOpened(path, failed);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        refused = notOpened(path, errno);
    else
        refused = judgeFile(path, st);
    if (!refused && (st.st_mode & 07777) != 0600 && ::fchmod(fd, 0600) != 0)
        refused = notOpened(path, errno);
    if (refused) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Everything an opened file holds.
bool readAll(int fd, QByteArray& out)
{
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        out.append(buffer, n);
    }
}

} // namespace

Checked<QByteArray> readOwnFile(const QString& path, bool* missing)
{
    std::optional<FileRefusal> refused;
    const int fd = openOwnFile(path, refused, missing);
    if (refused)
        return *refused;
    QByteArray bytes;
    if (fd >= 0) {
        const bool read = readAll(fd, bytes);
        const int failed = errno;
        ::close(fd);
        if (!read)
            return notOpened(path, failed);
    }
    return bytes;
}

QVariant asWritten(const QVariant& v)
{
    const int type = v.metaType().id();
    if (type == QMetaType::QStringList || type == QMetaType::QVariantList) {
        const QVariantList list = v.toList();
        if (list.isEmpty())
            return QVariant();
        if (list.size() == 1)
            return asWritten(list.first());
        QStringList texts;
        for (const QVariant& item : list)
            texts << asWritten(item).toString();
        return texts;
    }
    switch (type) {
    case QMetaType::UnknownType:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return v;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::Float:
        return v.toString();
    default: {
        QByteArray stream;
        QDataStream out(&stream, QIODevice::WriteOnly);
        out << v;
        return stream;
    }
    }
}

namespace {

// Every key of the store, from its top, with its value.
QVariantMap everything(QSettings& s)
{
    QVariantMap out;
    for (const QString& key : s.allKeys())
        out.insert(key, s.value(key));
    return out;
}

// A work folder beside the settings file `path` whose copy holds `bytes`:
// what a settings store works on. Empty, with the system's error number in
// `failed`, when none could be made.
std::shared_ptr<WorkFolder> workCopy(const QString& path, const QByteArray& bytes, int* failed)
{
    auto folder = std::make_shared<WorkFolder>(path);
    if (!folder->isOpen()) {
        *failed = folder->errorCode();
        return {};
    }
    const int fd = ::open(QFile::encodeName(folder->file()).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *failed = errno;
        return {};
    }
    *failed = writeFully(fd, bytes);
    if (::close(fd) != 0 && *failed == 0)
        *failed = errno;
    if (*failed != 0)
        return {};
    return folder;
}

// What the program's ends may spend in all waiting for another program's
// writers' lock: the desktop's logout ends a program that lingers. Given
// back once a write of the day has had the lock (the other has let go).
constexpr qint64 kEndWaitMs = 5000;
std::atomic<qint64> g_endWaitLeft{kEndWaitMs};
std::atomic<int> g_endsUnderWay{0};         // BoundedLockWaits for the end alive
std::atomic<int> g_sessionSavesUnderWay{0}; // and for the session manager's save
std::atomic<bool (*)()> g_endBegun{nullptr};
// How a write of the day tells that it waits, after this long without a word.
constexpr int kToldAfterMs = 1000;
std::function<void(const QString&, const std::function<bool()>&)> g_waitShown;
bool g_waitShownNow = false;

bool programEnds()
{
    bool (*begun)() = g_endBegun;
    return g_endsUnderWay > 0 || (begun != nullptr && begun());
}

// Whether a wait for the lock is bounded now: at the end, and while the
// session manager waits for the program's answer.
bool waitsBounded()
{
    return programEnds() || g_sessionSavesUnderWay > 0;
}

// Whether the wait may be told here: on the windows' thread, not within
// another wait that is being told.
bool waitTellable()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread() && g_waitShown && !g_waitShownNow;
}

// Takes the lock on `fd`, the writers' lock of the settings file `file`,
// waiting while another holds it: during the day for as long as it does
// (told after a moment), at the program's end and at the session manager's
// request (also from the middle of a wait of the day) only for what the ends
// have left. 0, or the system's error number (EWOULDBLOCK once the end's
// time is used up).
int lockForWriting(int fd, const QString& file)
{
    QElapsedTimer waited;
    bool told = false;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (!waitsBounded())
                g_endWaitLeft = kEndWaitMs;
            return 0;
        }
        const int failed = errno;
        if (failed == EINTR)
            continue;
        if (failed != EWOULDBLOCK)
            return failed;
        if (waitsBounded()) {
            if (g_endWaitLeft <= 0)
                return EWOULDBLOCK;
            QElapsedTimer slept;
            slept.start();
            QThread::msleep(20);
            g_endWaitLeft -= slept.elapsed();
            continue;
        }
        if (!waited.isValid())
            waited.start();
        if (!told && waited.elapsed() >= kToldAfterMs && waitTellable()) {
            // taken while told (a lock taken again on the same file stays taken)
            told = true;
            g_waitShownNow = true;
            g_waitShown(file, [fd] { return waitsBounded() || ::flock(fd, LOCK_EX | LOCK_NB) == 0; });
            g_waitShownNow = false;
            continue;
        }
        QThread::msleep(20);
    }
}

// The writers' lock of a settings file: a file beside it, locked, that is
// there only while one writes (taking it needs no room on the disk). Whoever
// holds it removes the name before letting go, so a writer that locked a
// file under that name which is gone by then takes it anew.
class WritersLock {
public:
    explicit WritersLock(const QString& path)
        : m_file(path)
        , m_name(QFile::encodeName(path + QStringLiteral(".lock")))
    {
        for (;;) {
            const int fd = ::open(m_name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0) {
                m_failed = errno;
                return;
            }
            const int locked = lockForWriting(fd, m_file);
            struct stat held {};
            struct stat named {};
            if (locked != 0 || ::fstat(fd, &held) != 0) {
                m_failed = locked != 0 ? locked : errno;
                ::close(fd);
                return;
            }
            if (::lstat(m_name.constData(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
                m_fd = fd;
                return;
            }
            ::close(fd); // let go of meanwhile by one who removed it
        }
    }
    ~WritersLock()
    {
        if (m_fd < 0)
            return;
        ::unlink(m_name.constData());
        ::close(m_fd);
    }
    WritersLock(const WritersLock&) = delete;
    WritersLock& operator=(const WritersLock&) = delete;

    // 0 when held; the system's error number otherwise.
    int failed() const { return m_fd < 0 ? m_failed : 0; }

private:
    QString m_file;
    QByteArray m_name;
    int m_fd = -1;
    int m_failed = EIO;
};

// Why the disk did not take the whole of the toolkit's write into the work
// folder of `work`: the toolkit says nothing of it, and the error number it
// leaves behind is not its write's. As much as its file came to be, and a
// good deal more, written beside it in the same way meets what that write
// met, and that write's error number is told (a full disk, a file-size
// limit however large, a quota); an input-output error when the disk takes
// it all now.
int writeRefusedBy(const QString& work, qint64 toolkitWrote)
{
    const QByteArray probe = QFile::encodeName(work + QStringLiteral(".koks"));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    const QByteArray piece(1 << 16, '\n');
    int failed = 0;
    for (qint64 left = toolkitWrote + piece.size(); left > 0 && failed == 0; left -= piece.size())
        failed = writeFully(fd, piece);
    if (failed == 0 && ::fsync(fd) != 0)
        failed = errno;
    ::close(fd);
    ::unlink(probe.constData());
    return failed != 0 ? failed : EIO;
}

// Whether the file's settings read back are the settings meant, key for key.
bool sameAsMeant(const QVariantMap& meant, const QVariantMap& read)
{
    if (meant.size() != read.size())
        return false;
    for (auto m = meant.cbegin(), r = read.cbegin(); m != meant.cend(); ++m, ++r)
        if (m.key() != r.key() || asWritten(m.value()) != asWritten(r.value()))
            return false;
    return true;
}

// A write waiting for another program's lock, on the stack of the thread
// that writes: an exit() from the event loop of its wait leaves the frames
// below it as they are, and the exit's writer finds it through these.
struct WriteUnderWay;
thread_local WriteUnderWay* t_underWay = nullptr;
struct WriteUnderWay {
    WriteUnderWay(const QString& file, const QVariantMap& was, const QVariantMap& is)
        : path(file)
        , before(was)
        , now(is)
        , outer(t_underWay)
    {
        t_underWay = this;
    }
    ~WriteUnderWay() { t_underWay = outer; }
    WriteUnderWay(const WriteUnderWay&) = delete;
    WriteUnderWay& operator=(const WriteUnderWay&) = delete;

    const QString& path;
    const QVariantMap& before;
    const QVariantMap& now;
    WriteUnderWay* outer;
};

// Puts what changed from `before` to `now` into the settings file `path`:
// under the writers' lock, on what the file holds by then (read through
// its check), in a new file that then takes the file's name. The toolkit
// tells nothing of a write the disk refused (a full disk, a file-size
// limit: it says all went well and leaves the file cut or empty), so the
// new file takes the name only once it is on the disk and reads back as
// exactly the settings meant; otherwise the user's file stays as it stood.
// Nothing when written; why not otherwise.
std::optional<FileRefusal> writeChanges(const QString& path, const QVariantMap& before, const QVariantMap& now)
{
    const WriteUnderWay underWay(path, before, now);
    const WritersLock lock(path);
    if (lock.failed() != 0) {
        FileRefusal refused = notOpened(path, lock.failed());
        // the session manager's wait gave up, not the end's
        refused.programGoesOn = lock.failed() == EWOULDBLOCK && !programEnds();
        return refused;
    }
    const Checked<QByteArray> held = readOwnFile(path);
    if (!held)
        return std::get<FileRefusal>(held.refusal());
    int failed = 0;
    const std::shared_ptr<WorkFolder> folder = workCopy(path, *held, &failed);
    if (!folder)
        return notOpened(path, failed);
    const QString work = folder->file();
    QVariantMap meant;
    {
        QSettings s(work, QSettings::IniFormat);
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            if (!now.contains(it.key()))
                s.remove(it.key());
        for (auto it = now.cbegin(); it != now.cend(); ++it)
            if (!before.contains(it.key()) || before.value(it.key()) != it.value())
                s.setValue(it.key(), it.value());
        s.sync();
        if (s.status() != QSettings::NoError)
            return notOpened(path, writeRefusedBy(work, std::max(QFileInfo(work).size(), qint64(held->size()))));
        meant = everything(s);
    }
    // Read back under a name of its own: the toolkit would give what it
    // kept of the file it wrote, not what the disk holds.
    const QString written = work + QStringLiteral(".new");
    if (std::rename(QFile::encodeName(work).constData(), QFile::encodeName(written).constData()) != 0)
        return notOpened(path, errno);
    const int fd = ::open(QFile::encodeName(written).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return notOpened(path, errno);
    // a disk that takes the bytes into memory may refuse them only here
    failed = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (failed != 0)
        return notOpened(path, failed);
    {
        QSettings read(written, QSettings::IniFormat);
        if (read.status() != QSettings::NoError || !sameAsMeant(meant, everything(read))) {
            // the toolkit's own write was cut short: the disk's words for it
            return notOpened(path, writeRefusedBy(work, QFileInfo(written).size()));
        }
    }
    // the new file takes the name: whatever stood there is replaced, never written through
    if (std::rename(QFile::encodeName(written).constData(), QFile::encodeName(path).constData()) != 0)
        return notOpened(path, errno);
    return checkOwnFile(path);
}

// The work folder of each settings file while stores of this program have
// it open: they share its copy, so what one sets the others read at once (as
// settings objects on one file do), before any of them writes it back.
struct SharedWork {
    std::shared_ptr<WorkFolder> folder;
    int stores = 0;
};
// Never destroyed: the settings written at the toolkit's exit() open stores
// after the statics made since that writer was registered are gone.
QMutex& workMutex()
{
    static auto* m = new QMutex;
    return *m;
}
QHash<QString, SharedWork>& sharedWork()
{
    static auto* h = new QHash<QString, SharedWork>;
    return *h;
}

void releaseWork(const QString& path)
{
    const QMutexLocker locked(&workMutex());
    auto it = sharedWork().find(path);
    if (it == sharedWork().end() || --it->stores > 0)
        return;
    sharedWork().erase(it); // the folder with it
}

Store openStore(const QString& name)
{
    if (const std::optional<FolderRefusal> refused = makeOwnFolder(root())) {
        logRefusal(*refused);
        return Store(*refused);
    }
    const QString path = QDir(root()).filePath(name);
    const Checked<QByteArray> held = readOwnFile(path);
    if (!held) {
        logRefusal(held.refusal());
        return Store(held.refusal());
    }
    const QMutexLocker locked(&workMutex());
    SharedWork& work = sharedWork()[path];
    if (work.stores == 0) {
        // what stores of programs killed meanwhile left beside it
        removeLeftWorkFolders(path);
        int failed = 0;
        work.folder = workCopy(path, *held, &failed);
        if (!work.folder) {
            sharedWork().remove(path);
            const FileRefusal refused = notOpened(path, failed);
            logRefusal(refused);
            return Store(refused);
        }
    }
    ++work.stores;
    return Store(path, std::make_unique<QSettings>(work.folder->file(), QSettings::IniFormat));
}

Store installation()
{
    return openStore(QStringLiteral("KolvaraDatabase.ini"));
}

// What a refused store holds in place of its file's settings: settings whose
// file lies below /dev/null, where nothing can be made, not even by root. So
// every read finds no file and gives the caller's fallback, and anything set
// stays in this object (one of its own per store) until it ends: the system
// refuses to write it anywhere.
std::unique_ptr<QSettings> settingsOfNothing()
{
    static std::atomic<quint64> made{0};
    return std::make_unique<QSettings>(QStringLiteral("/dev/null/kolvara-%1.ini").arg(++made), QSettings::IniFormat);
}

} // namespace

Store::Store(Refusal refusal)
    : m_settings(settingsOfNothing())
    , m_refusal(std::move(refusal))
{
}

Store::Store(QString file, std::unique_ptr<QSettings> settings)
    : m_file(std::move(file))
    , m_settings(std::move(settings))
    , m_before(everything(*m_settings))
{
}

Store::Store(Store&& other) noexcept
    : m_file(std::move(other.m_file))
    , m_settings(std::move(other.m_settings))
    , m_before(std::move(other.m_before))
    , m_refusal(std::move(other.m_refusal))
    , m_writeFailure(std::move(other.m_writeFailure))
{
}

Store::~Store()
{
    if (!m_settings || m_refusal)
        return;
    while (!m_settings->group().isEmpty())
        m_settings->endGroup();
    const QVariantMap now = everything(*m_settings);
    // the work file goes first: once the settings file is written, nothing
    // of the store is left beside it
    m_settings.reset();
    releaseWork(m_file);
    if (now == m_before)
        return;
    if (const std::optional<FileRefusal> failed = writeChanges(m_file, m_before, now))
        logRefusal(*failed);
}

bool Store::sync()
{
    if (!m_settings || m_refusal)
        return false;
    const QString group = m_settings->group();
    while (!m_settings->group().isEmpty())
        m_settings->endGroup();
    const QVariantMap now = everything(*m_settings);
    if (!group.isEmpty())
        m_settings->beginGroup(group);
    if (now == m_before)
        return !m_writeFailure;
    m_writeFailure = writeChanges(m_file, m_before, now);
    // written or given up: what was refused has been told as not kept, and
    // neither a later sync() nor the store's end writes it behind that
    m_before = now;
    if (m_writeFailure) {
        logRefusal(*m_writeFailure);
        return false;
    }
    return true;
}

std::optional<Refusal> Store::failure() const
{
    if (m_refusal)
        return m_refusal;
    if (m_writeFailure)
        return Refusal(*m_writeFailure);
    return std::nullopt;
}

Store kolvara()
{
    return openStore(QStringLiteral("Kolvara.ini"));
}

Store kaltep()
{
    return openStore(QStringLiteral("KALTEP.ini"));
}

Store international()
{
    Store s = openStore(QStringLiteral("ControlPanel.ini"));
    if (s)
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
    // the file under the name itself: a link there is refused with its own
    // message, and what it points at is none of the program's files
    for (const QString& file : {credentialsFile(), secretKeyFile()}) {
        struct stat st {};
        if (::lstat(QFile::encodeName(file).constData(), &st) == 0 && S_ISREG(st.st_mode)
            && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
            return true;
    }
    return false;
}

namespace {

// Writes values into the installation file, which only its owner may read or
// write (the store puts a new owner-only file in its place).
bool writeCredentials(const QList<QPair<QString, QVariant>>& values)
{
    Store s = installation();
    if (!s)
        return false;
    for (const auto& [key, value] : values)
        s->setValue(key, value);
    return s.sync();
}

const QString kMailPassword = QStringLiteral("Mail/Password");
const QString kMailPlainRelay = QStringLiteral("Mail/AllowPlainLocalRelay");

} // namespace

MailSecurity mailSecurity()
{
    MailSecurity m;
    QString stored;
    {
        const Store s = installation();
        if (!s) {
            // nothing of it is taken, and no window writes over what it could not read
            m.passwordUnreadable = true;
            return m;
        }
        stored = s->value(kMailPassword).toString();
        m.allowPlainLocalRelay = s->value(kMailPlainRelay).toBool();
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
    const Store s = installation();
    return s && s->value(QStringLiteral("Ftp/AllowPlainLocalServer")).toBool();
}

Checked<DatabaseCredentials> databaseCredentials()
{
    const Store s = installation();
    if (!s)
        return s.refusal();
    DatabaseCredentials c;
    c.user = s->value(QStringLiteral("Database/User")).toString();
    c.password = s->value(QStringLiteral("Database/Password")).toString();
    c.role = s->value(QStringLiteral("Database/Role")).toString();
    return c;
}

bool saveDatabaseCredentials(const DatabaseCredentials& c)
{
    return writeCredentials({{QStringLiteral("Database/User"), c.user},
                             {QStringLiteral("Database/Password"), c.password},
                             {QStringLiteral("Database/Role"), c.role}});
}

Checked<QString> privateTempFolder()
{
    // the user the program runs as, whatever the environment says: a name
    // from $USER could be another user's folder, or one shared by every
    // program started without it
    const QString user = userNameOf(::getuid());
    QString clean;
    for (const QChar c : user)
        clean += (c.isLetterOrNumber() || c == u'_' || c == u'-') ? c : u'_';
    // A TMPDIR that names no folder gives no path at all: the folder would
    // then be made wherever the program was started.
    const QString shared = QDir::tempPath();
    if (QDir::isAbsolutePath(shared)) {
        const QString path = QDir(shared).filePath(QStringLiteral("kolvara-") + clean);
        if (makePrivateFolder(path))
            return path;
    }
    // The name in the shared folder is taken by someone else (or is a link),
    // or there is no shared folder: the files go to a folder inside the
    // user's own data folder instead, when that folder is the user's own.
    const Checked<QString> data = ownDataFolder();
    if (!data)
        return data.refusal();
    const QString own = QDir(*data).filePath(QStringLiteral("Temp"));
    if (const std::optional<FolderRefusal> refused = makeOwnFolder(own))
        return *refused;
    return own;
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

std::optional<FolderRefusal> makeOwnFolder(const QString& path)
{
    const QString folder = QDir::cleanPath(QDir(path).absolutePath());
    makeFolders(folder); // what stands there by then is judged below
    // An older program made its folders with the mask's mode: the folder
    // itself, never a link planted under its name, gets exactly 0700, and
    // only when it is the user's own.
    return closeByHandle(folder, kFolder, 0700);
}


FolderRefused::FolderRefused(FolderRefusal refusal)
    : std::runtime_error(refusalMessage(refusal).toStdString())
    , m_refusal(std::move(refusal))
{
}

FileRefused::FileRefused(FileRefusal refusal)
    : std::runtime_error(refusalMessage(refusal).toStdString())
    , m_refusal(std::move(refusal))
{
}

void throwRefusal(const Refusal& refusal)
{
    if (const auto* folder = std::get_if<FolderRefusal>(&refusal))
        throw FolderRefused(*folder);
    throw FileRefused(std::get<FileRefusal>(refusal));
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

namespace {

// A file the system would not open, read or copy for the program: nobody
// planted anything, so the user's file stays; what helps depends on the
// system's reason.
QString systemFailureMessage(const FileRefusal& refusal)
{
    // only the session manager and the end give up waiting for the writers' lock
    if (refusal.systemError == EWOULDBLOCK && refusal.programGoesOn)
        return QStringLiteral("Iestatījumi failā %1 netika saglabāti, kad darbvirsmas sesija lika tos saglabāt: to "
                              "šobrīd raksta cita jūsu Kolvara, kas to neatlaiž (varbūt tā ir apturēta), un sesija "
                              "ilgāk negaida. Fails palika, kāds tas bija; programma tos mēģinās saglabāt vēlreiz, kad "
                              "logi tiks aizvērti vai programma beigs darbu.")
            .arg(refusal.file);
    if (refusal.systemError == EWOULDBLOCK)
        return QStringLiteral("Iestatījumi failā %1 netika saglabāti: to šobrīd raksta cita jūsu Kolvara, kas to "
                              "neatlaiž (varbūt tā ir apturēta), un programma beidz darbu, to negaidot. Fails palika, "
                              "kāds tas bija.")
            .arg(refusal.file);
    QString help;
    if (diskRefusesWrites(refusal.systemError))
        help = QStringLiteral("Diskā pietrūka vietas, tajā nedrīkst rakstīt (tas ir pieejams tikai lasīšanai) vai ir "
                              "sasniegts jums atļautais apjoms (diska kvota vai lielākais faila lielums). Atbrīvojiet "
                              "vietu diskā vai lūdziet datora administratoram palielināt jūsu kvotu vai ļaut rakstīt "
                              "diskā un palaidiet programmu vēlreiz.");
    else if (refusal.systemError == EIO)
        help = QStringLiteral("Disks ziņo par lasīšanas vai rakstīšanas kļūdu. Lūdziet datora administratoram "
                              "pārbaudīt disku un palaidiet programmu vēlreiz.");
    else
        help = QStringLiteral("Novērsiet šo kļūdu (vajadzības gadījumā ar datora administratora palīdzību) "
                              "un palaidiet programmu vēlreiz.");
    return QStringLiteral("Kolvara nevar izmantot failu %1 !!!\nSistēmas kļūda: %2.\n%3")
        .arg(refusal.file, refusal.systemReason, help);
}

} // namespace

QString refusalMessage(const FileRefusal& refusal)
{
    if (refusal.reason == FileRefusal::Reason::NotOpened)
        return systemFailureMessage(refusal);
    QString why;
    switch (refusal.reason) {
    case FileRefusal::Reason::Link:
        why = QStringLiteral("Tā vietā ir saite uz citu vietu.");
        break;
    case FileRefusal::Reason::NotOwn:
        why = QStringLiteral("Tas pieder citam lietotājam (%1).").arg(refusal.owner);
        break;
    case FileRefusal::Reason::NotFile:
        why = QStringLiteral("Tas nav parasts fails.");
        break;
    case FileRefusal::Reason::MoreNames:
        why = QStringLiteral("Tam ir vēl cits nosaukums (cietā saite), caur kuru to var sasniegt arī citur.");
        break;
    case FileRefusal::Reason::OpenToOthers:
        why = QStringLiteral("Tajā var rakstīt arī citi lietotāji.");
        break;
    case FileRefusal::Reason::Replaced:
        why = QStringLiteral("Tā vietā tika ielikts cits fails.");
        break;
    case FileRefusal::Reason::NotOpened:
        break; // told above
    }
    return QStringLiteral("Kolvara neizmanto failu %1 !!!\n%2\n"
                          "Tajā glabājas programmas iestatījumi, atslēga, datu bāze vai personas dati, tāpēc tam jābūt tikai jūsu. "
                          "Pārdēvējiet vai izdzēsiet to (ja tajā ir jūsu dati, tā vietā novietojiet jūsu izveidotu "
                          "kopiju; vajadzības gadījumā ar datora administratora palīdzību) un palaidiet programmu vēlreiz.")
        .arg(refusal.file, why);
}

QString refusalMessage(const Refusal& refusal)
{
    return std::visit([](const auto& r) { return refusalMessage(r); }, refusal);
}

QStringList ownFolders()
{
    QStringList folders{root()};
    // the folders the program made between the user's data location and
    // the data folder, when it lies there
    const QString data = QDir::cleanPath(dataFolder());
    const QString base = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    if (data.startsWith(base + u'/')) {
        QString folder = base;
        for (const QString& part : data.mid(base.size() + 1).split(u'/', Qt::SkipEmptyParts))
            folders << (folder = QDir(folder).filePath(part));
        return folders;
    }
    return folders << data;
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
    std::optional<FolderRefusal> first;
    for (const QString& folder : ownFolders()) {
        std::optional<FolderRefusal> refused = closeOwnFolder(folder);
        if (refused && !first)
            first = std::move(refused);
    }
    return first;
}

Checked<QString> ownDataFolder()
{
    // the folders between go first: the data folder made inside a link
    // planted for one of them would lie in another user's folder
    for (const QString& folder : ownFolders().mid(1))
        if (std::optional<FolderRefusal> refused = makeOwnFolder(folder))
            return *refused;
    return dataFolder();
}

std::optional<FileRefusal> checkOwnFile(const QString& path)
{
    std::optional<FileRefusal> refused;
    const int fd = openOwnFile(path, refused);
    if (fd >= 0)
        ::close(fd);
    return refused;
}

std::optional<FileRefusal> checkSharedFile(const QString& path, std::optional<FileIdentity>* checked)
{
    if (checked)
        checked->reset();
    // what stands under the name itself, never what a link there leads to
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt; // nothing there: made, or its absence told, by whoever opens it
    std::optional<FileRefusal> refused = judgeFile(path, st, Whose::Shared);
    if (!refused && checked)
        *checked = FileIdentity{quint64(st.st_dev), quint64(st.st_ino)};
    return refused;
}

FileRefusal replacedFileRefusal(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
        if (std::optional<FileRefusal> found = judgeFile(path, st, Whose::Shared))
            return *found;
    // a plain file, or nothing any more: the engine held another file
    return FileRefusal{path, FileRefusal::Reason::Replaced, {}, {}};
}

std::optional<FileRefusal> checkSettingsFiles()
{
    for (const char* name : {"Kolvara.ini", "KALTEP.ini", "ControlPanel.ini", "KolvaraDatabase.ini", "KolvaraSecret.key"})
        if (std::optional<FileRefusal> refused = checkOwnFile(QDir(root()).filePath(QLatin1String(name))))
            return refused;
    return std::nullopt;
}

std::optional<FileRefusal> checkOwnDatabase(const QString& path)
{
    const QString folder = QDir::cleanPath(QFileInfo(path).absolutePath());
    for (const QString& own : ownFolders())
        if (QDir::cleanPath(QDir(own).absolutePath()) == folder)
            return checkOwnFile(path);
    return std::nullopt;
}

bool makePrivateFolder(const QString& path)
{
    return !makeOwnFolder(path);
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

void tell(int* errorNumber, int failed)
{
    if (errorNumber)
        *errorNumber = failed;
}

// A new owner-only file beside `path` (same folder, so a rename into place
// stays on one disk), opened for writing.
bool openBeside(const QString& path, QFile& f, QString* error, int* errorNumber = nullptr)
{
    int failed = 0;
    for (int attempt = 0; attempt < 16 && !f.isOpen(); ++attempt) {
        f.setFileName(besideName(path));
        if (!openPrivateFile(f))
            failed = errno;
    }
    if (!f.isOpen()) {
        tell(error, f.errorString());
        tell(errorNumber, failed);
    }
    return f.isOpen();
}

// Ends a file opened by openBeside and written through its handle, where
// `failed` is the system's error number of the writing (0: all written): on
// the disk, then under its name; otherwise removed, the system's words told.
bool finishBeside(QFile& f, int failed, const QString& path, QString* error, int* errorNumber = nullptr)
{
    const QString temporary = f.fileName();
    if (failed == 0 && ::fsync(f.handle()) != 0)
        failed = errno;
    f.close();
    if (failed == 0 && std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0)
        failed = errno;
    if (failed == 0)
        return true;
    tell(error, systemWords(failed));
    tell(errorNumber, failed);
    QFile::remove(temporary);
    return false;
}

} // namespace

int writeFully(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = EIO;
        if (n <= 0)
            return errno;
        data += n;
        size -= n;
    }
    return 0;
}

int writeFully(int fd, const QByteArray& bytes)
{
    return writeFully(fd, bytes.constData(), bytes.size());
}

namespace {

// Copies what is left to read of `from` into `to` a piece at a time: 0, or
// the system's error number of the reading or the writing.
int copyAll(int from, int to)
{
    static constexpr qsizetype kChunk = 1 << 20;
    QByteArray chunk(kChunk, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(from, chunk.data(), size_t(kChunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        if (const int failed = writeFully(to, chunk.constData(), n))
            return failed;
    }
}

} // namespace

bool writePrivateFile(const QString& path, const QByteArray& data, QString* error, int* errorNumber)
{
    QFile f;
    if (!openBeside(path, f, error, errorNumber))
        return false;
    return finishBeside(f, writeFully(f.handle(), data), path, error, errorNumber);
}

bool createPrivateFileOnce(const QString& path, const QByteArray& data)
{
    QFile f;
    if (!openBeside(path, f, nullptr))
        return false;
    const QString temporary = f.fileName();
    const bool written = writeFully(f.handle(), data) == 0 && ::fsync(f.handle()) == 0;
    f.close();
    if (!written) {
        QFile::remove(temporary);
        return false;
    }
    // The complete file takes the name only where no file has it yet:
    // exactly one of several at once gets it, with that one name only where
    // the system lets it (a second name, even for a moment, would make
    // another program reading it then refuse it: a file with more names).
    if (renameNew(temporary, path) == 0)
        return true;
    QFile::remove(temporary);
    return false;
}

void removeUnfinishedBeside(const QString& path)
{
    if (!QFileInfo::exists(path))
        return;
    const QDir folder = QFileInfo(path).absoluteDir();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (isBesideName(path, name))
            QFile::remove(folder.filePath(name));
}

QString newPrivateWorkFile(const QString& folder, int* errorNumber)
{
    tell(errorNumber, 0);
    QString in = folder;
    if (in.isEmpty()) {
        const Checked<QString> temporary = privateTempFolder();
        if (!temporary) {
            logRefusal(temporary.refusal());
            return {};
        }
        in = *temporary;
    }
    QFile f;
    for (int attempt = 0; attempt < 16 && !f.isOpen(); ++attempt) {
        f.setFileName(QDir(in).filePath(QStringLiteral("darbs-")
                                            + QString::number(QRandomGenerator::global()->generate(), 36)
                                            + QStringLiteral(".kvpart")));
        if (!openPrivateFile(f))
            tell(errorNumber, errno);
    }
    return f.isOpen() ? f.fileName() : QString();
}

bool placePrivateFile(const QString& workFile, const QString& path, QString* error, int* errorNumber)
{
    const QByteArray work = QFile::encodeName(workFile);
    const int fd = ::open(work.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int failed = errno;
        tell(error, systemWords(failed));
        tell(errorNumber, failed);
        return false;
    }
    // on the disk and owner-only before it takes its name in the target folder
    bool ok = ::fchmod(fd, 0600) == 0 && ::fsync(fd) == 0;
    if (!ok) {
        const int failed = errno;
        tell(error, systemWords(failed));
        tell(errorNumber, failed);
        ::close(fd);
        ::unlink(work.constData());
        return false;
    }
    if (std::rename(work.constData(), QFile::encodeName(path).constData()) == 0) {
        ::close(fd);
        return true;
    }
    if (errno != EXDEV) {
        const int failed = errno;
        tell(error, systemWords(failed));
        tell(errorNumber, failed);
        ::close(fd);
        ::unlink(work.constData());
        return false;
    }
    // another disk: copied into a new owner-only file beside the target
    QFile to;
    ok = openBeside(path, to, error, errorNumber);
    if (ok) {
        ok = finishBeside(to, copyAll(fd, to.handle()), path, error, errorNumber);
    }
    ::close(fd);
    ::unlink(work.constData());
    return ok;
}

bool canPlacePrivateFile(const QString& path, QString* error, int* errorNumber)
{
    // made as openBeside() makes one, by the system's own call, so that its
    // refusal comes with the system's words as the end's would
    int failed = EEXIST;
    for (int attempt = 0; attempt < 16 && failed == EEXIST; ++attempt) {
        const QByteArray probe = QFile::encodeName(besideName(path));
        const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(probe.constData());
            return true;
        }
        failed = errno;
    }
    tell(error, systemWords(failed));
    tell(errorNumber, failed);
    return false;
}

namespace {

bool g_refusalsLogged = true;
std::function<void(const QString&)> g_teller;
int g_callersTelling = 0;
// what was logged and told, here rather than in the function: made with the
// program, they are there to its very end, when windows' settings are still
// written at an exit (WrittenAtEnd)
QSet<QString> g_loggedRefusals;
QSet<QString> g_toldRefusals;

QString refusedName(const Refusal& refusal)
{
    if (const auto* folder = std::get_if<FolderRefusal>(&refusal))
        return folder->folder;
    return std::get<FileRefusal>(refusal).file;
}

} // namespace

void logRefusal(const Refusal& refusal)
{
    if (!g_refusalsLogged)
        return;
    // each refusal once in the log, and once for each file or folder on the
    // screen: every window that meets it after the first would say the same
    QSet<QString>& logged = g_loggedRefusals;
    QSet<QString>& told = g_toldRefusals;
    const QString text = refusalMessage(refusal);
    if (!logged.contains(text)) {
        logged.insert(text);
        qWarning("Kolvara: %s", qUtf8Printable(text));
    }
    if (!g_teller || g_callersTelling > 0 || told.contains(refusedName(refusal)))
        return;
    // left for now at the session manager's request: the windows write it
    // again, and a save of the day that waits for the lock says so itself
    if (const auto* file = std::get_if<FileRefusal>(&refusal); file && file->programGoesOn)
        return;
    told.insert(refusedName(refusal));
    g_teller(text + QStringLiteral("\nKamēr tas nav novērsts, tas, ko maināt logos (aiļu platumi, kārtošana, pēdējās "
                                   "izvēles), netiek saglabāts, un logi var rādīt sākotnējos iestatījumus."));
}

void setRefusalsLogged(bool logged)
{
    g_refusalsLogged = logged;
}

void setRefusalTeller(std::function<void(const QString& text)> teller)
{
    g_teller = std::move(teller);
}

BoundedLockWaits::BoundedLockWaits(For what)
    : m_for(what)
{
    ++(m_for == For::End ? g_endsUnderWay : g_sessionSavesUnderWay);
}

BoundedLockWaits::~BoundedLockWaits()
{
    --(m_for == For::End ? g_endsUnderWay : g_sessionSavesUnderWay);
}

void FinishWritesUnderWay()
{
    // each once, the oldest first: a later one's values go over an earlier one's
    QList<const WriteUnderWay*> writes;
    for (const WriteUnderWay* w = t_underWay; w; w = w->outer)
        writes.prepend(w);
    t_underWay = nullptr;
    const BoundedLockWaits bounded;
    for (const WriteUnderWay* w : writes)
        if (const std::optional<FileRefusal> failed = writeChanges(w->path, w->before, w->now))
            logRefusal(*failed);
}

void setEndBegun(bool (*begun)())
{
    g_endBegun = begun;
}

void setLockWaitShown(std::function<void(const QString& file, const std::function<bool()>& over)> shown)
{
    g_waitShown = std::move(shown);
}

CallerTellsRefusals::CallerTellsRefusals()
{
    ++g_callersTelling;
}

CallerTellsRefusals::~CallerTellsRefusals()
{
    --g_callersTelling;
}

} // namespace kv::settings
