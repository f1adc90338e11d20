/*
 * Lets the user send one invoice as a PDF by e-mail and, if ticked, put it on an FTP server. The
 * constructor builds the widgets and loads the stored FTP settings, while showing the dialog reads
 * the data of the invoice in InvoiceIsn, so that has to be set before it is shown. The send button
 * checks and saves the settings, gathers the ticked addresses and passes everything to
 * SendInvoicePdf; the dialog closes by itself only when there is nothing to report. m_loaded holds
 * the settings as last read or saved, and each save is made against it.
 */
#include "finance/TRekiniE_Mail.h"

#include "core/Session.h"
#include "finance/TPrRekinsForm.h"
#include "platform/prompts/Prompts.h"
#include "core/ValueItems.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::finance {

// The FTP settings are read here once, not on each showing, so what the user has typed is still
// there when the same dialog is shown again.
TRekiniE_Mail::TRekiniE_Mail(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Rēķini PDF formātā uz e-mail un FTP"));
    chkSaraksts = new QListWidget(this);
    chkSaraksts->setObjectName(QStringLiteral("chkSaraksts"));
    auto* ftp = new QGroupBox(QStringLiteral("FTP parametri"), this);
    chkVaiFTP = new QCheckBox(QStringLiteral("Novietot rēķinu arī uz FTP"), ftp);
    chkVaiFTP->setObjectName(QStringLiteral("chkVaiFTP"));
    // Parents each edit to the group box and names it after its member, so it can be looked up by
    // object name.
    const auto field = [ftp](const char* name) {
        auto* e = new QLineEdit(ftp);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    edHost = field("edHost");
    edUser = field("edUser");
    edPassword = field("edPassword");
    edPassword->setEchoMode(QLineEdit::Password);
    edDir = field("edDir");
    edLink = field("edLink");
    edLink->setPlaceholderText(QStringLiteral("ftp://serveris/Rekini/"));
    auto* form = new QFormLayout(ftp);
    form->addRow(chkVaiFTP);
    form->addRow(QStringLiteral("Hosta nosaukums"), edHost);
    form->addRow(QStringLiteral("Lietotāja vārds :"), edUser);
    form->addRow(QStringLiteral("Parole :"), edPassword);
    form->addRow(QStringLiteral("FTP katalogs"), edDir);
    form->addRow(QStringLiteral("Lejupielādes saite"), edLink);

    btSutit = new QPushButton(QStringLiteral("Sūtīt"), this);
    // The object name differs from the member's name, so a lookup by name has to ask for BitBtn1.
    btSutit->setObjectName(QStringLiteral("BitBtn1"));
    auto* close = new QPushButton(QStringLiteral("Aizvērt"), this);
    close->setObjectName(QStringLiteral("BitBtn2"));
    connect(btSutit, &QPushButton::clicked, this, &TRekiniE_Mail::BitBtn1Click);
    // reject() ends in done(), so closing with this button saves the settings as well.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    statusPanel = new QLabel(this);
    statusPanel->setObjectName(QStringLiteral("StatusBar1"));
    statusPanel->setFrameShape(QFrame::StyledPanel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btSutit);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chkSaraksts, 1);
    layout->addWidget(ftp);
    layout->addLayout(buttons);
    layout->addWidget(statusPanel);

    m_loaded = LoadInvoiceFtpSettings();
    chkVaiFTP->setChecked(m_loaded.put);
    edHost->setText(m_loaded.host);
    edUser->setText(m_loaded.user);
    edPassword->setText(m_loaded.password);
    edDir->setText(m_loaded.folder);
    edLink->setText(m_loaded.linkBase);
    // an empty field would look like no password at all
    if (m_loaded.passwordUnreadable)
        edPassword->setPlaceholderText(QStringLiteral("saglabātā parole nav nolasāma"));
    if (m_loaded.linkUnreadable)
        edLink->setPlaceholderText(QStringLiteral("saglabātā saite nav nolasāma"));
    resize(480, 420);
}

// Defined here, where TPrRekinsForm is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
TRekiniE_Mail::~TRekiniE_Mail() = default;

// Starts afresh each time: status, address list and invoice data are replaced, so one dialog can
// be shown again for another InvoiceIsn. A student without an e-mail address leaves the list
// empty.
void TRekiniE_Mail::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    statusPanel->clear();
    chkSaraksts->clear();
    m_data = ReadInvoiceMailData(kv::core::sessionTransaction(), InvoiceIsn);
    PdfFileName = m_data.pdfFileName;
    if (!m_data.email.isEmpty()) {
        QListWidgetItem* item = kv::core::AddValueItem(chkSaraksts, m_data.email);
        // Leaves out the selectable and editable flags, so the user can tick or untick the address
        // but not change it.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    const QString unreadable = UnreadableFtpSecretsMessage(m_loaded);
    if (!unreadable.isEmpty())
        kv::prompts().message(unreadable, kv::Prompts::Icon::Warning, {}, this);
}

