/*
 * Sends mail through SendEmail to a test SMTP server and checks the result code, the text meant
 * for the user and what the server received. Host, user name and sender reach SendEmail through
 * the N_ISI row, while the password and the permission for a local relay go through
 * saveMailSecurity, so both have to be stored before the send. The server keeps the raw data of
 * accepted mails, which parseMime takes apart for the header and content checks. SendEmail itself
 * shows nothing; ShowEmailResult turns its result into a prompt, which the tests find in
 * prompts.messages.
 */
#include "core/SendEmail.h"
#include "core/Session.h"
#include "platform/db/Query.h"
#include "platform/settings/Settings.h"
#include "support/SmtpTestServer.h"
#include "support/MimeReader.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <memory>
#include <QTcpServer>
#include <QTimer>

using namespace kv::core;
using kv::test::DbTest;
using kv::test::MimePart;
using kv::test::parseMime;
using kv::test::SmtpTestServer;

namespace {

// Listening on port 0 lets the system pick a free port, so the number was usable a moment ago and
// nobody should be listening on it after the close. The number has to be read before close(),
// because a QTcpServer that is not listening reports port 0. Nothing reserves the port afterwards,
// so call this right before the connection attempt.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace

// Fixture that starts each test with an N_ISI row, no mail password and the local relay allowed. A
// test that needs a password or strict TLS saves its own mail security on top of this.
class SendEmailTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // mailSettings is a plain UPDATE, so it needs a row to write to.
        exec("INSERT INTO N_ISI (ISN, ORGNOS) VALUES (10, 'Koledža')");
        // the test server is a relay on this host without TLS
        ASSERT_TRUE(kv::settings::saveMailSecurity({{}, true}));
    }
    static void mailSettings(const QVariant& host, const QVariant& user, const QVariant& sender)
    {
        // There is no WHERE, so the values go to whatever rows N_ISI holds. A default QVariant
        // stores NULL and "" is bound as an empty string; the precondition cases use both forms.
        exec("UPDATE N_ISI SET HOST_OUT = :H, USER_NAME_MAIL = :U, USER_MAIL = :M",
             {{"H", host}, {"U", user}, {"M", sender}});
    }
    // The file is complete on disk when the path is returned, because the QFile destructor flushes
    // and closes it. The open is checked with EXPECT_TRUE since the ASSERT macros cannot be used
    // in a function that returns a value.
    QString writeAttachment(const QString& name, const QByteArray& bytes)
    {
        const QString path = tempPath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
};

// The first and third cases have several gaps at once and so pin the order: a missing file wins
// over an empty host, and an empty host wins over the missing user, sender and recipients. The
// other cases have a single gap each, which shows that every check also works alone. NULL and ""
// both count as no host, and recipients made of blanks count as none.
TEST_F(SendEmailTest, PreconditionsInTheirOrder)
{
    const QString missing = tempPath("nav.zip");
    const QString present = writeAttachment("ir.zip", "PK");
    struct Case {
        QString attachment;
        QVariant host, user, sender;
        QString recipients;
        int expected;
        const char* message;
    } cases[] = {
        // A missing file is reported before the settings are even read.
        {missing, {}, {}, {}, "", EmailAttachmentMissing, "Arhīva fails nav atrasts !!!"},
        {"", {}, "lietotajs", "kolvara@example.lv", "a@example.lv", EmailNoHost,
         "Nav ievadīts HOST vārds !!!\n(Sistēmas iestādīšanā)"},
        {present, "", {}, {}, "", EmailNoHost, "Nav ievadīts HOST vārds !!!\n(Sistēmas iestādīšanā)"},
        {"", "127.0.0.1", "", "x@example.lv", "a@example.lv", EmailNoUserName,
         "Nav ievadīts e-mail lietotāja vārds !!!\n(Sistēmas iestādīšanā)"},
        {"", "127.0.0.1", "lietotajs", {}, "a@example.lv", EmailNoSender,
         "Nav ievadīts nosūtītāja e-mail !!!\n(Sistēmas iestādīšanā)"},
        {"", "127.0.0.1", "lietotajs", "x@example.lv", "", EmailNoRecipients,
         "Nav ievadīts saņēmēja e-mail !!!\n(Sistēmas iestādīšanā)"},
        {"", "127.0.0.1", "lietotajs", "x@example.lv", "  ", EmailNoRecipients,
         "Nav ievadīts saņēmēja e-mail !!!\n(Sistēmas iestādīšanā)"},
    };
    for (const Case& c : cases) {
        mailSettings(c.host, c.user, c.sender);
        // The arguments are attachment path, body, recipients and subject, in that order; an empty
        // path means no attachment.
        const EmailResult r = SendEmail(c.attachment, "b", c.recipients, "s");
        EXPECT_EQ(r.code, c.expected) << c.message;
        EXPECT_EQ(r.message, QString::fromUtf8(c.message));
        // the routine only answers: what to show is the caller's business
        EXPECT_TRUE(prompts.messages.isEmpty()) << c.message;
        ShowEmailResult(r);
        // ASSERT rather than EXPECT, because last() below must not be called on an empty list.
        ASSERT_EQ(prompts.messages.size(), 1) << c.message;
        EXPECT_EQ(prompts.lastMessage(), QString::fromUtf8(c.message));
        EXPECT_EQ(prompts.messages.last().icon, kv::Prompts::Icon::Warning);
        // The next round expects an empty list right after SendEmail, so the prompt of this round
        // has to go.
        prompts.messages.clear();
    }
}

