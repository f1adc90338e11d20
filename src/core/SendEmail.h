#pragma once

#include "platform/mail/Smtp.h"

#include <QString>

namespace kv::core {

// Results of SendEmail. 1 alone means sent; every other value is a failure
// whose message the procedure has already shown.
enum SendEmailResult {
    EmailSent = 1,
    EmailConnectFailed = 0,     // the server could not be reached (or its name is unusable)
    EmailAttachmentMissing = -1,
    EmailNoHost = -2,           // N_ISI.HOST_OUT empty
    EmailNoUserName = -3,       // N_ISI.USER_NAME_MAIL empty
    EmailNoSender = -4,         // N_ISI.USER_MAIL empty
    EmailNoRecipients = -5,
    EmailOtherError = -6,       // the message could not be prepared (a bad address, an unreadable file)
    EmailNotSent = -7,          // the server was reached but refused the message or broke off
};

// Sends one message over SMTP with the mail settings of N_ISI: the server
// HOST_OUT ("name" or "name:port", port 25 by default; STARTTLS required, see
// OutgoingMailTls; a login as USER_NAME_MAIL when the installation file holds
// the mail password), the sender USER_MAIL. `recipients` holds one or
// more addresses separated by commas; `attachmentPath` is empty or one file,
// sent under its own name. Subject and body may hold any Latvian text. The
// checks and their messages come in a fixed order; each failure is shown
// through kv::prompts() and returned. Connecting and sending have time
// limits, and the window keeps repainting while the server is awaited.
// TLS for the outgoing server: always required, except for a relay on this
// very host ("localhost", 127.x.x.x, ::1) when the installation allows it.
kv::mail::TlsMode OutgoingMailTls(const QString& host, bool allowPlainLocalRelay);

int SendEmail(const QString& attachmentPath, const QString& body, const QString& recipients, const QString& subject);

} // namespace kv::core
