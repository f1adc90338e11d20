#include "platform/word/Package.h"

#include "platform/settings/Settings.h"

#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <cstring>
#include <zip.h>

namespace kv::word {

WordError::WordError(const QString& text, const QString& detail)
    : std::runtime_error(text.toStdString()), m_text(text), m_detail(detail)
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

} // namespace

Package Package::read(const QString& path)
{
    if (!QFileInfo::exists(path))
        throw WordError(QStringLiteral("Fails \"%1\" nav atrasts !!!").arg(path));
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive)
        throw WordError(QStringLiteral("Fails \"%1\" nav Office Open XML dokuments !!!").arg(path),
                        zipErrorText(code));
    Package package;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    quint64 total = 0;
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
        QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        const zip_int64_t got = file ? zip_fread(file, bytes.data(), st.size) : -1;
        if (file)
            zip_fclose(file);
        if (got != zip_int64_t(st.size)) {
            zip_discard(archive);
            throw WordError(QStringLiteral("Failu \"%1\" neizdevās nolasīt (daļa %2) !!!").arg(path, name));
        }
        package.m_parts.append({name, bytes});
    }
    zip_discard(archive);
    return package;
}

int Package::indexOf(const QString& name) const
{
    for (int i = 0; i < m_parts.size(); ++i)
        if (m_parts[i].first == name)
            return i;
    return -1;
}

bool Package::has(const QString& name) const
{
    return indexOf(name) >= 0;
}

QByteArray Package::data(const QString& name) const
{
    const int i = indexOf(name);
    return i < 0 ? QByteArray() : m_parts[i].second;
}

void Package::set(const QString& name, const QByteArray& data)
{
    const int i = indexOf(name);
    if (i < 0)
        m_parts.append({name, data});
    else
        m_parts[i].second = data;
}

QStringList Package::names() const
{
    QStringList out;
    for (const auto& part : m_parts)
        out << part.first;
    return out;
}

void Package::write(const QString& path) const
{
    // A filled document may hold personal codes: libzip writes it, and opens
    // it again by name, in the user's private folder, and the finished file
    // is put in place owner-only.
    const QString temporary = kv::settings::newPrivateWorkFile();
    if (temporary.isEmpty())
        throw WordError(QStringLiteral("Failu \"%1\" nevar izveidot !!!").arg(path));
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(temporary).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        QFile::remove(temporary);
        throw WordError(QStringLiteral("Failu \"%1\" nevar izveidot (%2) !!!").arg(path, zipErrorText(code)));
    }
    auto fail = [&](const QString& why) {
        zip_discard(archive);
        QFile::remove(temporary);
        throw WordError(QStringLiteral("Failu \"%1\" neizdevās ierakstīt (%2) !!!").arg(path, why));
    };
    // The content-types part goes first, as office programs expect.
    QList<QPair<QString, QByteArray>> ordered;
    for (const auto& part : m_parts)
        if (part.first == QLatin1String("[Content_Types].xml"))
            ordered.append(part);
    for (const auto& part : m_parts)
        if (part.first != QLatin1String("[Content_Types].xml"))
            ordered.append(part);
    for (const auto& part : ordered) {
        void* copy = std::malloc(size_t(qMax<qsizetype>(part.second.size(), 1)));
        std::memcpy(copy, part.second.constData(), size_t(part.second.size()));
        zip_source_t* source = zip_source_buffer(archive, copy, zip_uint64_t(part.second.size()), 1);
        if (!source) {
            std::free(copy);
            fail(QString::fromUtf8(zip_strerror(archive)));
        }
        if (zip_file_add(archive, part.first.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(source);
            fail(QString::fromUtf8(zip_strerror(archive)));
        }
    }
    if (zip_close(archive) != 0)
        fail(QString::fromUtf8(zip_strerror(archive)));
    if (!kv::settings::placePrivateFile(temporary, path)) {
        throw WordError(QStringLiteral("Failu \"%1\" neizdevās aizstāt (tas varbūt ir atvērts vai aizsargāts) !!!")
                            .arg(path));
    }
}

} // namespace kv::word
