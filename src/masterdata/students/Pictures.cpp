/*
 * Converts pictures between files, images and stored bytes. LoadPictureFile checks the size, reads
 * the file and has ToJpeg make the bytes to store; DecodeStoredPicture goes the other way.
 * IsBitmap picks both the decoder and the extension, so the two agree.
 */
#include "masterdata/students/Pictures.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include "core/ui/ImportLines.h"
#include <QPainter>
#include <QtEndian>

namespace kv::masterdata {

bool IsBitmap(const QByteArray& bytes)
{
    // file header (14 bytes) then the DIB header, whose first field is its size
    if (bytes.size() < 26 || !bytes.startsWith("BM"))
        return false;
    // The size field follows the 14-byte file header; the 26-byte minimum above is 14 plus 12, the
    // smallest header size accepted.
    const quint32 dibSize = qFromLittleEndian<quint32>(bytes.constData() + 14);
    switch (dibSize) {
    case 12: case 40: case 52: case 56: case 64: case 108: case 124:
        return true;
    default:
        return false;
    }
}

QImage DecodeStoredPicture(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    return QImage::fromData(bytes, IsBitmap(bytes) ? "BMP" : "JPEG");
}

QByteArray ToJpeg(const QImage& image)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no alpha channel: transparent parts become white, not black
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    flat.save(&buffer, "JPEG", 90);
    return out;
}

LoadedPicture LoadPictureFile(const QString& path)
{
    LoadedPicture p;
    // Tested before reading, so a file over the limit is never decoded.
    if (const QString tooLarge = kv::ui::FileTooLargeMessage(path, kv::ui::MaxPictureFileBytes); !tooLarge.isEmpty()) {
        p.error = tooLarge;
        return p;
    }
    QImageReader reader(path);
    // Turns the pixels as the file's orientation mark says, so the JPEG made from them is already
    // upright.
    reader.setAutoTransform(true);
    p.image = reader.read();
    if (p.image.isNull()) {
        p.error = QStringLiteral("Failu nevar nolasīt kā attēlu !!!\n%1\n\n%2").arg(path, reader.errorString());
        return p;
    }
    p.jpeg = ToJpeg(p.image);
    if (p.jpeg.isEmpty()) {
        p.error = QStringLiteral("Attēlu neizdevās pārveidot JPEG formātā !!!\n%1").arg(path);
        return p;
    }
    p.ok = true;
    return p;
}

QString PictureExtension(const QByteArray& bytes)
{
    return IsBitmap(bytes) ? QStringLiteral("BMP") : QStringLiteral("JPG");
}

} // namespace kv::masterdata