TEST_F(SendEmailTest, LatvianTextAndAttachmentArriveWhole)
{
    SmtpTestServer server;
    mailSettings(server.host(), "kolvara", "kolvara@example.lv");
    QByteArray bytes;
    // 7 has no common factor with 256, so the bytes run through all 256 values before they repeat,
    // among them zero, CR and LF. An attachment that was treated as text or cut at a zero byte
    // would therefore differ. 70000 bytes make 273 full rounds and 112 bytes more.
    for (int i = 0; i < 70000; ++i)
        bytes += char(i * 7 % 256);
    const QString file = writeAttachment("Rēķins Nr 5.pdf", bytes);
    const QString subject = "Rēķins par studijām — Ķeguma Ūdeņu koledža";
    // The body mixes a bare \n with \r\n on purpose. Mail lines end in \r\n, so the comparison
    // further down brings both sides to \n first and checks the text, not the kind of line end.
    const QString body = "Labdien, Jānis Bērziņš!\nPielikumā rēķins.\r\nAr cieņu, grāmatvedība";

    EXPECT_EQ(SendEmail(file, body, "janis@example.lv, ilze@example.lv", subject).code, EmailSent);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.lastMessage().toStdString();
    // Two recipients give one mail with two envelope addresses, not two mails. The blank after the
    // comma in the list must not end up in the second address.
    ASSERT_EQ(server.mails().size(), 1);
    const SmtpTestServer::Mail mail = server.mails().first();
    EXPECT_EQ(mail.from, "kolvara@example.lv");
    EXPECT_EQ(mail.to, QStringList({"janis@example.lv", "ilze@example.lv"}));

    const MimePart message = parseMime(mail.data);
    EXPECT_EQ(message.decodedHeader("Subject"), subject);
    EXPECT_TRUE(message.header("From").contains("kolvara@example.lv"));
    const QList<MimePart>& all = message.parts;
    // The parts are read by index below: the text comes first, the attachment second.
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(QString::fromUtf8(all[0].content()).replace("\r\n", "\n"),
              QString(body).replace("\r\n", "\n"));
    EXPECT_EQ(all[1].content(), bytes);
    EXPECT_TRUE(all[1].header("Content-Disposition").contains("attachment"));
}

TEST_F(SendEmailTest, NoAttachmentAndHostWithPort)
{
    SmtpTestServer server;
    // Guards the point of the test: host() has to carry a port, otherwise the send would not show
    // that HOST_OUT may hold "host:port".
    ASSERT_TRUE(server.host().contains(':'));
    mailSettings(server.host(), "kolvara", "kolvara@example.lv");
    EXPECT_EQ(SendEmail("", "Teksts", "janis@example.lv", "Temats").code, EmailSent);
    ASSERT_EQ(server.mails().size(), 1);
    const MimePart message = parseMime(server.mails().first().data);
    // Without a file the mail must not be wrapped as multipart/mixed. The value is lowered first
    // because MIME type names ignore case.
    EXPECT_FALSE(message.header("Content-Type").toLower().contains("multipart/mixed"));
}

TEST_F(SendEmailTest, RefusedMessageIsAFailureWithTheServersText)
{
    SmtpTestServer::Options options;
    // The connection works and the refusal comes later, so the code is EmailNotSent and not
    // EmailConnectFailed. The user sees the fixed Latvian text followed by the server's reply,
    // which starts with the SMTP code 554.
    options.refuseMessage = true;
    SmtpTestServer server(options);
    mailSettings(server.host(), "kolvara", "kolvara@example.lv");
    const EmailResult result = SendEmail("", "Teksts", "janis@example.lv", "Temats");
    EXPECT_EQ(result.code, EmailNotSent);
    EXPECT_FALSE(result.sent());
    // The settings were complete, so the flag stays false, and the prompt below has the Error icon
    // instead of the Warning used for the unmet preconditions.
    EXPECT_FALSE(result.settingsMissing);
    EXPECT_TRUE(result.message.startsWith("Neizdevās nosūtīt. Kļūda: 554")) << result.message.toStdString();
    ShowEmailResult(result);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages.last().icon, kv::Prompts::Icon::Error);
    EXPECT_TRUE(server.mails().isEmpty());

    // A refusal of the recipient leads to the same code and opening text as a refusal of the
    // message. The reply code is left out of this check.
    SmtpTestServer::Options refusing;
    refusing.refusedRecipients = {"nav@example.lv"};
    SmtpTestServer second(refusing);
    mailSettings(second.host(), "kolvara", "kolvara@example.lv");
    const EmailResult refusedTo = SendEmail("", "Teksts", "nav@example.lv", "Temats");
    EXPECT_EQ(refusedTo.code, EmailNotSent);
    EXPECT_TRUE(refusedTo.message.startsWith("Neizdevās nosūtīt. Kļūda: ")) << refusedTo.message.toStdString();
}

