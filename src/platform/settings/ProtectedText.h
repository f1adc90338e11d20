#pragma once

#include <QString>
#include <optional>

namespace kv::settings {

// A secret kept in a shared table (the incoming-mail password of the settings
// row) or in the installation file (the outgoing-mail password) is stored
// sealed with the installation key (secretKeyFile(), owner-only, the same copy
// on every workstation), never in clear. The sealed form starts with "kvs1:".
// Nothing when no key can be read or made: the caller must not store the
// secret then.
std::optional<QString> ProtectText(const QString& clear);

struct OpenedText {
    QString text;
    bool readable = true; // false: sealed with a key this workstation lacks
};
// A value without the prefix is an older clear value and comes back as it is.
OpenedText UnprotectText(const QString& stored);

bool IsProtectedForm(const QString& stored);

} // namespace kv::settings
