#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace kv::word {

// A failure of the document layer; the text is a Latvian sentence. The
// detail, when there is one, is the zip library's own words (English), for
// the details of a message, never its text.
class WordError : public std::runtime_error {
public:
    explicit WordError(const QString& text, const QString& detail = {});
    const QString& text() const { return m_text; }
    const QString& detail() const { return m_detail; }

private:
    QString m_text;
    QString m_detail;
};

// An Office Open XML package: the zip container of .docx and .xlsx files,
// held in memory as named parts in their original order.
class Package {
public:
    // What a package may hold when read: a template or workbook is far below
    // this; more means a damaged or hostile file.
    static constexpr qint64 kMaxPartSize = 128LL * 1024 * 1024;
    static constexpr qint64 kMaxPackageSize = 512LL * 1024 * 1024;


    // Throws WordError when the file is missing, is not a zip container or
    // claims parts beyond the limits above.
    static Package read(const QString& path);

    bool has(const QString& name) const;
    QByteArray data(const QString& name) const; // empty when missing
    void set(const QString& name, const QByteArray& data);
    QStringList names() const;

    // Writes the package next to the target and then moves it into place, so
    // a failed write never leaves a half-written file under the target name.
    // Throws WordError.
    void write(const QString& path) const;

private:
    int indexOf(const QString& name) const;
    QList<QPair<QString, QByteArray>> m_parts;
};

} // namespace kv::word