TEST_F(SendEmailTest, UnreachableOrSilentServerFailsToConnect)
{
    // Nobody listens on this port, so the connection itself fails and the code differs from that
    // of a server which answers and then refuses.
    mailSettings(QStringLiteral("127.0.0.1:%1").arg(closedPort()), "kolvara", "kolvara@example.lv");
    const EmailResult closed = SendEmail("", "Teksts", "janis@example.lv", "Temats");
    EXPECT_EQ(closed.code, EmailConnectFailed);
    EXPECT_TRUE(closed.message.startsWith("Neizdevās piekonektēties. Kļūda: ")) << closed.message.toStdString();

    SmtpTestServer::Options options;
    // Here SendEmail has to give up by itself, since nothing in the test ends the wait. The
    // outcome must be the same as for a closed port.
    options.silent = true;
    SmtpTestServer silent(options);
    mailSettings(silent.host(), "kolvara", "kolvara@example.lv");
    const EmailResult silentResult = SendEmail("", "Teksts", "janis@example.lv", "Temats");
    EXPECT_EQ(silentResult.code, EmailConnectFailed);
    EXPECT_TRUE(silentResult.message.startsWith("Neizdevās piekonektēties. Kļūda: ")) << silentResult.message.toStdString();

    // A host name with blanks cannot be resolved. It passes the precondition checks, which look
    // for an empty value, and fails as a connection.
    mailSettings("serveris ar atstarpi", "kolvara", "kolvara@example.lv");
    EXPECT_EQ(SendEmail("", "Teksts", "janis@example.lv", "Temats").code, EmailConnectFailed);
}

TEST_F(SendEmailTest, SubjectAndRecipientsCannotAddHeaders)
{
    SmtpTestServer server;
    mailSettings(server.host(), "kolvara", "kolvara@example.lv");
    // The line break in the subject must not begin a new header. The mail still goes out, but with
    // one Subject, no Bcc and the one envelope recipient that was asked for.
    EXPECT_EQ(SendEmail("", "Teksts", "janis@example.lv", "Temats\r\nBcc: zaglis@example.lv").code, EmailSent);
    ASSERT_EQ(server.mails().size(), 1);
    const SmtpTestServer::Mail mail = server.mails().first();
    EXPECT_EQ(mail.to, QStringList({"janis@example.lv"}));
    const MimePart message = parseMime(mail.data);
    EXPECT_EQ(message.headerCount("Bcc"), 0);
    EXPECT_EQ(message.headerCount("Subject"), 1);

    // A line break among the recipients is treated more strictly than one in the subject: the
    // whole send is turned down. The same server is still running, so its count of one mail shows
    // that nothing followed.
    const EmailResult bad = SendEmail("", "Teksts", "janis@example.lv\r\nBcc: zaglis@example.lv", "Temats");
    EXPECT_EQ(bad.code, EmailOtherError);
    EXPECT_FALSE(bad.settingsMissing);
    EXPECT_TRUE(bad.message.startsWith("Problēma ar E-mail sūtīšanu ")) << bad.message.toStdString();
    EXPECT_EQ(server.mails().size(), 1); // nothing more was sent
}

TEST_F(SendEmailTest, TlsIsRequiredUnlessALocalRelayIsAllowed)
{
    using kv::mail::TlsMode;
    EXPECT_EQ(OutgoingMailTls("localhost", true), TlsMode::IfOffered);
    EXPECT_EQ(OutgoingMailTls("127.0.0.1:2525", true), TlsMode::IfOffered);
    EXPECT_EQ(OutgoingMailTls("[::1]:25", true), TlsMode::IfOffered);
    EXPECT_EQ(OutgoingMailTls("localhost", false), TlsMode::Required);
    EXPECT_EQ(OutgoingMailTls("smtp.koledza.lv", true), TlsMode::Required);
    EXPECT_EQ(OutgoingMailTls("127.0.0.1.evil.lv", true), TlsMode::Required);

    // without the allowance a server that offers no STARTTLS gets nothing
    SmtpTestServer server;
    mailSettings(server.host(), "kolvara", "kolvara@example.lv");
    // Replaces the allowance saved by SetUp, with the password still empty. The send then stops
    // before any mail is handed over, and the failure counts as a connection failure.
    ASSERT_TRUE(kv::settings::saveMailSecurity({{}, false}));
    EXPECT_EQ(SendEmail("", "Jaunā parole: x", "janis@example.lv", "Parole").code, EmailConnectFailed);
    EXPECT_TRUE(server.mails().isEmpty());
}

