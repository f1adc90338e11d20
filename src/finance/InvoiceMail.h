#pragma once

// One invoice sent as a PDF: mailed as an attachment to the student's
// address and, when asked, also put on an FTP server with a prepared message
// in the user's own mail program that carries a download link. The steps run
// here without widgets; the dialog hands in how each outside step is done.

#include "platform/ftp/Ftp.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace kv::db {
class Transaction;
}

namespace kv::finance {

struct InvoiceMailData {
    QString email;       // the student's E_MAIL, trimmed; empty: nobody to mail
    QString pdfFileName; // SERIJA + NUMURS + ".pdf", safe as a file name
    QString orgName;     // ORGNOS of the settings row
};
InvoiceMailData ReadInvoiceMailData(kv::db::Transaction& tr, int invoiceIsn);

// SERIJA + NUMURS cleaned to one safe file name ("Rekins" when nothing is left
// of it), + ".pdf"; however long, a name the upload leaves as it is.
QString InvoicePdfFileName(const QString& series, const QString& number);

// The FTP part of the dialog, as the user keeps it.
struct InvoiceFtpSettings {
    bool put = false;
    QString host;
    QString user;
    QString password;
    QString folder;
    QString linkBase; // URL prefix, ending in "/", of the folder recipients fetch from
    // A sealed value this workstation cannot open (another installation key):
    // it reads as empty here and must never be written back.
    bool passwordUnreadable = false;
    bool linkUnreadable = false;
};
// Read from the user's settings; the password and the link base are kept
// sealed (a value an older version kept in clear is sealed once when read).
InvoiceFtpSettings LoadInvoiceFtpSettings();
// Writes only the values of `edited` that differ from `loaded` (what the
// window read), so a secret the window could not open is never overwritten
// and nothing another window stored meanwhile is undone. Refuses (false)
// rather than store a secret in clear.
bool SaveInvoiceFtpSettings(const InvoiceFtpSettings& edited, const InvoiceFtpSettings& loaded);
// The warning for a stored secret this workstation cannot open; empty when none.
QString UnreadableFtpSecretsMessage(const InvoiceFtpSettings& loaded);
// The reason of a failed upload in words for the user.
QString FtpFailureText(const kv::ftp::UploadResult& result);

// The message shown for bad FTP settings, empty when they will do.
QString CheckInvoiceFtpSettings(const InvoiceFtpSettings& s);

// The "mailto:" link that opens a new message in the user's mail program:
// subject "Rēķins no " + the institution's name, body the download link.
// Every part is percent-encoded, so no address or name can add headers.
QUrl InvoiceMailtoLink(const QString& address, const QString& orgName, const QString& linkBase,
                       const QString& pdfFileName);

// How the outside steps are done (the dialog: the real transports; tests:
// the same transports against the test listeners).
struct InvoiceSendSteps {
    // Renders the invoice with the electronic note to `path`; false (having
    // said why) when nothing was written.
    std::function<bool(const QString& path)> render;
    // Mails `attachment` to one address; true when sent. Failures are shown by the step.
    std::function<bool(const QString& attachment, const QString& body, const QString& to, const QString& subject)> mail;
    std::function<kv::ftp::UploadResult(const kv::ftp::FtpSettings&, const QString& file, const QString& folder,
                                        const QString& name)>
        upload;
    std::function<void(const QUrl&)> openLink;
    std::function<void(const QString&)> status; // progress text; empty clears it
};

struct InvoiceSendResult {
    bool rendered = false;
    bool uploaded = false;
    QString error;              // why nothing (more) was sent: rendering or upload failed
    QStringList sent;           // addresses mailed
    QStringList failed;         // addresses whose mail failed
    QString message() const;    // the text shown at the end; empty when all went well
};

// Renders the PDF into a fresh private folder, checks that it holds pages,
// uploads it first (when asked; a failed upload sends nothing), then mails
// it to each address, opening the download-link message after each, and
// finally removes the file.
InvoiceSendResult SendInvoicePdf(const InvoiceMailData& data, const QStringList& addresses,
                                 const InvoiceFtpSettings& ftp, const InvoiceSendSteps& steps);

class TPrRekinsForm;
// The steps as the dialog does them: the invoice printout to PDF, SendEmail,
// the FTP transport off the window thread (the window keeps painting), the
// desktop's mail program for the link.
InvoiceSendSteps StandardInvoiceSendSteps(TPrRekinsForm& form, int invoiceIsn);

} // namespace kv::finance
