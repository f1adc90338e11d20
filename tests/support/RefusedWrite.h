#pragma once

// The words a user is told of a file the system would not take, as the
// tests expect them: the file named, the system's own words for the reason
// (a target kept from being replaced said so). Written out here, apart from
// the program's rule, so a test sees when that rule says otherwise. Header
// only.

#include <QRegularExpression>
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

// What is told of a work file the program made somewhere under `folder`
// (its private temporary folder, a run's work folder) refused with
// `error`: the work file's own name, random, is all that is not known.
inline QRegularExpression workFileRefused(const QString& folder, int error)
{
    return QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(QStringLiteral("Failu \"") + folder)
                              + QStringLiteral("/([^/]+/)*darbs-[0-9a-z]+\\.kvpart")
                              + QRegularExpression::escape(QStringLiteral("\" neizdevās ierakstīt (")
                                                           + systemWords(error) + QStringLiteral(") !!!"))
                              + QStringLiteral("$"));
}

} // namespace kv::test