TEST_F(SendEmailTest, LogsInWhenTheInstallationHoldsTheMailPassword)
{
    SmtpTestServer::Options options;
    // The login name has to equal the user name given to mailSettings, as that is the one
    // SendEmail logs in with.
    options.user = QStringLiteral("kolvara");
    options.password = QStringLiteral("Sl3pen-s");
    SmtpTestServer server(options);
    mailSettings(server.host(), "kolvara", "kolvara@example.lv");
    // no password: the server that requires a login refuses
    const EmailResult noLogin = SendEmail("", "Teksts", "janis@example.lv", "Temats");
    EXPECT_FALSE(noLogin.sent());
    EXPECT_FALSE(noLogin.message.contains(QStringLiteral("Sl3pen-s")));
    EXPECT_TRUE(server.mails().isEmpty());
    // Both values are saved together, so the allowance is repeated here. With false the send would
    // demand TLS and fail for that reason before the login could be tested.
    ASSERT_TRUE(kv::settings::saveMailSecurity({QStringLiteral("Sl3pen-s"), true}));
    const EmailResult loggedIn = SendEmail("", "Teksts", "janis@example.lv", "Temats");
    EXPECT_EQ(loggedIn.code, EmailSent) << loggedIn.message.toStdString();
    EXPECT_EQ(server.mails().size(), 1);
}

TEST_F(SendEmailTest, APasswordSealedWithAnotherKeyIsToldAndNothingIsSent)
{
    SmtpTestServer server;
    mailSettings(server.host(), "kolvara", "kolvara@example.lv");
    // The password has to be saved before the key file is exchanged, so that it is sealed with the
    // old key and cannot be opened with the new one.
    ASSERT_TRUE(kv::settings::saveMailSecurity({QStringLiteral("Sl3pen-s"), true}));
    // another installation's key on this workstation
    ASSERT_TRUE(QFile::remove(kv::settings::secretKeyFile()));
    ASSERT_TRUE(kv::settings::writePrivateFile(kv::settings::secretKeyFile(), QByteArray(32, 'x')));
    const EmailResult r = SendEmail("", "Teksts", "janis@example.lv", "Temats");
    EXPECT_EQ(r.code, EmailOtherError);
    // EmailOtherError is also the code for a bad recipient list; settingsMissing tells the two
    // apart. It is true here because the user has to enter the password again or bring the right
    // key file, whose path the message names.
    EXPECT_TRUE(r.settingsMissing);
    EXPECT_TRUE(r.message.contains(QStringLiteral("paroli šajā darbstacijā nevar nolasīt"))) << r.message.toStdString();
    EXPECT_TRUE(r.message.contains(kv::settings::secretKeyFile()));
    EXPECT_TRUE(server.mails().isEmpty());
}

TEST_F(SendEmailTest, WindowsKeepPaintingWhileTheServerStalls)
{
    SmtpTestServer::Options options;
    options.stallOn = "DATA";
    // Held by a unique_ptr so that the timer can destroy the server while SendEmail is still
    // running. Later ticks find the pointer empty and only count.
    auto server = std::make_unique<SmtpTestServer>(options);
    mailSettings(server->host(), "kolvara", "kolvara@example.lv");
    // The timer can fire only while the window's event loop runs during the
    // send. Once the server has stalled, it closes the server, which ends the
    // send; a send that blocked the loop would wait out its whole time limit.
    int ticks = 0;
    bool closedWhileStalled = false;
    // Declared after the variables its slot refers to, so it is destroyed before them.
    QTimer timer;
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (server && server->commands().contains("DATA")) {
            closedWhileStalled = true;
            server.reset();
        }
    });
    timer.start();
    QElapsedTimer clock;
    clock.start();
    const int result = SendEmail("", "Teksts", "janis@example.lv", "Temats").code;
    timer.stop();
    EXPECT_TRUE(closedWhileStalled);
    EXPECT_GE(ticks, 1);
    // The server stalled at DATA, after the connection was made, so the loss counts as a failed
    // send and not as a failed connection.
    EXPECT_EQ(result, EmailNotSent);
    EXPECT_LT(clock.elapsed(), 30000);
}
