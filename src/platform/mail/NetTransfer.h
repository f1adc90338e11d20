#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/mail/TlsMode.h"

#include <curl/curl.h>

#include <optional>
#include <vector>

// Internal to the mail and FTP transports (their public headers do not
// include it).
//
// What the mail and FTP transports share over libcurl: the server address
// taken from a settings text, one easy handle with the options every transfer
// here must have (time limits, no signals, one protocol), and a record of the
// server's numbered replies so a failure can be told apart by the command the
// server refused.
namespace kv::net {

struct Endpoint {
    QString host; // ASCII; an IPv6 address without brackets
    int port = 0;

    // "host:port" as a URL authority ("[::1]:25" for IPv6).
    QByteArray authority() const;
};

// Reads "host" or "host:port" (IPv6 as "[addr]" or "[addr]:port"). Names with
// non-ASCII letters are turned into their ASCII form. Refuses anything that
// could change the URL built from it: spaces, "/", "@", "?", "#", a bad port.
std::optional<Endpoint> parseEndpoint(const QString& text, int defaultPort);

// The CURLOPT_USE_SSL value of a TLS mode (mail and FTP alike).
long useSslOption(kv::mail::TlsMode mode);

// One complete numbered reply of an SMTP or FTP server.
struct Reply {
    int code = 0;
    QString text;        // every line of the reply, joined by "\n"
    QByteArray command;  // the command it answers ("RCPT", "STOR"); empty for the greeting
    QString argument;    // that command's argument, kept only for commands whose
                         // arguments are not secret (addresses, folders, file names)

    bool isError() const { return code >= 400; }
};

class Transfer {
public:
    // `commands`: the verbs of the protocol worth recording; any other line the
    // client sends (continuations of a login carrying encoded credentials) is
    // never looked at. `withArgument`: verbs whose argument may be kept.
    Transfer(QList<QByteArray> commands, QList<QByteArray> withArgument);
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    CURL* handle() const { return m_curl; }
    bool isValid() const { return m_curl != nullptr; }

    // Both limits are at least one second: a silent server can never hold the
    // caller. The connect limit covers the server's greeting and login too.
    void setTimeouts(int connectSeconds, int totalSeconds);

    // Returns the libcurl result code.
    int perform();

    const std::vector<Reply>& replies() const { return m_replies; }
    // The last reply before the client said goodbye: the answer to QUIT,
    // which follows a refusal too, says nothing about the outcome.
    const Reply* lastReply() const;
    // Whether any reply to one of `commands` had a code of the given class (2 for 2xx).
    bool answered(const QList<QByteArray>& commands, int codeClass) const;
    // libcurl's own description of the last failure.
    QString errorText(int curlCode) const;

private:
    static int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* self);
    void serverLine(const QByteArray& line);
    void clientLine(const QByteArray& line);

    CURL* m_curl = nullptr;
    QList<QByteArray> m_commands;
    QList<QByteArray> m_withArgument;
    QByteArray m_inBuffer;
    QByteArray m_outBuffer;
    QByteArray m_command;
    QString m_argument;
    QStringList m_pendingLines;
    std::vector<Reply> m_replies;
    char m_errorBuffer[256] = {};
};

} // namespace kv::net
