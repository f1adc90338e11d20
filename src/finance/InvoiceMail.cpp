/*
 * Sends one invoice as a PDF and keeps the FTP settings that go with it. The mail data is read
 * from the database and the settings from the user's store, then SendInvoicePdf takes both through
 * a fixed sequence: render, check, upload if asked, mail to each address. What touches the outside
 * world is passed in as InvoiceSendSteps, and StandardInvoiceSendSteps supplies the real ones.
 * Saving needs the settings as they were loaded, because the difference between the two decides
 * what is written.
 */
#include "finance/InvoiceMail.h"

#include "core/KeepPainted.h"
#include "core/MyProcStrings.h"
#include "core/SendEmail.h"
#include "finance/TPrRekinsForm.h"
#include "platform/db/Query.h"
#include "platform/prompts/Prompts.h"
#include "platform/report/Export.h"
#include "platform/settings/FileNames.h"
#include "platform/settings/ProtectedText.h"
#include "platform/settings/Settings.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrlQuery>

namespace kv::finance {

namespace {

// Goes before each settings key read or written here. Load and Save must agree on it and on the
// key names, odd spellings included, or stored values would no longer be found.
const QString kGroup = QStringLiteral("RekiniE_Mail/");

QString percentEncoded(const QString& text)
{
    // Works on the UTF-8 bytes and leaves only letters, digits and "-", ".", "_", "~" as they are:
    // a space becomes %20 and "&" becomes %26.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// A rendered file that a mail program would show as an empty document is no invoice.
bool holdsPages(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    // The character after "/Page" must not be "s", since "/Type /Pages" is the page tree's node,
    // which is there even in a document with no page. Latin-1 turns each byte into one character,
    // so binary content cannot upset the match.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    return bytes.startsWith("%PDF-") && page.match(QString::fromLatin1(bytes)).hasMatch();
}

} // namespace

QString InvoicePdfFileName(const QString& series, const QString& number)
{
    // the suffix kept whole: the upload cleans the name again, and the
    // download link ends in the name as it is here
    const QString suffix = QStringLiteral(".pdf");
    // The limit is lowered by the four characters of ".pdf", so cleaning a long name cannot cut
    // into the suffix.
    const QString name =
        kv::settings::SafeFileName(series.trimmed() + number.trimmed(), kv::settings::SafeFileNameBytes - int(suffix.size()));
    return (name.isEmpty() ? QStringLiteral("Rekins") : name) + suffix;
}

InvoiceMailData ReadInvoiceMailData(kv::db::Transaction& tr, int invoiceIsn)
{
    InvoiceMailData d;
    const kv::db::RowSet rs = kv::db::Query::select(tr,
        QStringLiteral("SELECT S.E_MAIL, H.SERIJA, H.NUMURS FROM O_PAVOUT_HD H "
                       "JOIN N_STUDENTS S ON S.ISN = H.ISSTUDENTS WHERE H.ISN = :ISPAVOUT"),
        {{QStringLiteral("ISPAVOUT"), invoiceIsn}});
    // An invoice that is not found leaves the address and the file name empty; SendInvoicePdf then
    // falls back to a name of its own.
    if (!rs.isEmpty()) {
        d.email = rs.value(0, QStringLiteral("E_MAIL")).toString().trimmed();
        d.pdfFileName = InvoicePdfFileName(rs.value(0, QStringLiteral("SERIJA")).toString(),
                                           rs.value(0, QStringLiteral("NUMURS")).toString());
    }
    // Of several rows the one with the lowest ISN gives the name.
    const kv::db::RowSet isi =
        kv::db::Query::select(tr, QStringLiteral("SELECT FIRST 1 ORGNOS FROM N_ISI ORDER BY ISN"));
    if (!isi.isEmpty())
        d.orgName = isi.value(0, QStringLiteral("ORGNOS")).toString().trimmed();
    return d;
}

namespace {

// A sealed setting: its clear text and whether this workstation could open
// it. A value an older version kept in clear is sealed now, once.
kv::settings::OpenedText readSealed(QSettings& s, const QString& key)
{
    const QString stored = s.value(key).toString();
    const kv::settings::OpenedText opened = kv::settings::UnprotectText(stored);
    // Text that could not be opened is left alone, since sealing it would wrap a value nobody here
    // can read. If sealing fails the stored value stays as it was, and the caller still gets the
    // opened text.
    if (opened.readable && !stored.isEmpty() && !kv::settings::IsProtectedForm(stored))
        if (const std::optional<QString> sealed = kv::settings::ProtectText(stored))
            s.setValue(key, *sealed);
    return opened;
}

} // namespace

InvoiceFtpSettings LoadInvoiceFtpSettings()
{
    const auto s = kv::settings::kolvara();
    InvoiceFtpSettings f;
    if (!s) {
        // nothing read: the secrets stay as they are unless new ones are typed in
        f.passwordUnreadable = true;
        f.linkUnreadable = true;
        return f;
    }
    f.put = s->value(kGroup + QStringLiteral("PutFTP"), false).toBool();
    f.host = s->value(kGroup + QStringLiteral("HostName")).toString();
    f.user = s->value(kGroup + QStringLiteral("UserName")).toString();
    // The text and the flag belong together: an empty text with the flag set means "stored but not
    // readable", not "none stored".
    const kv::settings::OpenedText password = readSealed(*s, kGroup + QStringLiteral("Pasword"));
    f.password = password.text;
    f.passwordUnreadable = !password.readable;
    f.folder = s->value(kGroup + QStringLiteral("FTP_DIR")).toString();
    const kv::settings::OpenedText link = readSealed(*s, kGroup + QStringLiteral("DownloadLink"));
    f.linkBase = link.text;
    f.linkUnreadable = !link.readable;
    return f;
}

bool SaveInvoiceFtpSettings(const InvoiceFtpSettings& edited, const InvoiceFtpSettings& loaded)
{
    QList<QPair<QString, QVariant>> values;
    if (edited.put != loaded.put)
        values.append({QStringLiteral("PutFTP"), edited.put});
    if (edited.host != loaded.host)
        values.append({QStringLiteral("HostName"), edited.host});
    if (edited.user != loaded.user)
        values.append({QStringLiteral("UserName"), edited.user});
    if (edited.folder != loaded.folder)
        values.append({QStringLiteral("FTP_DIR"), edited.folder});
    // a secret that could not be read shows as empty: only a new one typed in replaces it
    auto sealed = [&](const QString& now, const QString& before, const char* key) {
        if (now == before)
            return true;
        const std::optional<QString> text = kv::settings::ProtectText(now);
        if (!text)
            return false;
        values.append({QString::fromLatin1(key), *text});
        return true;
    };
    // Both secrets are sealed before the store is opened, so a refusal leaves the other changed
    // values unsaved as well, never half of them.
    if (!sealed(edited.password, loaded.password, "Pasword") || !sealed(edited.linkBase, loaded.linkBase, "DownloadLink"))
        return false;
    // With nothing changed the save succeeds without needing the store at all.
    if (values.isEmpty())
        return true;
    auto s = kv::settings::kolvara();
    if (!s)
        return false;
    for (const auto& [key, value] : values)
        s->setValue(kGroup + key, value);
    // The values count as saved only if they reached the store, so the result of the sync is the
    // result of the save.
    return s.sync();
}

QString UnreadableFtpSecretsMessage(const InvoiceFtpSettings& loaded)
{
    if (!loaded.passwordUnreadable && !loaded.linkUnreadable)
        return {};
    // Chooses between singular and plural wording; the same flag picks the matching form in each
    // part of the sentence below.
    const bool both = loaded.passwordUnreadable && loaded.linkUnreadable;
    const QString what = both ? QStringLiteral("FTP paroli un lejupielādes saiti")
        : loaded.passwordUnreadable ? QStringLiteral("FTP paroli")
                                    : QStringLiteral("lejupielādes saiti");
    // The five texts go in through one arg() call, so a "%1" that happened to stand in the key
    // file's path would not be filled in again.
    return QStringLiteral("Šajā darbstacijā nevar nolasīt saglabāto %1: %2 ar citu instalācijas atslēgu.\n"
                          "%3 Nokopējiet atslēgas failu %4 no darbstacijas, kur %5, vai ievadiet no jauna.")
        .arg(what, both ? QStringLiteral("tās aizsargātas") : QStringLiteral("tā aizsargāta"),
             both ? QStringLiteral("Saglabātās vērtības netiks mainītas.") : QStringLiteral("Saglabātā vērtība netiks mainīta."),
             kv::settings::secretKeyFile(), both ? QStringLiteral("tās saglabātas") : QStringLiteral("tā saglabāta"));
}

QString FtpFailureText(const kv::ftp::UploadResult& result)
{
    // This status gets wording of its own that tells the user what to ask for; for others the
    // transport's detail is passed on.
    if (result.status == kv::ftp::UploadStatus::TlsUnavailable)
        return QStringLiteral("FTP serveris nepiedāvā šifrētu savienojumu (TLS), tāpēc lietotāja vārds un parole tam "
                              "netika sūtīti.\nLūdziet servera administratoram ieslēgt FTPS (AUTH TLS).");
    return result.detail;
}

QString CheckInvoiceFtpSettings(const InvoiceFtpSettings& f)
{
    // With the upload switched off the other fields are not used, so they may be incomplete.
    if (!f.put)
        return {};
    if (f.host.trimmed().isEmpty())
        return QStringLiteral("Nav ievadīts Hosta nosaukums !!!");
    if (f.user.trimmed().isEmpty())
        return QStringLiteral("Nav ievadīts lietotāja nosaukums !!!");
    // the link goes to every recipient: an account's name and password in it
    // would hand the account to them all
    const QString base = f.linkBase.trimmed();
    // An empty link base is accepted; only one that is filled in has to be a full address with
    // scheme and host.
    if (!base.isEmpty()) {
        const QUrl url(base, QUrl::StrictMode);
        if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
            return QStringLiteral("Lejupielādes saite nav derīga adrese !!!");
        // The second test looks at the typed text up to the first "/" after "://", which also
        // catches an "@" with nothing before it, where userInfo() is empty. For "https" the search
        // starts at 5 + 3 = 8. With no such "/" the whole text is searched; an "@" later in the
        // path is allowed.
        if (!url.userInfo().isEmpty() || base.left(base.indexOf(u'/', url.scheme().size() + 3)).contains(u'@'))
            return QStringLiteral("Lejupielādes saitē nedrīkst būt lietotāja vārds un parole !!!");
    }
    return {};
}

QUrl InvoiceMailtoLink(const QString& address, const QString& orgName, const QString& linkBase,
                       const QString& pdfFileName)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // The "@" is put back after encoding because the address needs it in plain form. Strict mode
    // takes the text as already encoded.
    url.setPath(percentEncoded(address.trimmed()).replace(QStringLiteral("%40"), QStringLiteral("@")),
                QUrl::StrictMode);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), percentEncoded(QStringLiteral("Rēķins no ") + orgName + u' '));
    // The file name is encoded twice, once for the link and once for the message body. "A 1.pdf"
    // becomes "A%201.pdf" and then "A%25201.pdf"; the mail program undoes one layer and shows a
    // link that still works. The link base gets one layer only, so it must already be written as a
    // URL.
    query.addQueryItem(QStringLiteral("body"), percentEncoded(QStringLiteral("Rēķins internetā : ") + linkBase.trimmed()
                                                              + percentEncoded(pdfFileName)));
    url.setQuery(query);
    return url;
}

