#include "FinanceFixture.h"
#include "finance/InvoiceMail.h"
#include "finance/TPrRekinsForm.h"
#include "finance/TRekiniE_Mail.h"
#include "platform/settings/FileNames.h"
#include "platform/settings/Settings.h"
#include "support/FtpTestServer.h"
#include "support/MimeReader.h"
#include "support/SmtpTestServer.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QSettings>
#include <QUrlQuery>

using namespace kv::finance;
using kv::test::FtpTestServer;
using kv::test::SmtpTestServer;

namespace {

// The attachment of a received message, decoded, with its file name.
QPair<QString, QByteArray> attachmentOf(const QByteArray& data)
{
    const kv::test::MimePart mail = kv::test::parseMime(data);
    for (const auto& part : mail.parts)
        if (part.header("Content-Disposition").contains("attachment"))
            return {part.params("Content-Disposition").value("filename"), part.content()};
    return {};
}

} // namespace

class InvoiceMail : public kv::test::FinanceTest {
protected:
    int hd = 0;
    void SetUp() override
    {
        FinanceTest::SetUp();
        ensureRow("N_ISI", 1);
        exec("UPDATE N_ISI SET ORGNOS='Rīgas Koledža', REG_NR='LV400'");
        const int s = student("010101-11111", "Kalniņa");
        exec("UPDATE N_STUDENTS SET E_MAIL=' anna@example.lv ' WHERE ISN=:S", {{"S", s}});
        hd = invoice(s, QDate(2026, 9, 1), "121.00", 0, "000045");
        exec("UPDATE O_PAVOUT_HD SET SERIJA='B' WHERE ISN=:H", {{"H", hd}});
    }
    void mailSettings(const QString& host)
    {
        exec("UPDATE N_ISI SET HOST_OUT = :H, USER_NAME_MAIL = 'kolvara', USER_MAIL = 'kolvara@example.lv'",
             {{"H", host}});
        // the test listener speaks clear text on this host: allowed as a local relay
        ASSERT_TRUE(kv::settings::saveMailSecurity({{}, true}));
    }
    // The test FTP server speaks plain FTP on this host: allowed only by the
    // installation setting for a server on the workstation itself.
    static void allowPlainLocalFtp(bool allow = true)
    {
        QSettings s(kv::settings::credentialsFile(), QSettings::IniFormat);
        s.setValue("Ftp/AllowPlainLocalServer", allow);
    }
    static InvoiceFtpSettings ftpTo(const FtpTestServer& ftp)
    {
        InvoiceFtpSettings f;
        f.put = true;
        f.host = ftp.host();
        f.user = QStringLiteral("kolvara");
        f.password = QStringLiteral("parole");
        f.folder = QStringLiteral("Rekini");
        f.linkBase = QStringLiteral("ftp://faili.example.lv/Rekini/");
        return f;
    }
};

TEST_F(InvoiceMail, FileNameAndLinkAreSafe)
{
    EXPECT_EQ(InvoicePdfFileName("B", "000045"), "B000045.pdf");
    EXPECT_EQ(InvoicePdfFileName("", "12"), "12.pdf");
    EXPECT_EQ(InvoicePdfFileName("../..", "/etc/passwd"), "_.._etc_passwd.pdf");
    EXPECT_EQ(InvoicePdfFileName("", ""), "Rekins.pdf");
    // however long, the name keeps ".pdf" and the upload stores it as the link names it
    const QString longName = InvoicePdfFileName(QStringLiteral("Ā").repeated(150), "45");
    EXPECT_EQ(longName, QStringLiteral("Ā").repeated(98) + ".pdf");
    EXPECT_EQ(kv::settings::SafeFileName(longName), longName);

    // whatever the name or address hold, they stay inside their own part
    const QUrl link = InvoiceMailtoLink("anna@example.lv?cc=cits@example.lv", "A&B \"SIA\"\r\nBcc: x@y.lv",
                                        "ftp://faili.example.lv/Rekini/", "B 45&x.pdf");
    EXPECT_EQ(link.scheme(), "mailto");
    EXPECT_EQ(link.path(QUrl::FullyDecoded), "anna@example.lv?cc=cits@example.lv");
    const QUrlQuery q(link);
    EXPECT_EQ(q.queryItems(QUrl::FullyDecoded).size(), 2);
    EXPECT_EQ(q.queryItemValue("subject", QUrl::FullyDecoded), "Rēķins no A&B \"SIA\"\r\nBcc: x@y.lv ");
    EXPECT_EQ(q.queryItemValue("body", QUrl::FullyDecoded),
              "Rēķins internetā : ftp://faili.example.lv/Rekini/B%2045%26x.pdf");
    const QByteArray sent = link.toEncoded();
    EXPECT_FALSE(sent.contains('\n') || sent.contains(' ') || sent.contains("Bcc:"));

    InvoiceFtpSettings f;
    f.put = true;
    EXPECT_EQ(CheckInvoiceFtpSettings(f), "Nav ievadīts Hosta nosaukums !!!");
    f.host = "ftp.example.lv";
    EXPECT_EQ(CheckInvoiceFtpSettings(f), "Nav ievadīts lietotāja nosaukums !!!");
    f.user = "kolvara";
    EXPECT_EQ(CheckInvoiceFtpSettings(f), "");
    for (const char* base : {"ftp://lasitajs:parole@faili.example.lv/Rekini/", "ftp://lasitajs@faili.example.lv/",
                             "https://a:b@faili.example.lv/"}) {
        f.linkBase = base;
        EXPECT_EQ(CheckInvoiceFtpSettings(f), "Lejupielādes saitē nedrīkst būt lietotāja vārds un parole !!!") << base;
    }
    f.linkBase = "https://faili.example.lv/rekini@2026/";
    EXPECT_EQ(CheckInvoiceFtpSettings(f), "");
}

