#pragma once

#include <QString>

namespace kv::mail {

// How a mail or FTP transfer protects the login and the data.
enum class TlsMode {
    Off,       // plain text
    IfOffered, // TLS (STARTTLS, AUTH TLS) when the server offers it, plain otherwise
    Required,  // TLS or no transfer at all: no password leaves in clear
};

// Whether `host` ("name", "name:port", "[::1]:port") names this very
// workstation: "localhost", an IPv4 loopback address (127.0.0.0/8) written
// as the plain dotted four numbers, or ::1. Any other text, even one that
// looks like an address, is a name a resolver may send anywhere. The one
// test for mail and FTP alike.
bool IsThisWorkstation(const QString& host);

// The rule for every outgoing connection that carries a password: TLS is
// required, except for a server on this very workstation when the
// installation allows it there (its traffic never leaves the machine).
TlsMode TlsForServer(const QString& host, bool allowPlainOnThisWorkstation);

} // namespace kv::mail
