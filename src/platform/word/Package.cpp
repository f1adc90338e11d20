#include "platform/word/Package.h"

#include "platform/settings/Settings.h"
#include "platform/settings/WriteRefusal.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>
#include <zip.h>
#include <zlib.h>

namespace kv::word {

WordError::WordError(const QString& text, const QString& detail, int systemError)
    : std::runtime_error(text.toStdString()), m_text(text), m_detail(detail), m_systemError(systemError)
{
}

namespace {

QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// One deflate state for the thread, kept from part to part and from one
// document to the next: zlib's state takes some 260 KB, and made and zeroed
// anew for every part of every document it cost a run of documents more
// than their content.
class Deflater {
public:
    Deflater()
    {
        m_ready = deflateInit2(&m_stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater()
    {
        if (m_ready)
            deflateEnd(&m_stream);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // `data` as a zip entry holds it (raw deflate); nothing when zlib fails.
    std::optional<QByteArray> deflate(const QByteArray& data)
    {
        if (!m_ready || quint64(data.size()) > UINT_MAX || deflateReset(&m_stream) != Z_OK)
            return std::nullopt;
        QByteArray out(qsizetype(deflateBound(&m_stream, uLong(data.size()))), Qt::Uninitialized);
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
        m_stream.avail_in = uInt(data.size());
        m_stream.next_out = reinterpret_cast<Bytef*>(out.data());
        m_stream.avail_out = uInt(out.size());
        if (::deflate(&m_stream, Z_FINISH) != Z_STREAM_END)
            return std::nullopt;
        out.resize(qsizetype(m_stream.total_out));
        return out;
    }

private:
    z_stream m_stream{};
    bool m_ready = false;
};

Deflater& threadDeflater()
{
    thread_local Deflater deflater;
    return deflater;
}

// A part handed to libzip compressed already, with its size and checksum, as
// libzip takes compressed data from a source: written as it stands, never
// decompressed or compressed again.
struct DeflatedPart {
    QByteArray bytes;
    zip_uint64_t size = 0;
    zip_uint32_t crc = 0;
    zip_uint64_t at = 0;
    zip_error_t error{};
};

zip_int64_t readDeflatedPart(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* part = static_cast<DeflatedPart*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        part->at = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        const zip_uint64_t n = std::min<zip_uint64_t>(length, zip_uint64_t(part->bytes.size()) - part->at);
        std::memcpy(data, part->bytes.constData() + part->at, size_t(n));
        part->at += n;
        return zip_int64_t(n);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        if (length < sizeof(zip_stat_t)) {
            zip_error_set(&part->error, ZIP_ER_INVAL, 0);
            return -1;
        }
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_ENCRYPTION_METHOD;
        st->size = part->size;
        st->comp_size = zip_uint64_t(part->bytes.size());
        st->comp_method = ZIP_CM_DEFLATE;
        st->crc = part->crc;
        st->encryption_method = ZIP_EM_NONE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&part->error, data, length);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&part->error);
        delete part;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&part->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

zip_source_t* deflatedSource(zip_t* archive, const QByteArray& bytes, qsizetype size, quint32 crc)
{
    auto* part = new DeflatedPart{bytes, zip_uint64_t(size), crc, 0, {}};
    zip_error_init(&part->error);
    zip_source_t* source = zip_source_function(archive, readDeflatedPart, part);
    if (!source) {
        zip_error_fini(&part->error);
        delete part;
    }
    return source;
}

// A copy of `data` that libzip owns and frees. An empty part has no buffer:
// libzip keeps no buffer of length 0, and would never free one given it.
zip_source_t* bufferSource(zip_t* archive, const QByteArray& data)
{
    if (data.isEmpty())
        return zip_source_buffer(archive, nullptr, 0, 0);
    void* copy = std::malloc(size_t(data.size()));
    if (!copy)
        return nullptr;
    std::memcpy(copy, data.constData(), size_t(data.size()));
    zip_source_t* source = zip_source_buffer(archive, copy, zip_uint64_t(data.size()), 1);
    if (!source)
        std::free(copy);
    return source;
}

// An archive in memory: over `size` bytes at `data`, or a new one
// (ZIP_TRUNCATE) that its close writes into `memory`, the source it stands
// on; the archive frees the source with it. Null, with libzip's words in
// `why`, when libzip refuses.
zip_t* openInMemory(const void* data, zip_uint64_t size, int flags, zip_source_t*& memory, QString& why)
{
    zip_error_t error;
    zip_error_init(&error);
    memory = zip_source_buffer_create(data, size, 0, &error);
    zip_t* archive = memory ? zip_open_from_source(memory, flags, &error) : nullptr;
    if (!archive) {
        why = QString::fromUtf8(zip_error_strerror(&error));
        if (memory)
            zip_source_free(memory);
        memory = nullptr;
    }
    zip_error_fini(&error);
    return archive;
}

// What an archive made in memory holds once it is closed.
std::optional<QByteArray> contents(zip_source_t* memory)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(memory, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || zip_source_open(memory) != 0)
        return std::nullopt;
    QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
    const bool whole = zip_source_read(memory, bytes.data(), st.size) == zip_int64_t(st.size);
    zip_source_close(memory);
    return whole ? std::optional<QByteArray>(bytes) : std::nullopt;
}

// A part's name as the package format compares part names: its ASCII
// letters in any case are one name (every other character as it is).
QByteArray comparedName(const QString& name)
{
    return name.toUtf8().toLower();
}

// One part of an open archive, read in order as a device: the zip library
// checks the part's checksum only once it is read to its end, so a part is
// whole only when readToEnd() says so.
class PartReader : public QIODevice {
public:
    PartReader(zip_t* archive, zip_uint64_t index, zip_uint64_t size)
        : m_archive(archive), m_file(zip_fopen_index(archive, index, 0)), m_size(size)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    ~PartReader() override
    {
        if (m_file)
            zip_fclose(m_file);
    }
    PartReader(const PartReader&) = delete;
    PartReader& operator=(const PartReader&) = delete;