// Takes the fields exactly as typed, without trimming. The two unreadable flags are not set here;
// saveSettings works them out from m_loaded.
InvoiceFtpSettings TRekiniE_Mail::ftpSettings() const
{
    InvoiceFtpSettings f;
    f.put = chkVaiFTP->isChecked();
    f.host = edHost->text();
    f.user = edUser->text();
    f.password = edPassword->text();
    f.folder = edDir->text();
    f.linkBase = edLink->text();
    return f;
}

// On failure the user is told and m_loaded stays as it was, so the next attempt compares with the
// same state. The caller gets no result: sending or closing goes on either way.
void TRekiniE_Mail::saveSettings()
{
    const InvoiceFtpSettings edited = ftpSettings();
    if (!SaveInvoiceFtpSettings(edited, m_loaded)) {
        kv::prompts().failure(QStringLiteral("FTP iestatījumus neizdevās saglabāt: nav pieejama instalācijas atslēga "
                                             "paroles aizsargāšanai."),
                              {}, this);
        return;
    }
    // what is stored now; a secret still unread stays unread (and unwritten)
    InvoiceFtpSettings stored = edited;
    // A password that could not be read keeps its flag only while the field still holds what was
    // loaded; once the user types another, the flag is dropped and the new one counts as known.
    // The link works the same way.
    stored.passwordUnreadable = m_loaded.passwordUnreadable && edited.password == m_loaded.password;
    stored.linkUnreadable = m_loaded.linkUnreadable && edited.linkBase == m_loaded.linkBase;
    m_loaded = stored;
}

// accept() and reject() both pass through here, so the settings are saved whichever way the dialog
// is finished.
void TRekiniE_Mail::done(int r)
{
    saveSettings();
    QDialog::done(r);
}

void TRekiniE_Mail::BitBtn1Click()
{
    const InvoiceFtpSettings ftp = ftpSettings();
    if (const QString bad = CheckInvoiceFtpSettings(ftp); !bad.isEmpty()) {
        kv::prompts().message(bad, kv::Prompts::Icon::Warning, {}, this);
        // The check returns only a text, so the field to go to is worked out again: an empty host
        // first, then an empty user, otherwise the link.
        QLineEdit* focus = ftp.host.trimmed().isEmpty() ? edHost : ftp.user.trimmed().isEmpty() ? edUser : edLink;
        focus->setFocus();
        return;
    }
    // Saved before sending, so the settings are kept even if the sending fails.
    saveSettings();
    QStringList addresses;
    for (int i = 0; i < chkSaraksts->count(); ++i)
        if (chkSaraksts->item(i)->checkState() == Qt::Checked)
            addresses << kv::core::ValueOf(chkSaraksts->item(i));
    // Created on the first send and kept in a member, so sending again reuses the layout instead
    // of building it anew.
    if (!m_printout)
        m_printout = std::make_unique<TPrRekinsForm>();
    InvoiceSendSteps steps = StandardInvoiceSendSteps(*m_printout, InvoiceIsn);
    // Sending runs inside this click handler, so a normal update would wait until it returns;
    // repaint() draws the new status at once.
    steps.status = [this](const QString& text) {
        statusPanel->setText(text);
        repaint();
    };
    // Comes after the standard steps and the status callback are in place, so the hook can replace
    // any of them.
    if (adjustSteps)
        adjustSteps(steps);
    // Keeps a second click from starting another send should one of the steps run an event loop of
    // its own.
    btSutit->setEnabled(false);
    const InvoiceSendResult result = SendInvoicePdf(m_data, addresses, ftp, steps);
    btSutit->setEnabled(true);
    if (!result.rendered && result.error.isEmpty())
        return; // the printout has said why
    if (const QString text = result.message(); !text.isEmpty()) {
        // A message without an error means that only part of the work failed, and the status line
        // says so; with an error the old progress text is cleared and the prompt explains.
        statusPanel->setText(result.error.isEmpty() ? QStringLiteral("Ne visi rēķini nosūtīti") : QString());
        kv::prompts().message(text, kv::Prompts::Icon::Warning, {}, this);
        return; // left open, so the user can put it right and send again
    }
    accept();
}

} // namespace kv::finance
