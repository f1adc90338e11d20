#pragma once

#include "platform/mail/Smtp.h"

#include <QString>

class QWidget;

namespace kv::db {
class Transaction;
}

namespace kv::core {

// Results of SendEmail. 1 alone means sent; every other value is a failure.
enum SendEmailResult {
    EmailSent = 1,
    EmailConnectFailed = 0,     // the server could not be reached (or its name is unusable)
    EmailAttachmentMissing = -1,
    EmailNoHost = -2,           // N_ISI.HOST_OUT empty
    EmailNoUserName = -3,       // N_ISI.USER_NAME_MAIL empty
    EmailNoSender = -4,         // N_ISI.USER_MAIL empty
    EmailNoRecipients = -5,
    EmailOtherError = -6,       // the message could not be prepared (a bad address, an unreadable file,
                                // a mail password this workstation cannot read)
    EmailNotSent = -7,          // the server was reached but refused the message or broke off
};

// What a sending came to. The mail routines never ask or tell the user
// anything themselves: the caller decides what to show (ShowEmailResult shows
// the usual message).
struct EmailResult {
    int code = EmailOtherError; // a SendEmailResult
    QString message;            // the sentence for the user; empty when sent
    // The mail settings are missing or unreadable on this workstation: no
    // other message can go out either until they are set.
    bool settingsMissing = false;
    bool sent() const { return code == EmailSent; }
};

// TLS for the outgoing server: always required, except for a relay on this
// very host ("localhost", 127.x.x.x, ::1) when the installation allows it.
kv::mail::TlsMode OutgoingMailTls(const QString& host, bool allowPlainLocalRelay);

// The outgoing mail settings: the server HOST_OUT of N_ISI ("name" or
// "name:port", port 25 by default; STARTTLS as OutgoingMailTls says; a login
// as USER_NAME_MAIL when the installation file holds the mail password) and
// the sender USER_MAIL.
struct EmailSetup {
    EmailResult refusal;      // code EmailSent when the settings are complete
    kv::mail::SmtpSettings smtp;
    QString sender;
    bool passwordUnreadable = false; // sealed with another installation's key
    bool ready() const { return refusal.sent(); }
};

// Reads the settings in `tr` (the database: call it on the thread that owns
// the connection). A missing server, user name or sender is the refusal.
EmailSetup ReadEmailSetup(kv::db::Transaction& tr);

// Sends one message with settings read before. Touches neither the database
// nor a window, so it may run on a worker thread; it waits for the server
// (connecting and sending have time limits). `recipients` holds one or more
// addresses separated by commas; `attachmentPath` is empty or one file, sent
// under its own name. Subject and body may hold any Latvian text.
EmailResult SendPreparedEmail(const EmailSetup& setup, const QString& attachmentPath, const QString& body,
                              const QString& recipients, const QString& subject);

// Both steps on the window thread, in the old fixed order of the checks
// (the attachment, the server, the user name, the sender, the recipients,
// the password); the windows keep repainting while the server is awaited.
EmailResult SendEmail(const QString& attachmentPath, const QString& body, const QString& recipients,
                      const QString& subject);

// Shows a result that is not "sent" through the prompts seam (a missing
// setting as a warning, a failed sending as an error); nothing for "sent".
void ShowEmailResult(const EmailResult& result, QWidget* parent = nullptr);

} // namespace kv::core