// An invoice's PDF file that cannot be written is told with the writer's
// reason, naming the file, in the box itself.
TEST_F(InvoiceMail, APdfNotWrittenIsToldWithItsReasonInTheBox)
{
    commitWork();
    TPrRekinsForm form;
    const InvoiceSendSteps steps = StandardInvoiceSendSteps(form, hd);
    {
        QFile notAFolder(tempPath("mape")); // a file where the folder should be
        ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    }
    const QString path = tempPath("mape/B000045.pdf");
    EXPECT_FALSE(steps.render(path));
    ASSERT_EQ(prompts.messages.size(), 1);
    const QString shown = prompts.messages[0].shown;
    EXPECT_TRUE(shown.startsWith("Rēķina PDF failu neizdevās izveidot !!!\n")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(path)) << shown.toStdString();
    EXPECT_EQ(prompts.messages[0].detail.toStdString(), "");
}

TEST_F(InvoiceMail, UploadsFirstThenMailsTheSameBytesAndRemovesTheFile)
{
    SmtpTestServer smtp;
    FtpTestServer ftp;
    mailSettings(smtp.host());
    allowPlainLocalFtp();
    commitWork();

    TPrRekinsForm form;
    InvoiceSendSteps steps = StandardInvoiceSendSteps(form, hd);
    QStringList order;
    QString renderedPath;
    QByteArray rendered;
    QList<QUrl> links;
    const auto render = steps.render;
    steps.render = [&](const QString& path) {
        const bool ok = render(path);
        renderedPath = path;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        rendered = f.readAll();
        // in a folder only its owner may enter
        EXPECT_EQ(QFileInfo(QFileInfo(path).path()).permissions() & (QFile::ExeOther | QFile::ExeGroup),
                  QFile::Permissions());
        return ok;
    };
    const auto upload = steps.upload;
    steps.upload = [&](const kv::ftp::FtpSettings& s, const QString& file, const QString& folder, const QString& name) {
        order << QStringLiteral("ftp after %1 mails").arg(smtp.connections());
        return upload(s, file, folder, name);
    };
    const auto mail = steps.mail;
    steps.mail = [&](const QString& a, const QString& b, const QString& to, const QString& s) {
        order << "mail " + to;
        EXPECT_EQ(ftp.files().size(), 1);
        return mail(a, b, to, s);
    };
    steps.openLink = [&](const QUrl& u) { links << u; };

    const InvoiceMailData data = ReadInvoiceMailData(tr(), hd);
    EXPECT_EQ(data.email, "anna@example.lv");
    EXPECT_EQ(data.pdfFileName, "B000045.pdf");
    const InvoiceSendResult r = SendInvoicePdf(data, {data.email}, ftpTo(ftp), steps);
    EXPECT_EQ(r.message(), "");
    EXPECT_EQ(order, QStringList({"ftp after 0 mails", "mail anna@example.lv"}));
    ASSERT_TRUE(rendered.startsWith("%PDF-"));

    ASSERT_EQ(ftp.files().keys(), QStringList{"/Rekini/B000045.pdf"});
    EXPECT_EQ(ftp.files().first(), rendered);
    ASSERT_EQ(smtp.mails().size(), 1);
    const auto received = smtp.mails().first();
    EXPECT_EQ(received.to, QStringList{"anna@example.lv"});
    const auto [name, bytes] = attachmentOf(received.data);
    EXPECT_EQ(name, "B000045.pdf");
    EXPECT_EQ(bytes, rendered);
    const kv::test::MimePart mime = kv::test::parseMime(received.data);
    EXPECT_EQ(mime.decodedHeader("Subject"), "Rekins no Rigas Koledza");
    // nothing of the FTP account travels in the message or the link
    EXPECT_FALSE(received.data.contains("parole"));
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(QUrlQuery(links[0]).queryItemValue("body", QUrl::FullyDecoded),
              "Rēķins internetā : ftp://faili.example.lv/Rekini/B000045.pdf");
    EXPECT_EQ(QUrlQuery(links[0]).queryItemValue("subject", QUrl::FullyDecoded), "Rēķins no Rīgas Koledža ");

    // the file and its private folder are gone
    EXPECT_FALSE(QFile::exists(renderedPath));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(renderedPath).path()));

    // a failed upload sends no mail at all
    FtpTestServer::Options refusing;
    refusing.refuseStore = true;
    FtpTestServer full(refusing);
    const InvoiceSendResult failed = SendInvoicePdf(data, {data.email}, ftpTo(full), steps);
    EXPECT_TRUE(failed.message().startsWith("Rēķinu neizdevās novietot uz FTP, nekas netika nosūtīts."));
    EXPECT_EQ(smtp.mails().size(), 1);
    EXPECT_EQ(order.size(), 3);
    EXPECT_EQ(links.size(), 1);
}

