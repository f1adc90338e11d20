#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace kv::test {

// A small SMTP server on 127.0.0.1 (random port) for tests. It runs on a
// thread of its own, because libcurl blocks the test's thread while it talks
// to it, and records every message it accepts. No STARTTLS is offered.
class SmtpTestServer {
public:
    struct Options {
        QStringList refusedRecipients; // "RCPT TO" for these addresses gets 550
        bool refuseMessage = false;    // 554 after the message's final dot
        bool silent = false;           // accepts connections but never answers
        QByteArray stallOn;            // stops answering once this command arrives ("DATA")
        QString user;                  // not empty: AUTH PLAIN/LOGIN offered and required
        QString password;
    };

    struct Mail {
        QString helo;      // the name given in EHLO/HELO
        QString from;      // MAIL FROM address without angle brackets
        QStringList to;    // the accepted RCPT TO addresses
        QByteArray data;   // the message as sent, dot-stuffing undone, CRLF line ends,
                           // without the final "."
    };

    SmtpTestServer();
    explicit SmtpTestServer(Options options);
    ~SmtpTestServer();
    SmtpTestServer(const SmtpTestServer&) = delete;
    SmtpTestServer& operator=(const SmtpTestServer&) = delete;

    quint16 port() const;
    QString host() const; // "127.0.0.1:<port>", the form the mail settings take
    QList<Mail> mails() const;
    int connections() const;
    // Every command line received, except the lines of a login.
    QStringList commands() const;

    struct Private;

private:
    std::unique_ptr<Private> d;
};

} // namespace kv::test
