#pragma once

#include <QtGlobal>

namespace kv::settings {

// Which file a name stood for when it was looked at: its device and inode,
// the same whatever name the file has then or later.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

} // namespace kv::settings
