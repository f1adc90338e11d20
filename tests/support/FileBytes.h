#pragma once

// What a file holds on the disk, for a test that compares it byte for byte
// with what it should be. Header only.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace kv::test {

// The bytes of the file at `path`; "(nav)" when it cannot be read, so a
// comparison with what was expected fails and shows why.
inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(nav)");
}

} // namespace kv::test
