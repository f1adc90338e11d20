#pragma once

#include <QByteArray>
#include <QString>

namespace kv::cp1257 {

// Code page 1257 (Baltic). Characters the code page lacks become "?".
QByteArray encode(const QString& text);
QString decode(const QByteArray& bytes);
bool canEncode(const QString& text);

// Text of a file: UTF-8 when it starts with a UTF-8 byte-order mark (the mark
// dropped), UTF-16 with its mark, otherwise code page 1257.
QString decodeFile(const QByteArray& bytes);

} // namespace kv::cp1257