TEST_F(InvoiceMail, DialogReportsARefusedAddressAndKeepsThePasswordSealed)
{
    SmtpTestServer::Options refusing;
    refusing.refusedRecipients = {"anna@example.lv"};
    SmtpTestServer smtp(refusing);
    FtpTestServer ftp;
    mailSettings(smtp.host());
    allowPlainLocalFtp();
    commitWork();

    TRekiniE_Mail dialog;
    QList<QUrl> links;
    dialog.adjustSteps = [&](InvoiceSendSteps& s) { s.openLink = [&](const QUrl& u) { links << u; }; };
    dialog.InvoiceIsn = hd;
    dialog.show();
    EXPECT_EQ(dialog.PdfFileName, "B000045.pdf");
    ASSERT_EQ(dialog.chkSaraksts->count(), 1);
    EXPECT_EQ(dialog.chkSaraksts->item(0)->checkState(), Qt::Checked);

    const InvoiceFtpSettings f = ftpTo(ftp);
    dialog.chkVaiFTP->setChecked(true);
    dialog.edHost->setText(f.host);
    dialog.edUser->setText(f.user);
    dialog.edPassword->setText(f.password);
    dialog.edDir->setText(f.folder);
    // a link that would give every recipient the account is refused before anything is sent
    dialog.edLink->setText("ftp://kolvara:parole@faili.example.lv/Rekini/");
    dialog.BitBtn1Click();
    EXPECT_EQ(prompts.lastMessage(), "Lejupielādes saitē nedrīkst būt lietotāja vārds un parole !!!");
    EXPECT_EQ(ftp.connections() + smtp.connections(), 0);

    dialog.edLink->setText(f.linkBase);
    dialog.BitBtn1Click();
    EXPECT_EQ(ftp.files().size(), 1);
    EXPECT_TRUE(smtp.mails().isEmpty());
    EXPECT_EQ(prompts.lastMessage(), "Rēķinu neizdevās nosūtīt uz:\nanna@example.lv");
    EXPECT_TRUE(dialog.isVisible()); // left open to try again
    EXPECT_EQ(links.size(), 1);      // the download link still goes out: the file is there

    // the password and the link are kept sealed, and come back as they were
    {
        const auto s = kv::settings::kolvara();
        const QString stored = s->value("RekiniE_Mail/Pasword").toString();
        EXPECT_TRUE(stored.startsWith("kvs1:"));
        EXPECT_FALSE(stored.contains("parole"));
        EXPECT_TRUE(s->value("RekiniE_Mail/DownloadLink").toString().startsWith("kvs1:"));
        // a clear value an older installation left is still read
        s->setValue("RekiniE_Mail/Pasword", "vecaParole");
    }
    EXPECT_EQ(LoadInvoiceFtpSettings().password, "vecaParole");
    {
        // read once, it is sealed at once
        const auto s = kv::settings::kolvara();
        EXPECT_TRUE(s->value("RekiniE_Mail/Pasword").toString().startsWith("kvs1:"));
    }
    // closing writes only what the user changed here: the value stored meanwhile stays
    dialog.reject();
    EXPECT_EQ(LoadInvoiceFtpSettings().password, "vecaParole");
    EXPECT_EQ(LoadInvoiceFtpSettings().linkBase, f.linkBase);
}

