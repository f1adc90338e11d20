#pragma once

#include "platform/mail/MailMessage.h"
#include "platform/mail/TlsMode.h"

#include <QString>

namespace kv::mail {

struct SmtpSettings {
    QString host;     // "name" or "name:port"; port 25 when none is given
    QString user;     // empty: no login
    QString password; // never logged, never part of a result's text
    TlsMode tls = TlsMode::Required; // plain only where the caller allows it (TlsForServer)
    int connectTimeoutSeconds = 15;   // reaching the server, its greeting and the login
    int transferTimeoutSeconds = 120; // the whole exchange
};

enum class SendStatus {
    Sent,
    InvalidSettings,  // the host text is not a usable server name
    InvalidMessage,   // a bad address, or an attachment missing or unreadable; nothing was sent
    ConnectFailed,    // no working session: unknown host, refused, no answer in time,
                      // greeting or hello refused, STARTTLS failed or missing when required
    AuthFailed,       // the server refused the user name or password
    RecipientRefused, // the server refused a recipient; the message went to nobody
    MessageRefused,   // the server refused the sender or the message itself
    TimedOut,         // the session was open but the server stopped answering
    Failed,           // the connection broke off, or anything else
};

struct SendResult {
    SendStatus status = SendStatus::Failed;
    // The server's reply ("550 5.1.1 ... unknown"), prefixed with the refused
    // address for a refused recipient; else the transfer library's or our own
    // description. Holds no password.
    QString detail;

    bool ok() const { return status == SendStatus::Sent; }
    // Whether the server was reached and greeted us: failures after that are
    // failures of sending, not of connecting.
    bool connected() const
    {
        return status != SendStatus::InvalidSettings && status != SendStatus::InvalidMessage
            && status != SendStatus::ConnectFailed;
    }
};

// Sends one message and waits for the outcome (never longer than the time
// limits allow). Safe to call from a worker thread; each call has its own
// connection.
SendResult send(const SmtpSettings& settings, const Message& message);

} // namespace kv::mail