QString InvoiceSendResult::message() const
{
    // The two texts do not meet, as an error ends the sending before the first mail. A failed
    // render step sets neither and gives an empty text as well; `rendered` tells that case from
    // success.
    if (!error.isEmpty())
        return error;
    if (failed.isEmpty())
        return {};
    return QStringLiteral("Rēķinu neizdevās nosūtīt uz:\n") + failed.join(u'\n');
}

InvoiceSendResult SendInvoicePdf(const InvoiceMailData& data, const QStringList& addresses,
                                 const InvoiceFtpSettings& ftp, const InvoiceSendSteps& steps)
{
    InvoiceSendResult r;
    // The status and openLink steps may be left unset. The render and mail steps are called
    // without a test, and so is upload when `put` is on.
    const auto status = [&](const QString& text) {
        if (steps.status)
            steps.status(text);
    };
    // a folder of its own, readable by this user only, removed with everything in it
    const kv::settings::Checked<QString> own = kv::settings::privateTempFolder();
    if (!own) {
        r.error = kv::settings::refusalMessage(own.refusal());
        return r;
    }
    // The folder goes when this object leaves scope, on every return below, so a step must be done
    // with the file by the time it returns.
    QTemporaryDir dir(QDir(*own).filePath(QStringLiteral("rekins-XXXXXX")));
    if (!dir.isValid()) {
        r.error = QStringLiteral("Neizdevās izveidot pagaidu mapi rēķina failam: ") + dir.errorString();
        return r;
    }
    const QString name = data.pdfFileName.isEmpty() ? QStringLiteral("Rekins.pdf") : data.pdfFileName;
    const QString path = dir.filePath(name);
    if (!steps.render(path))
        return r; // the step has said why
    // Checked before the upload and the mails, so that an empty document does not get out even if
    // the render step reported success.
    if (!holdsPages(path)) {
        r.error = QStringLiteral("Rēķina PDF fails ir tukšs, nekas netika nosūtīts !!!");
        return r;
    }
    r.rendered = true;

    // the link in the messages must lead to a file that is already there
    if (ftp.put) {
        status(QStringLiteral("Lieku uz FTP ..."));
        kv::ftp::FtpSettings settings;
        settings.host = ftp.host.trimmed();
        settings.user = ftp.user.trimmed();
        settings.password = ftp.password;
        settings.tls = kv::mail::TlsForServer(settings.host, kv::settings::ftpAllowsPlainLocalServer());
        const kv::ftp::UploadResult up = steps.upload(settings, path, ftp.folder, name);
        // Cleared before the result is looked at, so the progress text does not stay behind on
        // failure.
        status({});
        if (!up.ok()) {
            r.error = QStringLiteral("Rēķinu neizdevās novietot uz FTP, nekas netika nosūtīts.\n") + FtpFailureText(up);
            return r;
        }
        r.uploaded = true;
    }

    // The mail gets the name without Latvian diacritics, as both subject and body; the mailto
    // message below keeps the name as stored.
    const QString plainOrg = kv::core::StripLatvianDiacritics(data.orgName);
    const QString text = QStringLiteral("Rekins no ") + plainOrg;
    // One address that fails does not stop the rest; each ends up in either `sent` or `failed`.
    // With no addresses both lists stay empty.
    for (const QString& address : addresses) {
        status(QStringLiteral("Sūtu uz ") + address);
        if (steps.mail(path, text, address, text))
            r.sent << address;
        else
            r.failed << address;
        // Depends on the upload and not on the mail, so the message with the link is prepared for
        // an address whose mail failed too.
        if (r.uploaded && steps.openLink)
            steps.openLink(InvoiceMailtoLink(address, data.orgName, ftp.linkBase, name));
    }
    status({});
    return r;
}

