#pragma once

// The words a user is told of a file the system would not take, as the
// tests expect them: the file named, the system's own words for the reason
// (a target kept from being replaced said so). Written out here, apart from
// the program's rule, so a test sees when that rule says otherwise. Header
// only.

#include <QString>

#include <cerrno>
#include <cstring>

namespace kv::test {

inline QString systemWords(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What is told of `path` refused with the system's `error`.
inline QString refusedText(const QString& path, int error)
{
    if (error == EACCES)
        return QStringLiteral("Failu \"%1\" neizdevās aizstāt (tas varbūt ir atvērts vai aizsargāts) !!!").arg(path);
    return QStringLiteral("Failu \"%1\" neizdevās ierakstīt (%2) !!!").arg(path, systemWords(error));
}

// What is told when the work file the program writes first in `folder`
// (its private temporary folder, a run's work folder) is refused there with
// `error`: that folder named, as it is its disk that refused.
inline QString folderRefusedText(const QString& folder, int error)
{
    return QStringLiteral("Mapē \"%1\" neizdevās ierakstīt failu (%2) !!!").arg(folder, systemWords(error));
}

} // namespace kv::test
