#pragma once

// One file or folder name made from data (a student's name, an invoice's
// number), safe wherever it is written: in the report folder, on a shared
// Windows folder or on an FTP server.

#include <QString>

namespace kv::settings {

// The most bytes a cleaned name takes in UTF-8. A file system takes 255
// bytes for a name, not 255 letters (a Latvian letter takes two), and the
// work file made beside a file while it is put in place adds a few to its
// name.
inline constexpr int SafeFileNameBytes = 200;

// `name` as one safe file or folder name: folder separators, the characters
// Windows refuses, control and invisible format characters and line
// separators each become "_"; no leading or trailing dots and blanks (so
// never "." or ".."); cut to at most `bytes` bytes in UTF-8 between two
// characters. Latvian letters stay. Empty when nothing is left: the caller
// names its own stand-in.
QString SafeFileName(const QString& name, int bytes = SafeFileNameBytes);

// The longest start of `text` that takes at most `bytes` bytes in UTF-8, cut
// only between two characters as the reader sees them (never inside a
// letter's bytes, nor between a letter and its accent).
QString Utf8Start(const QString& text, int bytes);

} // namespace kv::settings
