/*
 * Packs files and byte arrays into a ZIP archive, and reads entries back, through libzip. The
 * writer opens a work file, the add calls only register sources, and close() does the reading and
 * compressing before the result is moved to its target. An error kept by an add call makes close()
 * discard the archive instead. The reader's read and extract share one loop that hands each piece
 * of an entry to a callback, which either gathers it in memory or writes it to a file.
 */
#include "platform/zip/Zip.h"

#include "platform/settings/Settings.h"
#include "platform/settings/WriteRefusal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <zip.h>

namespace kv::zip {

namespace {

QString errorText(zip_error_t* error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

// A failed zip_open leaves only a code and no archive to ask, so an error object is built around
// it. The text is copied before zip_error_fini, which may free the string it came from.
QString openErrorText(int code)
{
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString text = errorText(&e);
    zip_error_fini(&e);
    return text;
}

} // namespace

// A failure here leaves m_zip null with the reason in m_error; the add calls and close() then
// return false and keep that reason.
ZipWriter::ZipWriter(const QString& archivePath, const QString& workFolder)
    : m_path(archivePath)
{
    // A run's own folder goes with the run, before the user reads what its
    // disk refused: the folder that holds it is named, as it is the same disk.
    const QString named = workFolder.isEmpty() ? QString() : QFileInfo(QDir::cleanPath(workFolder)).absolutePath();
    int notMade = 0;
    m_work = kv::settings::newPrivateWorkFile(workFolder, &notMade);
    if (m_work.isEmpty()) {
        m_error = kv::settings::workFileNotMadeText(archivePath, named, notMade)
                      .value_or(QStringLiteral("Nevar izveidot arhīvu %1").arg(QDir::toNativeSeparators(archivePath)));
        return;
    }
    // For a work folder "/w/run7/" the trailing slash is cleaned away and "/w" is named; without
    // one it is the folder of the work file itself.
    m_workDisk = named.isEmpty() ? QFileInfo(m_work).absolutePath() : named;
    int code = 0;
    // ZIP_TRUNCATE has libzip disregard whatever the work file already holds instead of reading it
    // as an archive.
    m_zip = zip_open(QFile::encodeName(m_work).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!m_zip) {
        m_error = openErrorText(code);
        QFile::remove(m_work);
    }
}

ZipWriter::~ZipWriter()
{
    // close() clears the handle on each way out once it has one, so a handle still here means the
    // archive was never closed. zip_discard drops it without writing.
    if (m_zip) {
        zip_discard(m_zip);
        QFile::remove(m_work);
    }
}

// Takes over the source in every case: a successful zip_file_add hands it to the archive, and
// after a failed one it is still ours and must be freed here. That is why the later compression
// failure doesn't free it. The void pointer keeps libzip's source type out of the header.
bool ZipWriter::addSource(const QString& entryName, void* src)
{
    auto* source = static_cast<zip_source_t*>(src);
    const QByteArray name = entryName.toUtf8();
    // With ZIP_FL_OVERWRITE a second entry of the same name replaces the first instead of failing.
    const zip_int64_t index = zip_file_add(m_zip, name.constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        m_error = errorText(zip_get_error(m_zip));
        zip_source_free(source);
        return false;
    }
    if (zip_set_file_compression(m_zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) != 0) {
        m_error = errorText(zip_get_error(m_zip));
        return false;
    }
    return true;
}

bool ZipWriter::addFile(const QString& entryName, const QString& filePath)
{
    if (!m_zip)
        return false;
    const QFileInfo info(filePath);
    // libzip opens the file only in zip_close, so a missing or unreadable one is caught here,
    // where it can still be named.
    if (!info.isFile() || !info.isReadable()) {
        m_error = QStringLiteral("Nevar nolasīt failu %1").arg(QDir::toNativeSeparators(filePath));
        return false;
    }
    zip_source_t* source = zip_source_file(m_zip, QFile::encodeName(filePath).constData(), 0, -1);
    if (!source) {
        m_error = errorText(zip_get_error(m_zip));
        return false;
    }
    return addSource(entryName, source);
}

bool ZipWriter::addData(const QString& entryName, const QByteArray& data)
{
    if (!m_zip)
        return false;
    // The source keeps a bare pointer to these bytes until zip_close. The stored QByteArray shares
    // the caller's data, and if the caller changes its own array that one detaches, leaving these
    // bytes as they were; the final 0 tells libzip not to free them.
    const QByteArray& kept = m_buffers.emplace_back(data);
    zip_source_t* source = zip_source_buffer(m_zip, kept.constData(), static_cast<zip_uint64_t>(kept.size()), 0);
    if (!source) {
        m_error = errorText(zip_get_error(m_zip));
        return false;
    }
    return addSource(entryName, source);
}

bool ZipWriter::close()
{
    if (!m_zip)
        return false;
    // One failed add condemns the archive even if the caller ignored its result, so an archive
    // lacking an entry is not put in place.
    if (!m_error.isEmpty()) {
        zip_discard(m_zip);
        m_zip = nullptr;
        QFile::remove(m_work);
        return false;
    }
    // libzip writes an empty archive as no file at all; an archive the caller
    // asked for must exist afterwards
    const bool empty = zip_get_num_entries(m_zip, 0) == 0;
    // The registered sources are read and compressed here. Success frees the handle, while failure
    // leaves it to us, so the error is read from it before zip_discard.
    if (zip_close(m_zip) != 0) {
        zip_error_t* error = zip_get_error(m_zip);
        // The archive's own file could not be written (its temporary file
        // made, written, closed or renamed, or a disk that takes no more met
        // on the way): the system's reason, naming the folder whose disk
        // refused it. A file to pack that could not be read is told in the
        // library's words.
        const int code = zip_error_code_zip(error);
        // The second code is an errno only for errors of the system type; for others it means
        // something else and counts as 0 here.
        const int system = zip_error_system_type(error) == ZIP_ET_SYS ? zip_error_code_system(error) : 0;
        const bool written = code == ZIP_ER_WRITE || code == ZIP_ER_TMPOPEN || code == ZIP_ER_CLOSE
            || code == ZIP_ER_RENAME || kv::settings::diskRefusesWrites(system);
        m_error = written && system != 0
            ? kv::settings::workFileNotWrittenText(m_path, m_workDisk, system)
            : errorText(error);
        zip_discard(m_zip);
        m_zip = nullptr;
        QFile::remove(m_work);
        return false;
    }
    // The handle is already freed, and clearing it keeps the destructor from discarding it again.
    // The buffers can go only now, as zip_close was reading them.
    m_zip = nullptr;
    m_buffers.clear();
    int refused = 0;
    bool ok = false;
    if (empty) {
        // the end-of-central-directory record of an archive with no entries
        static const char kEmpty[22] = {'P', 'K', 5, 6};
        // Nothing was written to the work file for an empty archive, so the record goes straight
        // to the target and the work file is dropped.
        QFile::remove(m_work);
        ok = kv::settings::writePrivateFile(m_path, QByteArray(kEmpty, sizeof kEmpty), nullptr, &refused);
    } else {
        ok = kv::settings::placePrivateFile(m_work, m_path, nullptr, &refused);
    }
    if (!ok)
        m_error = kv::settings::notWrittenText(m_path, refused);
    return ok;
}

ZipReader::ZipReader(const QString& archivePath)
{
    int code = 0;
    // ZIP_CHECKCONS adds stricter consistency checks, so an archive whose headers disagree is
    // refused on opening, not midway through a read.
    m_zip = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!m_zip)
        m_error = openErrorText(code);
}

ZipReader::~ZipReader()
{
    // Nothing was changed, so the handle is discarded rather than closed.
    if (m_zip)
        zip_discard(m_zip);
}

QStringList ZipReader::entryNames() const
{
    QStringList names;
    if (!m_zip)
        return names;
    const zip_int64_t n = zip_get_num_entries(m_zip, 0);
    // An entry whose name libzip can't give is skipped, so the list may be shorter than the entry
    // count.
    for (zip_int64_t i = 0; i < n; ++i)
        if (const char* name = zip_get_name(m_zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS))
            names << QString::fromUtf8(name);
    return names;
}

qint64 ZipReader::entrySize(const QString& entryName) const
{
    if (!m_zip)
        return -1;
    zip_stat_t st;
    // The valid mask tells which fields libzip filled in; the size means nothing without its bit.
    if (zip_stat(m_zip, entryName.toUtf8().constData(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return -1;
    return static_cast<qint64>(st.size);
}

// False also covers a closed archive and an unknown entry, so it doesn't prove that the entry
// exists uncompressed.
bool ZipReader::isDeflated(const QString& entryName) const
{
    if (!m_zip)
        return false;
    zip_stat_t st;
    if (zip_stat(m_zip, entryName.toUtf8().constData(), 0, &st) != 0 || !(st.valid & ZIP_STAT_COMP_METHOD))
        return false;
    return st.comp_method == ZIP_CM_DEFLATE;
}

namespace {

// Feeds an entry to the sink in pieces of at most 64 KiB: 100000 bytes can come as 65536 and
// 34464. Failures of libzip are put in error here, but a sink that returns false must set its own
// reason. Pieces already passed on are not taken back, so the caller discards them on failure.
template <typename Sink>
bool readEntry(::zip* archive, const QString& entryName, QString& error, Sink sink)
{
    zip_file_t* file = zip_fopen(archive, entryName.toUtf8().constData(), 0);
    if (!file) {
        error = errorText(zip_get_error(archive));
        return false;
    }
    char buffer[64 * 1024];
    bool ok = true;
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        // Damaged data or a checksum mismatch shows up as a negative count, possibly after good
        // pieces, so only a count of 0 ends the entry successfully.
        if (n < 0) {
            error = errorText(zip_file_get_error(file));
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (!sink(buffer, n)) {
            ok = false;
            break;
        }
    }
    zip_fclose(file);
    return ok;
}

} // namespace

// An empty entry gives an empty array, while a failure gives nullopt, so callers can tell the two
// apart.
std::optional<QByteArray> ZipReader::read(const QString& entryName) const
{
    if (!m_zip)
        return std::nullopt;
    QByteArray data;
    const bool ok = readEntry(m_zip, entryName, m_error, [&](const char* p, qint64 n) {
        data.append(p, n);
        return true;
    });
    if (!ok)
        return std::nullopt;
    return data;
}

bool ZipReader::extract(const QString& entryName, const QString& targetPath) const
{
    if (!m_zip)
        return false;
    // QSaveFile collects the data beside the target and replaces it only on commit(). Each earlier
    // return destroys it uncommitted, which leaves an existing target as it was.
    QSaveFile out(targetPath);
    if (!out.open(QIODevice::WriteOnly)) {
        m_error = out.errorString();
        return false;
    }
    const bool ok = readEntry(m_zip, entryName, m_error, [&](const char* p, qint64 n) {
        if (out.write(p, n) == n)
            return true;
        m_error = out.errorString();
        return false;
    });
    if (!ok)
        return false;
    if (!out.commit()) {
        m_error = out.errorString();
        return false;
    }
    return true;
}

bool ZipFiles(const QString& archivePath, const QStringList& files, QString* error, const QString& workFolder)
{
    ZipWriter writer(archivePath, workFolder);
    bool ok = writer.isOpen();
    for (const QString& f : files) {
        if (!ok)
            break;
        // Folders are dropped from the names, so "a/x.txt" and "b/x.txt" share the entry "x.txt"
        // and the later one is kept.
        ok = writer.addFile(QFileInfo(f).fileName(), f);
    }
    // After a failed add close() is not called; the writer's destructor then discards the archive.
    // An empty list still reaches close() and yields an empty archive.
    ok = ok && writer.close();
    if (!ok && error)
        *error = writer.errorString();
    return ok;
}

} // namespace kv::zip
