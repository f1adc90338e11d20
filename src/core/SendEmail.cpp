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

int refuse(const QString& text, int result)
{
    kv::prompts().message(text, kv::Prompts::Icon::Warning);
    return result;
}

QString settingsHint(const QString& text)
{
    return text + QStringLiteral("\n(Sistēmas iestādīšanā)");
}

// Sends on a worker thread while this thread keeps painting its windows
// (user input waits, so nothing can start a second sending meanwhile).
kv::mail::SendResult sendGuarded(const kv::mail::SmtpSettings& settings, const kv::mail::Message& message)
{
    try {
        return kv::mail::send(settings, message);
    } catch (const std::exception& e) {
        return {kv::mail::SendStatus::InvalidMessage, QString::fromLocal8Bit(e.what())};
    }
}

kv::mail::SendResult sendKeepingWindowsPainted(const kv::mail::SmtpSettings& settings, const kv::mail::Message& message)
{
    kv::mail::SendResult result;
    RunKeepingWindowsPainted([&] { result = sendGuarded(settings, message); });
    return result;
}

} // namespace

int SendEmail(const QString& attachmentPath, const QString& body, const QString& recipients, const QString& subject)
{
    if (!attachmentPath.isEmpty() && !QFileInfo(attachmentPath).isFile())
        return refuse(QStringLiteral("Arhīva fails nav atrasts !!!"), EmailAttachmentMissing);

    const kv::db::RowSet rs = kv::db::Query::select(MainFormDati().STUDENTS_DB_TRAN,
        QStringLiteral("SELECT FIRST 1 HOST_OUT, USER_NAME_MAIL, USER_MAIL FROM N_ISI ORDER BY ISN"));
    const auto setting = [&](const char* column) {
        return rs.isEmpty() ? QString() : rs.value(0, QString::fromLatin1(column)).toString().trimmed();
    };
    const QString host = setting("HOST_OUT");
    const QString userName = setting("USER_NAME_MAIL");
    const QString sender = setting("USER_MAIL");
    if (host.isEmpty())
        return refuse(settingsHint(QStringLiteral("Nav ievadīts HOST vārds !!!")), EmailNoHost);
    if (userName.isEmpty())
        return refuse(settingsHint(QStringLiteral("Nav ievadīts e-mail lietotāja vārds !!!")), EmailNoUserName);
    if (sender.isEmpty())
        return refuse(settingsHint(QStringLiteral("Nav ievadīts nosūtītāja e-mail !!!")), EmailNoSender);
    if (recipients.trimmed().isEmpty())
        return refuse(settingsHint(QStringLiteral("Nav ievadīts saņēmēja e-mail !!!")), EmailNoRecipients);

    kv::mail::SmtpSettings settings;
    settings.host = host;
    const kv::settings::MailSecurity security = kv::settings::mailSecurity();
    if (security.passwordUnreadable)
        return refuse(QStringLiteral("Izejošā pasta servera paroli šajā darbstacijā nevar nolasīt: tā saglabāta ar citu "
                                     "instalācijas atslēgu.\nNokopējiet atslēgas failu %1 no darbstacijas, kur parole "
                                     "saglabāta, vai ievadiet paroli no jauna.")
                          .arg(kv::settings::secretKeyFile()),
                      EmailOtherError);
    settings.tls = OutgoingMailTls(host, security.allowPlainLocalRelay);
    if (!security.password.isEmpty()) {
        settings.user = userName;
        settings.password = security.password;
    }

    kv::mail::Message message;
    message.from = {sender, sender};
    message.to = kv::mail::parseAddresses(recipients);
    message.subject = subject;
    message.body = body;
    if (!attachmentPath.isEmpty())
        message.attachments << attachmentPath;

    const kv::mail::SendResult result = sendKeepingWindowsPainted(settings, message);
    using kv::mail::SendStatus;
    switch (result.status) {
    case SendStatus::Sent:
        return EmailSent;
    case SendStatus::InvalidSettings:
    case SendStatus::ConnectFailed:
        kv::prompts().message(QStringLiteral("Neizdevās piekonektēties. Kļūda: ") + result.detail,
                              kv::Prompts::Icon::Error);
        return EmailConnectFailed;
    case SendStatus::InvalidMessage: // also any other error while preparing
        kv::prompts().message(QStringLiteral("Problēma ar E-mail sūtīšanu ") + result.detail, kv::Prompts::Icon::Error);
        return EmailOtherError;
    default:
        kv::prompts().message(QStringLiteral("Neizdevās nosūtīt. Kļūda: ") + result.detail, kv::Prompts::Icon::Error);
        return EmailNotSent;
    }
}

} // namespace kv::core
