#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The pieces of MIME text the message writer needs. Every function returns
// bytes that are plain ASCII and never contain a bare line break.
namespace kv::mail::mime {

// Replaces line breaks and other control characters with spaces, so a value
// can never start a header of its own.
QString singleLine(const QString& text);

// Header text: kept as it is when short printable ASCII, otherwise RFC 2047
// encoded words ("=?UTF-8?B?...?=") folded onto lines of at most 78
// characters. `used` is the length of the header name and ": " before it.
QByteArray headerText(const QString& text, int used);

// A display name for From/To: a quoted string, or encoded words.
QByteArray displayName(const QString& name);

// Name parameters for an attachment: `name` for Content-Type and `filename`
// for Content-Disposition. ASCII names are quoted strings; other names use
// RFC 2231 (filename*0*=UTF-8''...) with an encoded-word `name` for older
// readers. Each starts with ";" and carries its own folding.
QByteArray contentTypeName(const QString& fileName);
QByteArray dispositionFileName(const QString& fileName);

// Base64 in lines of 76 characters, each ended by CRLF.
QByteArray base64Lines(const QByteArray& data);

// "Tue, 01 Jul 2025 10:00:00 +0300".
QByteArray dateValue(const QDateTime& moment);

// Any line break form to CRLF.
QString crlf(const QString& text);

} // namespace kv::mail::mime
