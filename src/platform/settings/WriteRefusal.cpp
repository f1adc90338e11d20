#include "platform/settings/WriteRefusal.h"

#include "platform/settings/Settings.h"

#include <QFile>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace kv::settings {

namespace {

// Whether something stands under `path` (a link too, not followed).
bool standsThere(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace

bool diskRefusesWrites(int errorNumber)
{
    switch (errorNumber) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EROFS:
        return true;
    default:
        return false;
    }
}

int nextWriteRefused(int fd)
{
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0)
        return 0;
    // more than a writer's one buffer, so what it could not write in whole
    // does not fit either
    const int failed = writeFully(fd, QByteArray(1 << 16, '\0'));
    // what went past the end is taken back; the answer stands either way
    [[maybe_unused]] const bool cutBack = ::ftruncate(fd, end) == 0;
    return diskRefusesWrites(failed) ? failed : 0;
}

QString notWrittenText(const QString& path, int errorNumber)
{
    switch (errorNumber) {
    case EACCES:
    case EPERM:
    case EBUSY:
    case ETXTBSY:
        // an earlier file kept from being replaced; a new file has nothing
        // to replace, and its folder's refusal is told in the system's words
        if (standsThere(path))
            return QStringLiteral("Failu \"%1\" neizdevās aizstāt (tas varbūt ir atvērts vai aizsargāts) !!!").arg(path);
        break;
    case 0: // no word from the system
        return QStringLiteral("Failu \"%1\" neizdevās ierakstīt !!!").arg(path);
    default:
        break;
    }
    return QStringLiteral("Failu \"%1\" neizdevās ierakstīt (%2) !!!").arg(path, systemWords(errorNumber));
}

std::optional<QString> privateFileNotWritten(const QString& path, const QByteArray& data)
{
    int failed = 0;
    if (writePrivateFile(path, data, nullptr, &failed))
        return std::nullopt;
    return notWrittenText(path, failed);
}

QString workFileNotWrittenText(const QString& path, const QString& workFolder, int errorNumber)
{
    if (errorNumber == EFBIG || errorNumber == 0)
        return notWrittenText(path, errorNumber);
    return QStringLiteral("Mapē \"%1\" neizdevās ierakstīt failu (%2) !!!").arg(workFolder, systemWords(errorNumber));
}

std::optional<QString> workFileNotMadeText(const QString& path, const QString& workFolder, int errorNumber)
{
    if (errorNumber == 0)
        return std::nullopt;
    if (!workFolder.isEmpty())
        return workFileNotWrittenText(path, workFolder, errorNumber);
    const Checked<QString> folder = privateTempFolder();
    if (!folder)
        return std::nullopt;
    return workFileNotWrittenText(path, *folder, errorNumber);
}

} // namespace kv::settings