    bool isSequential() const override { return true; }
    // Reads what is left of the part: true when it ended where its size
    // says, its checksum right.
    bool readToEnd()
    {
        char piece[16 * 1024];
        while (!m_failed && !m_ended)
            read(piece, sizeof piece);
        return !m_failed && m_read == m_size;
    }
    // Whether a read of the part failed: it is damaged or could not be read.
    bool failed() const { return m_failed; }
    // The zip library's word on the part, once a read failed.
    zip_error_t* error() const { return m_file ? zip_file_get_error(m_file) : zip_get_error(m_archive); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (!m_file) {
            m_failed = true;
            return -1;
        }
        // The zip library may give less than asked before the part's end
        // (and its error at the next read): asked again, so that a short
        // piece is never taken for the end.
        qint64 got = 0;
        while (got < maxSize && !m_ended) {
            const zip_int64_t n = zip_fread(m_file, data + got, zip_uint64_t(maxSize - got));
            if (n < 0) {
                m_failed = true;
                return -1;
            }
            m_ended = n == 0;
            got += n;
        }
        m_read += zip_uint64_t(got);
        return got;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    zip_t* m_archive;
    zip_file_t* m_file;
    zip_uint64_t m_size;
    zip_uint64_t m_read = 0;
    bool m_ended = false;
    bool m_failed = false;
};

// The refusal of the part `name` of the file `path` that did not read whole:
// a part sound but locked with a password, or packed in a way the zip
// library does not unpack, is no damage and is said for what it is.
WordError unreadPart(const PartReader& part, const zip_stat_t& st, const QString& path, const QString& name)
{
    zip_error_t* error = part.error();
    const int code = zip_error_code_zip(error);
    const QString why = code == ZIP_ER_OK ? QString() : QString::fromUtf8(zip_error_strerror(error));
    const bool encrypted = ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
        || code == ZIP_ER_ENCRNOTSUPP || code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD;
    QString text = QStringLiteral("Fails \"%1\" ir bojāts (daļa %2) !!!");
    if (code == ZIP_ER_READ)
        text = QStringLiteral("Failu \"%1\" neizdevās nolasīt (daļa %2) !!!");
    else if (encrypted)
        text = QStringLiteral("Fails \"%1\" ir šifrēts (daļa %2) !!!");
    else if (code == ZIP_ER_COMPNOTSUPP)
        text = QStringLiteral("Fails \"%1\" ir saspiests veidā, ko programma nevar nolasīt (daļa %2) !!!");
    return WordError(text.arg(path, name), why);
}

// An archive read, discarded with its owner.
struct DiscardArchive {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using HeldArchive = std::unique_ptr<zip_t, DiscardArchive>;

HeldArchive openArchive(const QString& path)
{
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive)
        throw WordError(QStringLiteral("Fails \"%1\" nav Office Open XML dokuments !!!").arg(path),
                        zipErrorText(code));
    return HeldArchive(archive);
}

} // namespace

Package Package::read(const QString& path)
{
    if (!QFileInfo::exists(path))
        throw WordError(QStringLiteral("Fails \"%1\" nav atrasts !!!").arg(path));
    if (KeptPackages* kept = KeptPackages::current())
        if (std::optional<Package> package = kept->read(path))
            return *package;
    return unpack(openArchive(path).release(), path);
}

void Package::readEach(const QString& path,
                       const std::function<bool(const QString& name, qint64 size, QIODevice& part)>& look)
{
    const HeldArchive archive = openArchive(path);
    // Every part's entry first: one the directory does not tell is the
    // file's damage, found before any part is read.
    std::vector<zip_stat_t> entries(size_t(std::max<zip_int64_t>(zip_get_num_entries(archive.get(), 0), 0)));
    for (size_t i = 0; i < entries.size(); ++i) {
        zip_stat_t& st = entries[i];
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), i, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            throw WordError(QStringLiteral("Fails \"%1\" ir bojāts !!!").arg(path),
                            QString::fromUtf8(zip_strerror(archive.get())));
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const zip_stat_t& st = entries[i];
        const QString name = (st.valid & ZIP_STAT_NAME) && st.name ? QString::fromUtf8(st.name) : QString();
        PartReader part(archive.get(), i, st.size);
        const bool goOn = look(name, qint64(st.size), part);
        if (part.failed() || (goOn && !part.readToEnd()))
            throw unreadPart(part, st, path, name);
        if (!goOn)
            return;
    }
}

Package Package::unpack(zip_t* archive, const QString& path)
{
    Package package;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    quint64 total = 0;
    QSet<QByteArray> seen; // part names as the package format compares them (comparedName)
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &st) != 0)
            continue;
        // The sizes come from the file itself: a damaged or hostile one must
        // not make us allocate whatever it claims.
        total += st.size;
        // the entry's name belongs to the archive: copied before it is closed
        const QString name = (st.valid & ZIP_STAT_NAME) && st.name ? QString::fromUtf8(st.name) : QString();
        if (!(st.valid & ZIP_STAT_SIZE) || st.size > quint64(kMaxPartSize) || total > quint64(kMaxPackageSize)) {
            zip_discard(archive);
            throw WordError(QStringLiteral("Fails \"%1\" ir bojāts vai par lielu (daļa %2) !!!").arg(path, name));
        }
        // A part twice (what appending a changed copy to the file leaves) is
        // one part with two contents, and readers differ in which they take:
        // one would be filled and the other written over it. A folder's
        // entry is no part.
        if (!name.endsWith(u'/')) {
            const QByteArray compared = comparedName(name);
            if (seen.contains(compared)) {
                zip_discard(archive);
                throw WordError(QStringLiteral("Fails \"%1\" ir bojāts (daļa %2 atkārtojas) !!!").arg(path, name));
            }
            seen.insert(compared);
        }
        QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
        std::optional<WordError> unread;
        {
            // Read to its end: only there does the zip library check the
            // part's checksum, and a damaged part copied on as it stands
            // would make every document of the template one no office
            // program opens.
            PartReader reader(archive, zip_uint64_t(i), st.size);
            if (reader.read(bytes.data(), qint64(st.size)) != qint64(st.size) || !reader.readToEnd())
                unread = unreadPart(reader, st, path, name);
        }
        if (unread) {
            zip_discard(archive);
            throw *unread;
        }
        Part part{name, bytes, {}, 0, false};
        // Read whole and checked above, its compressed bytes are whole too:
        // kept, so that a part the document does not change is written again
        // without compressing it anew; a stored part is written stored.
        part.stored = (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_STORE
            && (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method == ZIP_EM_NONE;
        const bool deflated = (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_DEFLATE
            && (st.valid & ZIP_STAT_COMP_SIZE) && st.comp_size <= quint64(kMaxPartSize) && (st.valid & ZIP_STAT_CRC)
            && (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method == ZIP_EM_NONE;
        if (deflated) {
            QByteArray raw(qsizetype(st.comp_size), Qt::Uninitialized);
            zip_file_t* compressed = zip_fopen_index(archive, zip_uint64_t(i), ZIP_FL_COMPRESSED);
            if (compressed && zip_fread(compressed, raw.data(), st.comp_size) == zip_int64_t(st.comp_size)) {
                part.deflated = raw;
                part.crc = st.crc;
            }
            if (compressed)
                zip_fclose(compressed);
        }
        package.m_parts.append(part);
    }
    zip_discard(archive);
    return package;
}

KeptPackages::KeptPackages() : m_outer(current())
{
    current() = this;
}

KeptPackages::~KeptPackages()
{
    current() = m_outer;
}

KeptPackages*& KeptPackages::current()
{
    thread_local KeptPackages* kept = nullptr;
    return kept;
}

std::optional<Package> KeptPackages::read(const QString& path)
{
    QFile file(path);
    if (file.size() > kMaxKeptFile || !file.open(QIODevice::ReadOnly))
        return std::nullopt; // read as any other file, which says what is wrong
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    for (qsizetype i = 0; i < m_packages.size(); ++i) {
        if (m_packages[i].first == bytes) {
            m_packages.move(i, 0);
            return m_packages[0].second;
        }
    }
    zip_source_t* source = nullptr;
    QString why;
    // the archive frees its source with it
    zip_t* archive = openInMemory(bytes.constData(), zip_uint64_t(bytes.size()), ZIP_RDONLY, source, why);
    if (!archive)
        throw WordError(QStringLiteral("Fails \"%1\" nav Office Open XML dokuments !!!").arg(path), why);
    const Package package = Package::unpack(archive, path);
    m_packages.prepend({bytes, package});
    if (m_packages.size() > kKept)
        m_packages.removeLast();
    return package;
}

int Package::indexOf(const QString& name) const
{
    const QByteArray compared = comparedName(name);
    for (int i = 0; i < m_parts.size(); ++i)
        if (m_parts[i].name.size() == name.size() && comparedName(m_parts[i].name) == compared)
            return i;
    return -1;
}

bool Package::has(const QString& name) const
{
    return indexOf(name) >= 0;
}

bool Package::sameName(const QString& a, const QString& b)
{
    return a.size() == b.size() && comparedName(a) == comparedName(b);
}

QByteArray Package::data(const QString& name) const
{
    const int i = indexOf(name);
    return i < 0 ? QByteArray() : m_parts[i].data;
}

void Package::set(const QString& name, const QByteArray& data)
{
    const int i = indexOf(name);
    if (i < 0)
        m_parts.append({name, data, {}, 0, false});
    else
        m_parts[i] = {m_parts[i].name, data, {}, 0, false}; // under the name the relationships give it
}

QStringList Package::names() const
{
    QStringList out;
    for (const auto& part : m_parts)
        out << part.name;
    return out;
}

void Package::write(const QString& path) const
{
    // The archive is made in memory: no library opens a file of it by name.
    zip_source_t* memory = nullptr;
    QString opened;
    zip_t* archive = openInMemory(nullptr, 0, ZIP_TRUNCATE, memory, opened);
    if (!archive)
        throw WordError(QStringLiteral("Failu \"%1\" nevar izveidot (%2) !!!").arg(path, opened));
    // kept past the archive's close, which writes into it
    zip_source_keep(memory);
    auto fail = [&](const QString& why) {
        zip_discard(archive);
        zip_source_free(memory);
        throw WordError(QStringLiteral("Failu \"%1\" neizdevās ierakstīt (%2) !!!").arg(path, why));
    };
    // The content-types part goes first, as office programs expect.
    QList<const Part*> ordered;
    for (const Part& part : m_parts)
        if (part.name == QLatin1String("[Content_Types].xml"))
            ordered.append(&part);
    for (const Part& part : m_parts)
        if (part.name != QLatin1String("[Content_Types].xml"))
            ordered.append(&part);
    for (const Part* part : ordered) {
        QByteArray deflated = part->deflated;
        quint32 crc = part->crc;
        if (deflated.isEmpty() && !part->stored) {
            const std::optional<QByteArray> packed = threadDeflater().deflate(part->data);
            if (!packed)
                fail(QStringLiteral("neizdevās saspiest daļu %1").arg(part->name));
            // what compression does not make smaller (a picture) is stored as it is
            if (packed->size() < part->data.size()) {
                deflated = *packed;
                crc = quint32(crc32_z(0, reinterpret_cast<const Bytef*>(part->data.constData()),
                                      z_size_t(part->data.size())));
            }
        }
        const bool stored = deflated.isEmpty();
        zip_source_t* source = stored ? bufferSource(archive, part->data)
                                      : deflatedSource(archive, deflated, part->data.size(), crc);
        if (!source)
            fail(QString::fromUtf8(zip_strerror(archive)));
        const zip_int64_t index =
            zip_file_add(archive, part->name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(source);
            fail(QString::fromUtf8(zip_strerror(archive)));
        }
        if (stored && zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0) != 0)
            fail(QString::fromUtf8(zip_strerror(archive)));
    }
    if (zip_close(archive) != 0)
        fail(QString::fromUtf8(zip_strerror(archive)));
    const std::optional<QByteArray> bytes = contents(memory);
    zip_source_free(memory);
    // A filled document may hold personal codes: it is written owner-only
    // in the user's private folder and put in place when complete.
    // The work file's disk may be another than the target's: what it
    // refuses names its folder.
    int notMade = 0;
    const QString temporary = bytes ? kv::settings::newPrivateWorkFile({}, &notMade) : QString();
    if (temporary.isEmpty()) {
        if (const std::optional<QString> text = kv::settings::workFileNotMadeText(path, {}, notMade))
            throw WordError(*text, {}, notMade);
        throw WordError(QStringLiteral("Failu \"%1\" nevar izveidot !!!").arg(path));
    }
    const int fd = ::open(QFile::encodeName(temporary).constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    const int failed = fd < 0 ? errno : kv::settings::writeFully(fd, *bytes);
    if (fd >= 0)
        ::close(fd);
    if (failed != 0) {
        QFile::remove(temporary);
        throw WordError(kv::settings::workFileNotWrittenText(path, QFileInfo(temporary).absolutePath(), failed), {},
                        failed);
    }
    QString why;
    int refused = 0;
    if (!kv::settings::placePrivateFile(temporary, path, &why, &refused)) {
        const QString text = kv::settings::notWrittenText(path, refused);
        // the system's words are in the text unless it says why in words of its own
        throw WordError(text, text.contains(why) ? QString() : why, refused);
    }
}

} // namespace kv::word