TEST_F(InvoiceMail, PlainFtpIsRefusedWithoutTheLocalSettingAndGetsNoPassword)
{
    SmtpTestServer smtp;
    mailSettings(smtp.host());
    commitWork();
    TPrRekinsForm form;
    InvoiceSendSteps steps = StandardInvoiceSendSteps(form, hd);
    steps.openLink = [](const QUrl&) {};
    const InvoiceMailData data = ReadInvoiceMailData(tr(), hd);

    // a plain server, even on this workstation, without the installation's leave
    for (const bool setting : {false, true}) {
        SCOPED_TRACE(setting ? "setting present but false" : "no setting");
        if (setting)
            allowPlainLocalFtp(false);
        FtpTestServer plain;
        const InvoiceSendResult r = SendInvoicePdf(data, {data.email}, ftpTo(plain), steps);
        EXPECT_EQ(r.message(), "Rēķinu neizdevās novietot uz FTP, nekas netika nosūtīts.\n"
                               "FTP serveris nepiedāvā šifrētu savienojumu (TLS), tāpēc lietotāja vārds un parole tam "
                               "netika sūtīti.\nLūdziet servera administratoram ieslēgt FTPS (AUTH TLS).");
        EXPECT_FALSE(r.uploaded);
        EXPECT_TRUE(plain.files().isEmpty());
        EXPECT_TRUE(plain.commands().filter(QRegularExpression("^(USER|PASS)\\b")).isEmpty())
            << plain.commands().join(' ').toStdString();
        EXPECT_TRUE(smtp.mails().isEmpty());
    }

    // the installation allows plain FTP on this workstation: it is used
    allowPlainLocalFtp();
    FtpTestServer local;
    const InvoiceSendResult r = SendInvoicePdf(data, {data.email}, ftpTo(local), steps);
    EXPECT_EQ(r.message(), "");
    EXPECT_EQ(local.files().keys(), QStringList{"/Rekini/B000045.pdf"});
    // but never to another machine: the same setting does not open plain FTP there
    EXPECT_EQ(kv::mail::TlsForServer("ftp.koledza.lv", true), kv::mail::TlsMode::Required);
    EXPECT_EQ(kv::mail::TlsForServer("127.0.0.1.koledza.lv:21", true), kv::mail::TlsMode::Required);
    EXPECT_EQ(kv::mail::TlsForServer(local.host(), true), kv::mail::TlsMode::IfOffered);
}

TEST_F(InvoiceMail, AWorkstationWithoutTheKeyNeverOverwritesTheFtpSecrets)
{
    // saved on a workstation with the installation key
    InvoiceFtpSettings saved;
    saved.put = true;
    saved.host = "ftp.koledza.lv";
    saved.user = "rekini";
    saved.password = "slepena";
    saved.folder = "Rekini";
    saved.linkBase = "https://faili.koledza.lv/Rekini/";
    ASSERT_TRUE(SaveInvoiceFtpSettings(saved, InvoiceFtpSettings()));
    auto stored = [] {
        const auto s = kv::settings::kolvara();
        return QStringList{s->value("RekiniE_Mail/Pasword").toString(), s->value("RekiniE_Mail/DownloadLink").toString(),
                           s->value("RekiniE_Mail/HostName").toString()};
    };
    const QStringList before = stored();
    ASSERT_TRUE(before[0].startsWith("kvs1:"));

    // this workstation lacks the key
    ASSERT_TRUE(QFile::remove(kv::settings::secretKeyFile()));
    const InvoiceFtpSettings read = LoadInvoiceFtpSettings();
    EXPECT_TRUE(read.passwordUnreadable);
    EXPECT_TRUE(read.linkUnreadable);
    {
        TRekiniE_Mail dialog;
        dialog.InvoiceIsn = hd;
        dialog.show();
        EXPECT_TRUE(prompts.lastMessage().startsWith("Šajā darbstacijā nevar nolasīt saglabāto FTP paroli un "
                                                     "lejupielādes saiti"))
            << prompts.lastMessage().toStdString();
        EXPECT_EQ(dialog.edPassword->text(), "");
        EXPECT_EQ(dialog.edPassword->placeholderText(), "saglabātā parole nav nolasāma");
        dialog.reject();
    }
    EXPECT_EQ(stored(), before);

    // a change of the host alone is written, the secrets still untouched
    {
        TRekiniE_Mail dialog;
        dialog.InvoiceIsn = hd;
        dialog.show();
        dialog.edHost->setText("ftp2.koledza.lv");
        dialog.reject();
    }
    EXPECT_EQ(stored()[0], before[0]);
    EXPECT_EQ(stored()[1], before[1]);
    EXPECT_EQ(stored()[2], "ftp2.koledza.lv");

    // a password typed in anew replaces it (sealed with this workstation's key)
    {
        TRekiniE_Mail dialog;
        dialog.InvoiceIsn = hd;
        dialog.show();
        dialog.edPassword->setText("jauna");
        dialog.reject();
    }
    EXPECT_NE(stored()[0], before[0]);
    EXPECT_TRUE(stored()[0].startsWith("kvs1:"));
    EXPECT_EQ(stored()[1], before[1]);
    EXPECT_EQ(LoadInvoiceFtpSettings().password, "jauna");
}
