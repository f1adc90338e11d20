#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

// Reads a received message back the way a mail program would: unfolds
// headers, decodes RFC 2047 words and RFC 2231 parameters, splits multipart
// bodies and undoes base64 / quoted-printable. Written for the tests from the
// RFCs, independently of the writer it checks.
namespace kv::test {

struct MimePart {
    QList<QPair<QByteArray, QByteArray>> headers; // lower-case name, unfolded value
    QByteArray body;                              // still transfer-encoded
    QList<MimePart> parts;                        // parts of a multipart body

    QByteArray header(const QByteArray& name) const; // name in any letter case
    int headerCount(const QByteArray& name) const;
    QString decodedHeader(const QByteArray& name) const;
    QString mimeType() const; // lower-case "type/subtype"
    // Parameters of a header ("boundary", "filename"), fully decoded.
    QMap<QString, QString> params(const QByteArray& name) const;
    QByteArray content() const; // body with its transfer encoding undone
};

MimePart parseMime(const QByteArray& data);
QString decodeWords(const QByteArray& value);

} // namespace kv::test
