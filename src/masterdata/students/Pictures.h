#pragma once

// Pictures kept in the database (the student's photo, scanned documents,
// archive scans): written as JPEG; a stored picture whose bytes are a
// bitmap is shown as a bitmap, any other as JPEG.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace kv::masterdata {

// Whether the bytes are a Windows bitmap ("BM", then a known header size).
bool IsBitmap(const QByteArray& bytes);
// The picture of stored bytes; a null image for no bytes or bytes that do not decode.
QImage DecodeStoredPicture(const QByteArray& bytes);
// The picture as JPEG bytes, as every picture is stored.
QByteArray ToJpeg(const QImage& image);

struct LoadedPicture {
    bool ok = false;
    QImage image;
    QByteArray jpeg;
    QString error; // why the file is not taken, in Latvian
};
// Reads a picture file of any format Qt knows and converts it to JPEG.
LoadedPicture LoadPictureFile(const QString& path);

// The extension of the picture's own format: "BMP" for a bitmap, else "JPG".
QString PictureExtension(const QByteArray& bytes);

} // namespace kv::masterdata
