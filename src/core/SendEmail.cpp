/*
 * Sends mail in two steps, so that the database and the slow server can be handled on different
 * threads. ReadEmailSetup reads the settings and records the first missing one as a refusal;
 * SendPreparedEmail checks the message, sends it and turns the mail library's status into an
 * EmailResult. SendEmail joins both for the window thread, and ShowEmailResult is the one place
 * that tells the user. Each check returns at once, so the order of the checks decides which
 * message is seen.
 */
#include "core/SendEmail.h"

#include "core/KeepPainted.h"
#include "core/Session.h"
#include "platform/db/Query.h"
#include "platform/mail/Smtp.h"
#include "platform/prompts/Prompts.h"
#include "platform/settings/Settings.h"

#include <QFileInfo>

namespace kv::core {

kv::mail::TlsMode OutgoingMailTls(const QString& host, bool allowPlainLocalRelay)
{
    // The archive and new passwords go by mail: only a relay on this very
    // host may see them in clear, and only when the installation says so.
    return kv::mail::TlsForServer(host, allowPlainLocalRelay);
}

namespace {

const QString kSettingsHint = QStringLiteral("\n(Sistēmas iestādīšanā)");

// With `settings` true the result says that other messages would fail too, which also makes
// ShowEmailResult give a warning.
EmailResult refused(const QString& text, int code, bool settings = false)
{
    return {code, text, settings};
}

QString settingsHint(const QString& text)
{
    return text + kSettingsHint;
}

// An exception while the message is prepared or sent becomes InvalidMessage, so SendPreparedEmail
// reports it as EmailOtherError like any other bad message.
kv::mail::SendResult sendGuarded(const kv::mail::SmtpSettings& settings, const kv::mail::Message& message)
{
    try {
        return kv::mail::send(settings, message);
    } catch (const std::exception& e) {
        return {kv::mail::SendStatus::InvalidMessage, QString::fromLocal8Bit(e.what())};
    }
}

// An empty path means no attachment and passes. EmailSent here says only that nothing stands in
// the way, and a folder is refused like a missing file.
EmailResult attachmentMissing(const QString& attachmentPath)
{
    if (!attachmentPath.isEmpty() && !QFileInfo(attachmentPath).isFile())
        return refused(QStringLiteral("Arhīva fails nav atrasts !!!"), EmailAttachmentMissing);
    return {EmailSent, {}, false};
}

} // namespace

EmailSetup ReadEmailSetup(kv::db::Transaction& tr)
{
    EmailSetup setup;
    const kv::db::RowSet rs = kv::db::Query::select(tr,
        QStringLiteral("SELECT FIRST 1 HOST_OUT, USER_NAME_MAIL, USER_MAIL FROM N_ISI ORDER BY ISN"));
    // A missing N_ISI row reads as empty settings and so ends in the "no host" refusal. Trimming
    // makes a value of spaces count as empty.
    const auto setting = [&](const char* column) {
        return rs.isEmpty() ? QString() : rs.value(0, QString::fromLatin1(column)).toString().trimmed();
    };
    const QString host = setting("HOST_OUT");
    const QString userName = setting("USER_NAME_MAIL");
    setup.sender = setting("USER_MAIL");
    if (host.isEmpty())
        setup.refusal = refused(settingsHint(QStringLiteral("Nav ievadīts HOST vārds !!!")), EmailNoHost, true);
    else if (userName.isEmpty())
        setup.refusal = refused(settingsHint(QStringLiteral("Nav ievadīts e-mail lietotāja vārds !!!")), EmailNoUserName, true);
    else if (setup.sender.isEmpty())
        setup.refusal = refused(settingsHint(QStringLiteral("Nav ievadīts nosūtītāja e-mail !!!")), EmailNoSender, true);
    else
        setup.refusal = {EmailSent, {}, false};
    // After a refusal the smtp part keeps its defaults, so callers must test ready() before using
    // it.
    if (!setup.ready())
        return setup;
    setup.smtp.host = host;
    const kv::settings::MailSecurity security = kv::settings::mailSecurity();
    setup.passwordUnreadable = security.passwordUnreadable;
    setup.smtp.tls = OutgoingMailTls(host, security.allowPlainLocalRelay);
    // Without a password no login is set, though the user name is still demanded above. An
    // unreadable password is only noted here and refused in SendPreparedEmail, after the
    // recipients are checked.
    if (!security.password.isEmpty()) {
        setup.smtp.user = userName;
        setup.smtp.password = security.password;
    }
    return setup;
}

EmailResult SendPreparedEmail(const EmailSetup& setup, const QString& attachmentPath, const QString& body,
                              const QString& recipients, const QString& subject)
{
    if (!setup.ready())
        return setup.refusal;
    // Checked here too, because this function can be called without SendEmail, and the file may
    // have gone since an earlier check.
    if (EmailResult missing = attachmentMissing(attachmentPath); !missing.sent())
        return missing;
    // `settings` stays false: the recipients belong to this message, and another one may still go
    // out.
    if (recipients.trimmed().isEmpty())
        return refused(settingsHint(QStringLiteral("Nav ievadīts saņēmēja e-mail !!!")), EmailNoRecipients);
    if (setup.passwordUnreadable)
        return refused(QStringLiteral("Izejošā pasta servera paroli šajā darbstacijā nevar nolasīt: tā saglabāta ar citu "
                                      "instalācijas atslēgu.\nNokopējiet atslēgas failu %1 no darbstacijas, kur parole "
                                      "saglabāta, vai ievadiet paroli no jauna.")
                           .arg(kv::settings::secretKeyFile()),
                       EmailOtherError, true);

    kv::mail::Message message;
    message.from = {setup.sender, setup.sender};
    message.to = kv::mail::parseAddresses(recipients);
    message.subject = subject;
    message.body = body;
    if (!attachmentPath.isEmpty())
        message.attachments << attachmentPath;

    const kv::mail::SendResult result = sendGuarded(setup.smtp, message);
    using kv::mail::SendStatus;
    switch (result.status) {
    case SendStatus::Sent:
        return {EmailSent, {}, false};
    case SendStatus::InvalidSettings:
    case SendStatus::ConnectFailed:
        return refused(QStringLiteral("Neizdevās piekonektēties. Kļūda: ") + result.detail, EmailConnectFailed);
    case SendStatus::InvalidMessage: // also any other error while preparing
        return refused(QStringLiteral("Problēma ar E-mail sūtīšanu ") + result.detail, EmailOtherError);
    // Statuses not named above end as "not sent", so a new one would count as a failure and never
    // as success.
    default:
        return refused(QStringLiteral("Neizdevās nosūtīt. Kļūda: ") + result.detail, EmailNotSent);
    }
}

EmailResult SendEmail(const QString& attachmentPath, const QString& body, const QString& recipients, const QString& subject)
{
    // a missing file is told before the settings are even read
    if (EmailResult missing = attachmentMissing(attachmentPath); !missing.sent())
        return missing;
    // Read on this thread, before the worker starts, because the session's connection belongs
    // here; the worker gets only the finished setup.
    const EmailSetup setup = ReadEmailSetup(MainFormDati().STUDENTS_DB_TRAN);
    if (!setup.ready())
        return setup.refusal;
    // The lambda holds this and the parameters by reference, so they must outlive the worker's
    // run; `result` is read only after the call returns.
    EmailResult result;
    // the server is awaited on a worker thread while this one keeps painting
    RunKeepingWindowsPainted([&] { result = SendPreparedEmail(setup, attachmentPath, body, recipients, subject); });
    return result;
}

void ShowEmailResult(const EmailResult& result, QWidget* parent)
{
    if (result.sent())
        return;
    // EmailOtherError falls on either side: a bad address is an error, while an unreadable
    // password sets settingsMissing and is a warning, like a missing host or recipient.
    const bool sending = result.code == EmailConnectFailed || result.code == EmailNotSent
        || (result.code == EmailOtherError && !result.settingsMissing);
    kv::prompts().message(result.message, sending ? kv::Prompts::Icon::Error : kv::Prompts::Icon::Warning, {}, parent);
}

} // namespace kv::core
