#pragma once

#include "platform/mail/TlsMode.h"

#include <QString>

namespace kv::ftp {

struct FtpSettings {
    QString host;     // "name" or "name:port"; port 21 when none is given
    QString user;     // empty: anonymous
    QString password; // never logged, never part of a result's text
    bool passive = true;              // the client opens the data connection
    // Explicit TLS (FTPS, "AUTH TLS") for the login and the file alike.
    // Required by default: a server without it (or one whose "AUTH TLS" is
    // stripped on the way) never sees the user name or password. Plain FTP
    // only where the caller allows it (kv::mail::TlsForServer).
    kv::mail::TlsMode tls = kv::mail::TlsMode::Required;
    int connectTimeoutSeconds = 15;   // reaching the server, its greeting and the login
    int transferTimeoutSeconds = 300; // the whole exchange
};

enum class UploadStatus {
    Uploaded,
    InvalidSettings,     // the host text is not a usable server name
    InvalidName,         // nothing is left of the remote name once cleaned
    LocalFileUnreadable, // the local file is missing or cannot be read; nothing was sent
    ConnectFailed,       // unknown host, refused, no greeting in time
    TlsUnavailable,      // TLS is required and the server did not agree to it; no login was sent
    LoginFailed,         // the server refused the user name or password
    FolderFailed,        // the folder could neither be entered nor created
    UploadFailed,        // the server refused the file or the data connection failed
    TimedOut,            // logged in, but the server stopped answering
    Failed,              // anything else
};

struct UploadResult {
    UploadStatus status = UploadStatus::Failed;
    QString detail;     // the server's reply or the transfer library's text; holds no password
    QString remotePath; // where the file was meant to go, as sent to the server

    bool ok() const { return status == UploadStatus::Uploaded; }
};

// Stores `localFile` as `remoteFolder` + "/" + `remoteName`, replacing a file of
// that name. An empty folder or one starting with "/" is taken from the server's
// root, any other from the login folder; missing folders are created. Every
// folder part and the name are cleaned with kv::settings::SafeFileName(), safe as
// a name on any server.
UploadResult upload(const FtpSettings& settings, const QString& localFile, const QString& remoteFolder,
                    const QString& remoteName);

} // namespace kv::ftp
