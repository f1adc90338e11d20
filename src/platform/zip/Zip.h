#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <list>
#include <optional>

struct zip;

namespace kv::zip {

// Writes a standard ZIP archive. Nothing reaches the target folder until
// close() succeeds: the archive (a database copy, documents that name
// students) is built in the user's private folder, where nobody else can swap
// or read it while the library opens it again by name, and is then put in
// place readable and writable only by its owner
// (kv::settings::placePrivateFile), so a failed write never leaves a half
// archive (nor removes an older one). A caller whose run keeps its own
// owner-only work folder gives it as `workFolder`: the archive is then built
// there and goes with that folder, also when the program is ended while it
// writes; a disk that refuses it there is told naming the folder that holds
// the run's, which still stands when the user reads it.
class ZipWriter {
public:
    explicit ZipWriter(const QString& archivePath, const QString& workFolder = {});
    ~ZipWriter(); // discards an archive that was not closed
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    bool isOpen() const { return m_zip != nullptr; }
    // Adds a file's content under the entry name, deflate-compressed. The file
    // is read when the archive is closed.
    bool addFile(const QString& entryName, const QString& filePath);
    bool addData(const QString& entryName, const QByteArray& data);
    // Writes the archive; false (with errorString()) when anything failed. A
    // write the system refuses is told by kv::settings::notWrittenText, or by
    // workFileNotWrittenText when it was the work file's write that was
    // refused.
    bool close();
    QString errorString() const { return m_error; }

private:
    bool addSource(const QString& entryName, void* source);
    ::zip* m_zip = nullptr;
    QString m_path;
    QString m_work; // the archive as the library writes it, in the private folder
    QString m_workDisk; // the folder named when the work file's disk refuses it
    QString m_error;
    std::list<QByteArray> m_buffers; // addData() contents live until close()
};

class ZipReader {
public:
    explicit ZipReader(const QString& archivePath);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    bool isOpen() const { return m_zip != nullptr; }
    QStringList entryNames() const;
    // The uncompressed size of an entry; -1 when there is none of that name.
    qint64 entrySize(const QString& entryName) const;
    // Whether the entry is stored compressed with deflate.
    bool isDeflated(const QString& entryName) const;
    std::optional<QByteArray> read(const QString& entryName) const;
    // Streams an entry into a file (for entries too large to hold in memory).
    bool extract(const QString& entryName, const QString& targetPath) const;
    QString errorString() const { return m_error; }

private:
    ::zip* m_zip = nullptr;
    mutable QString m_error;
};

// Packs the files into a new archive, each under its bare file name,
// deflate-compressed. Unlike a silent packer, a file that cannot be read
// fails the whole archive: false, with the reason in *error. Built in
// `workFolder` when one is given, as ZipWriter says.
bool ZipFiles(const QString& archivePath, const QStringList& files, QString* error = nullptr,
              const QString& workFolder = {});

} // namespace kv::zip
