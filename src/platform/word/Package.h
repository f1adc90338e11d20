#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>

class QIODevice;
struct zip;

namespace kv::word {

// A failure of the document layer; the text is a Latvian sentence. The
// detail, when there is one, is the zip library's or the system's own words,
// for the details of a message, never its text. A file the system did not
// take carries the system's error number (kv::settings::diskRefusesWrites).
class WordError : public std::runtime_error {
public:
    explicit WordError(const QString& text, const QString& detail = {}, int systemError = 0);
    const QString& text() const { return m_text; }
    const QString& detail() const { return m_detail; }
    int systemError() const { return m_systemError; }

private:
    QString m_text;
    QString m_detail;
    int m_systemError = 0;
};

// An Office Open XML package: the zip container of .docx and .xlsx files,
// held in memory as named parts in their original order.
class Package {
public:
    // What a package may hold when read: a template or workbook is far below
    // this; more means a damaged or hostile file.
    static constexpr qint64 kMaxPartSize = 128LL * 1024 * 1024;
    static constexpr qint64 kMaxPackageSize = 512LL * 1024 * 1024;


    // Throws WordError when the file is missing, is not a zip container,
    // claims parts beyond the limits above or holds a damaged part (one whose
    // checksum fails, or whose compressed data does not decompress): each
    // part is checked whole, so only sound parts are ever copied on.
    static Package read(const QString& path);

    // Reads every part of the package at `path` to its end, one after the
    // other, holding none of it whole: for a package of any size that the
    // program wrote itself, which the limits above for outside files do not
    // fit. `look` is given each part's name, its size and the part to read
    // (in order, as much of it as it wants; the rest is read after it, as
    // only at its end the zip library checks the part's checksum), and
    // answers whether to go on to the next part. Throws WordError as read()
    // does for a file that is no zip container, before `look` is given any
    // part, and for a part that does not read to its end, once `look` was
    // given it; its detail is the zip library's words.
    static void readEach(const QString& path,
                         const std::function<bool(const QString& name, qint64 size, QIODevice& part)>& look);

    // A part is named as the package format compares part names: its ASCII
    // letters in any case are one name ("word/media/Image1.png" is
    // "word/media/image1.png"), as they are for a package read. Setting a
    // part there already keeps the name it has.
    bool has(const QString& name) const;
    // Whether `a` and `b` are one name as the package format compares part
    // names: in a package, and in what names its parts (a content type's
    // part name, a file extension).
    static bool sameName(const QString& a, const QString& b);
    QByteArray data(const QString& name) const; // empty when missing
    void set(const QString& name, const QByteArray& data);
    QStringList names() const;

    // Writes the package next to the target and then moves it into place, so
    // a failed write never leaves a half-written file under the target name.
    // A part still as it was read is copied as the file held it, compressed
    // or stored; only the others are compressed. Throws WordError.
    void write(const QString& path) const;

private:
    friend class KeptPackages;
    static Package unpack(::zip* archive, const QString& path);
    struct Part {
        QString name;
        QByteArray data;
        // The part as the file read holds it, deflate-compressed, with its
        // checksum, while `data` is still what was read; empty otherwise.
        QByteArray deflated;
        quint32 crc = 0;
        // the file read holds it stored, not compressed, and `data` is still what was read
        bool stored = false;
    };
    int indexOf(const QString& name) const;
    QList<Part> m_parts;
};

// While one lives, Package::read of a file that holds the very bytes of a
// package read before in its life gives that package again, without
// unpacking it: a run of documents unpacks its templates once, and still
// sees a template changed meanwhile. It keeps the last few packages of
// files up to kMaxKeptFile, for the thread that made it, until it ends.
class KeptPackages {
public:
    static constexpr int kKept = 4;
    static constexpr qint64 kMaxKeptFile = 32LL * 1024 * 1024;

    KeptPackages();
    ~KeptPackages();
    KeptPackages(const KeptPackages&) = delete;
    KeptPackages& operator=(const KeptPackages&) = delete;

private:
    friend class Package;
    static KeptPackages*& current();
    std::optional<Package> read(const QString& path);
    KeptPackages* m_outer;
    QList<QPair<QByteArray, Package>> m_packages; // the file's bytes, its package; the latest first
};

} // namespace kv::word
