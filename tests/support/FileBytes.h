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

// The bytes of the database file at `path` but for what the engine writes
// into its header page at every attach, before the program can ask it which
// file it holds: the page's count of writes (offset 4) and the next
// attachment's number (offset 52), four bytes each, left out. For a test
// that a database was opened and refused at once: nothing else of the file
// (its pages, its transactions) may change.
inline QByteArray fileBytesButAttachCounters(const QString& path)
{
    QByteArray bytes = fileBytes(path);
    for (const qsizetype at : {4, 52})
        if (bytes.size() >= at + 4)
            bytes.replace(at, 4, QByteArray(4, '\0'));
    return bytes;
}

} // namespace kv::test