InvoiceSendSteps StandardInvoiceSendSteps(TPrRekinsForm& form, int invoiceIsn)
{
    // `status` is left unset here; a caller that wants progress text adds it.
    InvoiceSendSteps steps;
    // The form is held by reference and must outlive the steps. Its fields are set on each call,
    // before the export, because the printout is made from this same form.
    steps.render = [&form, invoiceIsn](const QString& path) {
        form.InvoiceIsn = invoiceIsn;
        form.Electronic = true;
        QString error;
        const kv::report::RunStatus done = kv::report::exportReport(form.report(), path, &error);
        if (done == kv::report::RunStatus::Ok)
            return true;
        if (done == kv::report::RunStatus::NoData)
            kv::prompts().message(QStringLiteral("Rēķinam nav nevienas rindas !!!"), kv::Prompts::Icon::Warning);
        else if (done == kv::report::RunStatus::Failed)
            kv::prompts().failure(QStringLiteral("Rēķina PDF failu neizdevās izveidot !!!\n") + error, {});
        return false; // Cancelled: the printout has said why
    };
    // The outcome is shown to the user here for each address, so the sender only has to sort
    // addresses by the returned flag.
    steps.mail = [](const QString& attachment, const QString& body, const QString& to, const QString& subject) {
        const kv::core::EmailResult result = kv::core::SendEmail(attachment, body, to, subject);
        kv::core::ShowEmailResult(result);
        return result.sent();
    };
    steps.upload = [](const kv::ftp::FtpSettings& settings, const QString& file, const QString& folder,
                      const QString& name) {
        // Filled in by the lambda through a reference, so the call below has to wait for the
        // upload to end before `result` is returned.
        kv::ftp::UploadResult result;
        kv::core::RunKeepingWindowsPainted([&] { result = kv::ftp::upload(settings, file, folder, name); });
        return result;
    };
    steps.openLink = [](const QUrl& link) { QDesktopServices::openUrl(link); };
    return steps;
}

} // namespace kv::finance
