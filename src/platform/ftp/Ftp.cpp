/*
 * Sends one local file to an FTP server through libcurl and turns the outcome into a status with a
 * text. upload() first settles what needs no connection (server name, remote name, path, opening
 * the file), then sets the options on a net::Transfer and runs it. During the run libcurl pulls
 * the file's bytes through readFile(); afterwards classify() weighs the result code against the
 * server replies the transfer kept. The QFile must outlive the run, because the handle holds only
 * a pointer to it.
 */
#include "platform/ftp/Ftp.h"

#include "platform/mail/NetTransfer.h"
#include "platform/settings/FileNames.h"

#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

Q_LOGGING_CATEGORY(lcFtp, "kv.ftp")

namespace kv::ftp {

namespace {

// Returning 0 at the end of the file tells libcurl the upload is complete. A read error comes back
// from QFile as -1 and must become the abort code, since a cast to size_t would turn it into a
// huge count.
size_t readFile(char* buffer, size_t size, size_t count, void* data)
{
    const qint64 n = static_cast<QFile*>(data)->read(buffer, static_cast<qint64>(size * count));
    return n < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(n);
}

QString withArgument(const net::Reply& reply)
{
    return reply.argument.isEmpty() ? reply.text : reply.argument + QLatin1String(": ") + reply.text;
}

// The order decides the status. Local read errors and a refused TLS come first, as the last server
// reply says nothing about them; then an error reply, judged by the command it answered; then the
// bare libcurl code.
UploadResult classify(int code, const net::Transfer& transfer)
{
    if (code == CURLE_OK)
        return {UploadStatus::Uploaded, {}, {}};
    if (code == CURLE_ABORTED_BY_CALLBACK || code == CURLE_READ_ERROR)
        return {UploadStatus::LocalFileUnreadable, transfer.errorText(code), {}};
    if (code == CURLE_USE_SSL_FAILED)
        return {UploadStatus::TlsUnavailable, transfer.errorText(code), {}};

    const net::Reply* last = transfer.lastReply();
    if (last && last->isError()) {
        const QByteArray& c = last->command;
        // An error reply that answers no command, such as a greeting that turns the client away,
        // counts as a failed connection.
        if (c.isEmpty())
            return {UploadStatus::ConnectFailed, last->text, {}};
        if (c == "USER" || c == "PASS" || c == "ACCT")
            return {UploadStatus::LoginFailed, last->text, {}};
        if (c == "CWD" || c == "MKD")
            return {UploadStatus::FolderFailed, withArgument(*last), {}};
        if (c == "STOR" || c == "EPSV" || c == "PASV" || c == "EPRT" || c == "PORT" || c == "TYPE")
            return {UploadStatus::UploadFailed, withArgument(*last), {}};
        return {UploadStatus::Failed, last->text, {}};
    }

    const QString text = transfer.errorText(code);
    if (code == CURLE_LOGIN_DENIED)
        return {UploadStatus::LoginFailed, text, {}};
    // This stands before the timeout test, so a server that goes silent before the login is done
    // gives ConnectFailed, and TimedOut is left for a session that got past it.
    if (!transfer.answered({"USER", "PASS"}, 2))
        return {UploadStatus::ConnectFailed, text, {}};
    if (code == CURLE_OPERATION_TIMEDOUT)
        return {UploadStatus::TimedOut, text, {}};
    return {UploadStatus::UploadFailed, text, {}};
}

} // namespace

UploadResult upload(const FtpSettings& settings, const QString& localFile, const QString& remoteFolder,
                    const QString& remoteName)
{
    const auto endpoint = net::parseEndpoint(settings.host, 21);
    if (!endpoint)
        return {UploadStatus::InvalidSettings, QStringLiteral("Nederīgs FTP servera nosaukums: \"%1\"").arg(settings.host.simplified()), {}};
    const QString name = kv::settings::SafeFileName(remoteName);
    if (name.isEmpty())
        return {UploadStatus::InvalidName, QStringLiteral("Nederīgs faila nosaukums: \"%1\"").arg(remoteName.simplified()), {}};

    const QString folder = remoteFolder.trimmed();
    // In an FTP URL the first slash only separates host and path, so a path from the root needs an
    // encoded one: "/out" with "a.txt" gives "%2Fout/a.txt", while "out" gives "out/a.txt", taken
    // from the login folder.
    const bool fromRoot = folder.isEmpty() || folder.startsWith(u'/') || folder.startsWith(u'\\');
    QStringList parts;
    QByteArray urlPath = fromRoot ? "%2F" : "";
    for (const QString& raw : folder.split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts)) {
        const QString part = kv::settings::SafeFileName(raw);
        if (part.isEmpty())
            continue; // "." and ".." go nowhere
        parts.append(part);
        // Each part is encoded by itself, so "#", "?" or a space stays in the name while the
        // slashes between parts remain separators.
        urlPath += QUrl::toPercentEncoding(part) + "/";
    }
    urlPath += QUrl::toPercentEncoding(name);
    parts.append(name);
    const QString remotePath = (fromRoot ? QStringLiteral("/") : QString()) + parts.join(u'/');

    QFile file(localFile);
    if (!file.open(QIODevice::ReadOnly))
        return {UploadStatus::LocalFileUnreadable,
                QStringLiteral("Neizdevās atvērt failu %1: %2").arg(localFile, file.errorString()), remotePath};

    net::Transfer transfer({"AUTH", "PBSZ", "PROT", "USER", "PASS", "ACCT", "PWD", "CWD", "MKD", "TYPE", "EPSV", "PASV", "EPRT", "PORT", "STOR", "QUIT"},
                           {"CWD", "MKD", "STOR"});
    if (!transfer.isValid())
        return {UploadStatus::Failed, QStringLiteral("Neizdevās sagatavot savienojumu."), remotePath};
    CURL* curl = transfer.handle();
    const QByteArray url = "ftp://" + endpoint->authority() + "/" + urlPath;
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    transfer.setTimeouts(settings.connectTimeoutSeconds, settings.transferTimeoutSeconds);

    const QByteArray user = settings.user.isEmpty() ? QByteArray("anonymous") : settings.user.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    // "-": the data connection is offered on the control connection's own address.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, net::useSslOption(settings.tls));
    // A null value leaves libcurl in passive mode.
    curl_easy_setopt(curl, CURLOPT_FTPPORT, settings.passive ? nullptr : "-");
    // With RETRY libcurl tries to enter the folder again even when MKD fails, which covers a
    // folder that another client created in the meantime.
    curl_easy_setopt(curl, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR_RETRY));

    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &readFile);
    curl_easy_setopt(curl, CURLOPT_READDATA, &file);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));

    UploadResult result = classify(transfer.perform(), transfer);
    result.remotePath = remotePath;
    if (!result.ok())
        qCWarning(lcFtp).noquote() << "Uploading to" << endpoint->authority() << remotePath << "failed:"
                                   << int(result.status) << result.detail;
    return result;
}

} // namespace kv::ftp
