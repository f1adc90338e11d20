/*
 * Sends one message over SMTP and sorts the outcome into a SendStatus. send() checks the server
 * address and then the message before any connection is made. sendPrepared() sets up a transfer of
 * its own and lets libcurl draw the message through readMessage(), and classify() weighs libcurl's
 * result code against the recorded replies. The message and the recipient list are handed over as
 * pointers, so both must outlive the transfer.
 */
#include "platform/mail/Smtp.h"

#include "platform/mail/MimeEncoding.h"
#include "platform/mail/NetTransfer.h"

#include <QHostInfo>
#include <QLoggingCategory>

#include <memory>

Q_LOGGING_CATEGORY(lcMail, "kv.mail")

namespace kv::mail {

namespace {

// libcurl calls this until it returns 0, the end of the message. A failed read aborts the
// transfer, which classify() then sees as CURLE_ABORTED_BY_CALLBACK.
size_t readMessage(char* buffer, size_t size, size_t count, void* data)
{
    const qint64 n = static_cast<MimeMessage*>(data)->read(buffer, static_cast<qint64>(size * count));
    return n < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(n);
}

// The name we give in EHLO: this machine's name when it is a plain host name.
QByteArray helloName()
{
    // parseEndpoint() serves only to vet the name here, and its port goes unused. A name it
    // refuses, say one with a blank, would spoil the URL, so "localhost" stands in.
    const auto local = net::parseEndpoint(QHostInfo::localHostName(), 25);
    return local && !local->host.contains(u':') ? local->host.toLatin1() : QByteArray("localhost");
}

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

SendResult classify(int code, const net::Transfer& transfer, const MimeMessage& mime)
{
    if (code == CURLE_OK)
        return {SendStatus::Sent, {}};
    // This comes from readMessage(), so the cause lies in the message and not with the server.
    if (code == CURLE_ABORTED_BY_CALLBACK)
        return {SendStatus::InvalidMessage, mime.error()};

    // A refusal in the server's own words tells more than libcurl's code, so it is looked at
    // first; the code decides only when the last reply was no error.
    const net::Reply* last = transfer.lastReply();
    if (last && last->isError()) {
        const QByteArray& c = last->command;
        // The argument reads "TO:<a>"; what follows the colon is kept, giving "<a>: 550 ...".
        // Without a colon indexOf() gives -1 and the whole argument stays.
        if (c == "RCPT")
            return {SendStatus::RecipientRefused, last->argument.mid(last->argument.indexOf(u':') + 1) + QLatin1String(": ") + last->text};
        // The message body is not recorded as a command, so the reply to its end still counts as
        // DATA's and lands here too.
        if (c == "MAIL" || c == "DATA")
            return {SendStatus::MessageRefused, last->text};
        if (c == "AUTH")
            return {SendStatus::AuthFailed, last->text};
        // An empty command is the greeting: a server that opens with 554 instead of 220 gave no
        // session.
        if (c.isEmpty() || c == "EHLO" || c == "HELO" || c == "STARTTLS")
            return {SendStatus::ConnectFailed, last->text};
        return {SendStatus::Failed, last->text};
    }

    const QString text = transfer.errorText(code);
    if (code == CURLE_LOGIN_DENIED)
        return {SendStatus::AuthFailed, text};
    // STARTTLS comes after an accepted EHLO, so sessionOpen alone would not show these as
    // connection failures.
    const bool tlsFailed = code == CURLE_USE_SSL_FAILED || code == CURLE_SSL_CONNECT_ERROR
        || code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CACERT_BADFILE;
    // Must be settled before the time-out test: a time-out before any accepted hello is
    // ConnectFailed, one after it TimedOut.
    const bool sessionOpen = transfer.answered({"EHLO", "HELO"}, 2);
    if (tlsFailed || !sessionOpen)
        return {SendStatus::ConnectFailed, text};
    if (code == CURLE_OPERATION_TIMEDOUT)
        return {SendStatus::TimedOut, text};
    return {SendStatus::Failed, text};
}

SendResult sendPrepared(const SmtpSettings& settings, const net::Endpoint& endpoint, MimeMessage& mime)
{
    // AUTH is recorded but missing from the second list, because its argument can carry the
    // encoded credentials.
    net::Transfer transfer({"EHLO", "HELO", "STARTTLS", "AUTH", "MAIL", "RCPT", "DATA", "RSET", "QUIT"}, {"MAIL", "RCPT"});
    if (!transfer.isValid())
        return {SendStatus::Failed, QStringLiteral("Neizdevās sagatavot savienojumu.")};
    CURL* curl = transfer.handle();

    // libcurl takes the path of an SMTP URL as the name to give in EHLO.
    const QByteArray url = "smtp://" + endpoint.authority() + "/" + helloName();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp");
    transfer.setTimeouts(settings.connectTimeoutSeconds, settings.transferTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_USE_SSL, net::useSslOption(settings.tls));

    const QByteArray user = settings.user.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    if (!settings.user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }

    const QByteArray from = "<" + mime.envelopeFrom().toLatin1() + ">";
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    // libcurl does not copy this list, so it must live until perform() has returned.
    std::unique_ptr<curl_slist, SlistDeleter> recipients;
    for (const QString& to : mime.envelopeTo()) {
        const QByteArray rcpt = "<" + to.toLatin1() + ">";
        // A null result leaves the old list untouched and still owned by recipients, which frees
        // it on the early return.
        curl_slist* list = curl_slist_append(recipients.get(), rcpt.constData());
        if (!list)
            return {SendStatus::Failed, QStringLiteral("Neizdevās sagatavot saņēmēju sarakstu.")};
        // Appending normally returns the same head again, so the old pointer is released first;
        // reset() alone would free the list just extended.
        recipients.release();
        recipients.reset(list);
    }
    // By default libcurl gives up at the first refused recipient, so the message itself is not
    // sent to the others.
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients.get());

    // Makes libcurl send a mail; without it the recipients would only be asked about with VRFY.
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &readMessage);
    curl_easy_setopt(curl, CURLOPT_READDATA, &mime);

    const int code = transfer.perform();
    return classify(code, transfer, mime);
}

} // namespace

SendResult send(const SmtpSettings& settings, const Message& message)
{
    const auto endpoint = net::parseEndpoint(settings.host, 25);
    if (!endpoint)
        return {SendStatus::InvalidSettings,
                QStringLiteral("Nederīgs pasta servera nosaukums: \"%1\"").arg(mime::singleLine(settings.host))};
    MimeMessage mime(message);
    if (!mime.isValid())
        return {SendStatus::InvalidMessage, mime.error()};

    const SendResult result = sendPrepared(settings, *endpoint, mime);
    // The status is logged as its position in SendStatus, so 4 is AuthFailed. Settings or messages
    // rejected above return before this and are not logged.
    if (!result.ok())
        qCWarning(lcMail).noquote() << "Sending mail through" << endpoint->authority() << "failed:" << int(result.status)
                                    << result.detail;
    return result;
}

} // namespace kv::mail
