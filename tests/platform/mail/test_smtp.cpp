// How the sender reports what the server did: refusals, logins, dead and
// silent servers, bad server names.
#include "MailTestData.h"

#include "platform/mail/NetTransfer.h"

#include <QMutex>
#include <QStringList>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace kv::mail;
using kv::test::SmtpTestServer;

namespace {

// Collects every Qt log line written while it lives.
class LogCapture {
public:
    // Qt takes a plain function as its handler, so the state is static and only one capture may
    // live at a time: a second one would save this handler as the previous one. While it is
    // installed, messages are not passed on to the earlier handler.
    LogCapture() { s_previous = qInstallMessageHandler(&LogCapture::handler); }
    ~LogCapture() { qInstallMessageHandler(s_previous); }
    QStringList lines() const
    {
        QMutexLocker lock(&s_mutex);
        return s_lines;
    }

private:
    static void handler(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        // Qt calls the handler on whichever thread writes the message, so both appending and
        // copying the list need the lock.
        QMutexLocker lock(&s_mutex);
        s_lines.append(text);
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline QMutex s_mutex;
    static inline QStringList s_lines;
};

// A port on which nothing listens.
quint16 closedPort()
{
    // Port 0 lets the system choose a free port, and closing the probe leaves that number without
    // a listener. Use it soon, since the system may give it out again.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// One refused recipient out of two is enough to stop the send. As DATA is never given, the
// recipient that the server accepted gets nothing either, and the caller can correct the list and
// send again without a duplicate.
TEST(SmtpSend, RefusedRecipientStopsTheWholeMessage)
{
    SmtpTestServer::Options options;
    options.refusedRecipients = {"nav@example.lv"};
    SmtpTestServer server(options);
    Message m = kv::test::simpleMessage();
    m.to = parseAddresses("janis@example.lv, Nav Tāds <nav@example.lv>");

    const SendResult result = send(kv::test::settingsFor(server.host()), m);
    EXPECT_EQ(result.status, SendStatus::RecipientRefused);
    EXPECT_TRUE(result.connected());
    // The detail names the refused address before the server's answer, so the user can tell which
    // of several recipients was meant.
    EXPECT_TRUE(result.detail.startsWith("<nav@example.lv>: 550")) << result.detail.toStdString();
    EXPECT_TRUE(result.detail.contains("no such user"));
    EXPECT_TRUE(server.mails().isEmpty());
    EXPECT_FALSE(server.commands().contains("DATA"));
}

TEST(SmtpSend, RefusedMessageIsReportedWithTheServersText)
{
    SmtpTestServer::Options options;
    options.refuseMessage = true;
    SmtpTestServer server(options);

    const SendResult result = send(kv::test::settingsFor(server.host()), kv::test::simpleMessage());
    EXPECT_EQ(result.status, SendStatus::MessageRefused);
    EXPECT_TRUE(result.connected());
    // The server's reply is kept whole: the reply code, the enhanced status code and the text.
    EXPECT_EQ(result.detail, "554 5.7.1 Message rejected as spam");
    EXPECT_TRUE(server.mails().isEmpty());
}

TEST(SmtpSend, DeadOrSilentServerFailsWithinTheTimeLimit)
{
    SmtpTestServer::Options silent;
    silent.silent = true;
    SmtpTestServer silentServer(silent);
    SmtpTestServer::Options stalling;
    stalling.stallOn = "DATA";
    SmtpTestServer stallingServer(stalling);
    // The three servers fail at different stages. A port without a listener refuses at once, a
    // server that accepts but sends no greeting counts as not connected, and one that falls silent
    // at DATA has already begun the conversation, so it is reported as a timeout.
    const struct {
        const char* what;
        QString host;
        SendStatus expected;
    } cases[] = {
        {"nothing listens", QStringLiteral("127.0.0.1:%1").arg(closedPort()), SendStatus::ConnectFailed},
        {"accepts but never answers", silentServer.host(), SendStatus::ConnectFailed},
        {"stops answering in the middle", stallingServer.host(), SendStatus::TimedOut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SmtpSettings settings = kv::test::settingsFor(c.host);
        // These limits are shorter than those of settingsFor, because the silent servers make the
        // test wait until a limit runs out.
        settings.connectTimeoutSeconds = 1;
        settings.transferTimeoutSeconds = 2;
        const SendResult result = send(settings, kv::test::simpleMessage());
        EXPECT_EQ(result.status, c.expected) << result.detail.toStdString();
        EXPECT_EQ(result.connected(), c.expected != SendStatus::ConnectFailed);
        EXPECT_FALSE(result.detail.isEmpty());
    }
    // The silent server did accept a connection although the result says it was not connected:
    // connected() asks for more than an open socket.
    EXPECT_EQ(silentServer.connections(), 1);
    EXPECT_TRUE(stallingServer.mails().isEmpty());
}

TEST(SmtpSend, LoginIsMadeWhenTheSettingsGiveAUser)
{
    SmtpTestServer::Options options;
    options.user = QStringLiteral("kolvara");
    // The password has letters outside ASCII, so the first case succeeds only if both sides turn
    // it into the same bytes.
    options.password = QStringLiteral("Slepena-parole-ĀŠ");
    SmtpTestServer server(options);

    // Sending without a login is reported as a refused message and not as a failed login, because
    // no login was tried.
    const struct {
        const char* what;
        QString user;
        QString password;
        SendStatus expected;
    } cases[] = {
        {"right password", options.user, options.password, SendStatus::Sent},
        {"wrong password", options.user, QStringLiteral("nepareiza-parole"), SendStatus::AuthFailed},
        {"no login at all", QString(), QString(), SendStatus::MessageRefused},
    };
    // The capture must start before the first send. It stays in place over all three cases, so the
    // lines checked at the end cover the accepted login as well as the failures.
    LogCapture log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SmtpSettings settings = kv::test::settingsFor(server.host());
        settings.user = c.user;
        settings.password = c.password;
        const SendResult result = send(settings, kv::test::simpleMessage());
        EXPECT_EQ(result.status, c.expected) << result.detail.toStdString();
        // Every text contains the empty string, so the case without a password would fail this
        // check for no reason.
        if (!c.password.isEmpty()) {
            EXPECT_FALSE(result.detail.contains(c.password));
        }
    }
    EXPECT_EQ(server.mails().size(), 1);
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains(QStringLiteral("nepareiza-parole"))) << line.toStdString();
        EXPECT_FALSE(line.contains(options.password)) << line.toStdString();
    }
    EXPECT_FALSE(log.lines().isEmpty()); // the failures were logged, without the password
}

TEST(SmtpSend, RequiredTlsIsNotDroppedWhenTheServerLacksIt)
{
    SmtpTestServer server;
    // The test server offers no TLS. Required must then fail without falling back to plain text,
    // while the other two modes send, which accounts for the two mails counted below.
    const struct {
        TlsMode mode;
        SendStatus expected;
    } cases[] = {
        {TlsMode::Required, SendStatus::ConnectFailed},
        {TlsMode::IfOffered, SendStatus::Sent},
        {TlsMode::Off, SendStatus::Sent},
    };
    for (const auto& c : cases) {
        SmtpSettings settings = kv::test::settingsFor(server.host());
        settings.tls = c.mode;
        EXPECT_EQ(send(settings, kv::test::simpleMessage()).status, c.expected) << int(c.mode);
    }
    EXPECT_EQ(server.mails().size(), 2);
    EXPECT_FALSE(server.commands().contains("STARTTLS"));
}

// Settings made without a word about TLS send no login and no message to a
// server that cannot encrypt them.
TEST(SmtpSend, DefaultSettingsRequireTls)
{
    SmtpTestServer server;
    // These are built by hand because settingsFor sets the TLS mode itself and would hide the
    // default that is tested here.
    SmtpSettings settings;
    settings.host = server.host();
    settings.user = QStringLiteral("kolvara");
    settings.password = QStringLiteral("slepena");
    settings.connectTimeoutSeconds = 2;
    settings.transferTimeoutSeconds = 10;
    EXPECT_EQ(send(settings, kv::test::simpleMessage()).status, SendStatus::ConnectFailed);
    EXPECT_TRUE(server.mails().isEmpty());
    // The login would come before the message, so the absence of mails alone would not show that
    // the password stayed here.
    EXPECT_FALSE(server.commands().contains("AUTH"));
}

// Plain text is allowed only to this very workstation: a loopback address
// as the transfer library takes it, ::1 or "localhost"; a text that merely
// looks like one goes to a resolver, which may send it anywhere.
TEST(SmtpSend, OnlyARealLoopbackAddressIsThisWorkstation)
{
    const struct {
        const char* host;
        bool local;
    } cases[] = {
        {"localhost", true},
        {"LOCALHOST:25", true},
        {"127.0.0.1", true},
        {"127.0.0.1:2525", true},
        {"127.1.2.3", true},
        {"127.255.255.255:25", true},
        {" 127.0.0.1 ", true},
        {"::1", true},
        {"[::1]", true},
        {"[::1]:2525", true},
        {"127.0.0.999", false},
        {"127.0.0.09", false},
        {"127.1.1.256", false},
        {"127.1", false},
        {"127.0.0.1.", false},
        {"0177.0.0.1", false},
        {"0x7f.0.0.1", false},
        {"2130706433", false},
        {"127.0.0.1.koledza.lv", false},
        {"localhost.koledza.lv", false},
        {"128.0.0.1", false},
        {"10.0.0.1", false},
        {"::2", false},
        {"::ffff:127.0.0.1", false},
        {"[::1%lo]:25", false},
        {"[::1", false},
        {"", false},
        {"mail.koledza.lv", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsThisWorkstation(QString::fromLatin1(c.host)), c.local) << c.host;
        EXPECT_EQ(TlsForServer(QString::fromLatin1(c.host), true), c.local ? TlsMode::IfOffered : TlsMode::Required)
            << c.host;
        EXPECT_EQ(TlsForServer(QString::fromLatin1(c.host), false), TlsMode::Required) << c.host;
    }
}

TEST(SmtpSend, ServerNameThatCouldAlterTheAddressIsRefused)
{
    SmtpTestServer server;
    // Two of the names carry the real port of the running server, so if the path or the user part
    // were let through, the connection would show up in the count at the end. Port 0 and ports
    // above 65535 are refused, as is a colon with no port.
    const QString bad[] = {
        "",
        "   ",
        QStringLiteral("127.0.0.1:%1/evil").arg(server.port()),
        QStringLiteral("user@127.0.0.1:%1").arg(server.port()),
        "mail server.lv",
        "mail.lv:0",
        "mail.lv:70000",
        "mail.lv:25:26",
        "mail.lv:",
        "[::1",
        "[mail.lv]:25",
        "mail.lv\r\n:25",
        "smtp://mail.lv",
    };
    for (const QString& host : bad) {
        const SendResult result = send(kv::test::settingsFor(host), kv::test::simpleMessage());
        EXPECT_EQ(result.status, SendStatus::InvalidSettings) << host.toStdString();
        EXPECT_FALSE(result.detail.contains(u'\n'));
    }
    EXPECT_EQ(server.connections(), 0);
}

TEST(SmtpSend, ServerNameGivesHostAndPort)
{
    // Outer spaces go, a missing port becomes the 25 passed in, and an IPv6 address keeps its
    // brackets, without which its colons would run into the port.
    const struct {
        QString text;
        QByteArray authority;
    } cases[] = {
        {"mail.example.lv", "mail.example.lv:25"},
        {" mail.example.lv:587 ", "mail.example.lv:587"},
        {"127.0.0.1:2525", "127.0.0.1:2525"},
        {"[::1]", "[::1]:25"},
        {"[::1]:2525", "[::1]:2525"},
        {QStringLiteral("pasts.ēķis.lv"), "pasts.xn--is-vma8l.lv:25"},
    };
    for (const auto& c : cases) {
        const auto endpoint = kv::net::parseEndpoint(c.text, 25);
        ASSERT_TRUE(endpoint.has_value()) << c.text.toStdString();
        EXPECT_EQ(endpoint->authority(), c.authority);
    }
}

TEST(SmtpSend, EveryRecipientGetsTheMessageAndTheHelloNamesThisMachine)
{
    SmtpTestServer server;
    Message m = kv::test::simpleMessage();
    m.to = parseAddresses(QStringLiteral("janis@example.lv, Anna Liepiņa <anna@example.lv>, peteris@example.lv"));
    const SendResult result = send(kv::test::settingsFor(server.host()), m);
    ASSERT_TRUE(result.ok()) << result.detail.toStdString();
    ASSERT_EQ(server.mails().size(), 1);
    const SmtpTestServer::Mail mail = server.mails().first();
    // One mail with three envelope recipients shows that the message was handed over once for all
    // of them, in the order of the list.
    EXPECT_EQ(mail.to, QStringList({"janis@example.lv", "anna@example.lv", "peteris@example.lv"}));
    EXPECT_FALSE(mail.helo.isEmpty());
    // The sender takes its leave once, instead of just dropping the connection.
    EXPECT_EQ(server.commands().count("QUIT"), 1);
}

} // namespace
