// What a received message looks like once a mail program decodes it, and
// what the message writer refuses or neutralises.
#include "MailTestData.h"
#include "support/MimeReader.h"

#include "platform/clock/Clock.h"
#include "platform/mail/MailMessage.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace kv::mail;
using kv::test::MimePart;
using kv::test::SmtpTestServer;

namespace {

// Each test gets its own temporary folder, deleted together with the fixture, and a way to send
// one message through a server used for nothing else. Tests can therefore write files and fix the
// clock without touching the next one.
class MailMessageTest : public ::testing::Test {
protected:
    // A test may have fixed the clock. Left fixed, it would go on governing the tests that run
    // later in the same process.
    void TearDown() override { kv::clock::reset(); }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Sends through a fresh test server and returns what it received.
    SmtpTestServer::Mail sendAndReceive(const Message& message)
    {
        // The server lives for this one call, so exactly one stored mail shows that the message
        // was neither repeated nor split into one mail per recipient.
        SmtpTestServer server;
        const SendResult result = send(kv::test::settingsFor(server.host()), message);
        EXPECT_TRUE(result.ok()) << result.detail.toStdString();
        const auto mails = server.mails();
        EXPECT_EQ(mails.size(), 1);
        // ASSERT cannot be used in a function that returns a value, so a failed send still reaches
        // this line. value(0) then gives a default Mail, where indexing would run past the end of
        // the list.
        return mails.value(0);
    }

private:
    QTemporaryDir m_dir;
};

// As 7 is odd, a block of 256 positions holds all byte values once, and i / 256 shifts the pattern
// from block to block: byte 0 is 0, byte 256 is (1792 + 1) & 0xff = 1. The two insertions add 5
// and 15 bytes, so a size of 100'003 gives 100'023 bytes.
QByteArray binaryContent(int size)
{
    QByteArray data;
    for (int i = 0; i < size; ++i)
        data += char((i * 7 + i / 256) & 0xff);
    // Sequences that end an SMTP message or start a header if sent raw.
    data.insert(1000, "\r\n.\r\n");
    data.insert(2000, "\n.\nSubject: x\r\n");
    return data;
}

TEST_F(MailMessageTest, LatvianSubjectBodyNamesAndAttachmentsArriveIntact)
{
    // The offset is in seconds: 7200 is two hours east, which the Date header must show as +0200.
    // Without a fixed clock the exact header text below could not be compared.
    kv::clock::setFixed(QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53), QTimeZone(7200)));
    const QString pdfName = QStringLiteral("Rēķins B000045 — %1.pdf").arg(kv::test::latvianLetters);
    const QByteArray pdf = binaryContent(100'003); // several read chunks, not a whole number of lines
    ASSERT_TRUE(kv::test::writeFile(path(pdfName), pdf));
    ASSERT_TRUE(kv::test::writeFile(path("saraksts.txt"), {}));

    Message m;
    m.from = {QStringLiteral("Koledža Ērglis"), QStringLiteral("kolvara@example.lv")};
    m.to = {{QStringLiteral("Jānis Bērziņš"), QStringLiteral("janis@example.lv")}, {QString(), QStringLiteral("anna@example.lv")}};
    m.subject = QStringLiteral("Rēķins Nr. 45 par studijām: ") + kv::test::latvianLetters;
    // The body mixes LF, CRLF and a lone CR, which must all arrive as CRLF. The line with a single
    // dot would end the SMTP data early if sent as it is, and the line with two dots must not lose
    // one on the way.
    m.body = QStringLiteral("Labdien!\nJūsu rēķins ir pielikumā.\r\n") + kv::test::latvianLetters
        + QStringLiteral("\n.\n..rinda sākas ar punktu\rBeigas");
    m.attachments = {path(pdfName), path("saraksts.txt")};

    const SmtpTestServer::Mail mail = sendAndReceive(m);
    EXPECT_EQ(mail.from, "kolvara@example.lv");
    EXPECT_EQ(mail.to, QStringList({"janis@example.lv", "anna@example.lv"}));

    // Splitting at LF leaves the CR on the line, hence 79 for a limit of 78 characters.
    for (const QByteArray& line : mail.data.split('\n')) {
        EXPECT_LE(line.size(), 79) << line.toStdString(); // 78 and the CR
        // Both bounds are needed because char may be signed or not: a byte such as 0xC4 is
        // negative in one case and above 127 in the other, and fails either way. NUL is refused
        // too.
        EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) { return c > 0 && c < 127; })) << line.toStdString();
    }

    const MimePart top = kv::test::parseMime(mail.data);
    EXPECT_EQ(top.decodedHeader("subject"), m.subject);
    EXPECT_EQ(top.decodedHeader("from"), QStringLiteral("Koledža Ērglis <kolvara@example.lv>"));
    EXPECT_EQ(top.decodedHeader("to"), QStringLiteral("Jānis Bērziņš <janis@example.lv>, anna@example.lv"));
    EXPECT_EQ(top.header("date"), "Fri, 14 Mar 2025 09:26:53 +0200");
    EXPECT_TRUE(QRegularExpression("^<[0-9a-f]{32}@example\\.lv>$").match(QString::fromLatin1(top.header("message-id"))).hasMatch())
        << top.header("message-id").toStdString();
    EXPECT_EQ(top.header("mime-version"), "1.0");
    EXPECT_EQ(top.mimeType(), "multipart/mixed");

    // The parts are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(top.parts.size(), 3);
    const MimePart& text = top.parts[0];
    EXPECT_EQ(text.mimeType(), "text/plain");
    EXPECT_EQ(text.params("content-type").value("charset").toLower(), "utf-8");
    EXPECT_EQ(QString::fromUtf8(text.content()),
              QStringLiteral("Labdien!\r\nJūsu rēķins ir pielikumā.\r\n") + kv::test::latvianLetters
                  + QStringLiteral("\r\n.\r\n..rinda sākas ar punktu\r\nBeigas"));

    const MimePart& attached = top.parts[1];
    EXPECT_EQ(attached.mimeType(), "application/pdf");
    EXPECT_TRUE(attached.header("content-disposition").startsWith("attachment"));
    // The file name travels in two headers, and a mail program may take it from either, so both
    // must decode to the same Latvian name.
    EXPECT_EQ(attached.params("content-disposition").value("filename"), pdfName);
    EXPECT_EQ(attached.params("content-type").value("name"), pdfName);
    EXPECT_TRUE(attached.content() == pdf) << "attachment differs";

    EXPECT_EQ(top.parts[2].params("content-disposition").value("filename"), "saraksts.txt");
    EXPECT_TRUE(top.parts[2].content().isEmpty());
}

// With nothing attached the text is the top level itself: there is no multipart wrapper, and the
// parser finds no parts under it.
TEST_F(MailMessageTest, MessageWithoutAttachmentIsOnePlainTextPart)
{
    Message m = kv::test::simpleMessage();
    m.subject = QStringLiteral("Nodarbību izmaiņas");
    m.body = kv::test::latvianLetters;
    const MimePart top = kv::test::parseMime(sendAndReceive(m).data);
    EXPECT_EQ(top.mimeType(), "text/plain");
    EXPECT_TRUE(top.parts.isEmpty());
    EXPECT_EQ(top.decodedHeader("subject"), m.subject);
    EXPECT_EQ(QString::fromUtf8(top.content()), kv::test::latvianLetters);
}

TEST_F(MailMessageTest, LineBreaksInSubjectAndNamesCannotAddHeaders)
{
    struct Case {
        const char* what;
        QString subject;
        QString toName;
    };
    // The second case adds an empty line, which would end the headers early and push forged text
    // into the body. The last name also holds a quote, which could close a quoted display name
    // before the line break.
    const Case cases[] = {
        {"subject", QStringLiteral("Sveiki\r\nBcc: slepens@evil.lv"), QString()},
        {"subject, bare LF", QStringLiteral("Sveiki\nBcc: slepens@evil.lv\n\nviltots teksts"), QString()},
        {"recipient name", QStringLiteral("Sveiki"), QStringLiteral("Jānis\r\nBcc: slepens@evil.lv")},
        {"ASCII name", QStringLiteral("Sveiki"), QStringLiteral("Janis\"\r\nBcc: slepens@evil.lv")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Message m = kv::test::simpleMessage();
        m.subject = c.subject;
        m.to = {{c.toName, QStringLiteral("janis@example.lv")}};
        const SmtpTestServer::Mail mail = sendAndReceive(m);
        // This is the envelope, taken from the SMTP commands and not from the headers: the forged
        // Bcc must not become a recipient here either.
        EXPECT_EQ(mail.to, QStringList{"janis@example.lv"});
        const MimePart top = kv::test::parseMime(mail.data);
        EXPECT_EQ(top.headerCount("bcc"), 0);
        EXPECT_EQ(top.headerCount("subject"), 1);
        EXPECT_FALSE(top.decodedHeader("subject").contains(u'\n'));
        // The line break is neutralised, but the message still goes out with the harmless part of
        // its subject.
        EXPECT_TRUE(top.decodedHeader("subject").contains(QStringLiteral("Sveiki")));
        EXPECT_FALSE(top.decodedHeader("to").contains(u'\n'));
        EXPECT_EQ(QString::fromUtf8(top.content()), m.body);
    }
}

TEST_F(MailMessageTest, UnusableAddressesAndMissingAttachmentsAreRefusedBeforeConnecting)
{
    struct Case {
        const char* what;
        QString from;
        QString to;
        QString attachment;
    };
    // The second recipient closes the angle bracket of its own RCPT command and begins another
    // one. The last case names the temporary folder itself, which exists but cannot be attached as
    // a file.
    const Case cases[] = {
        {"header in recipient", "kolvara@example.lv", "janis@example.lv\r\nBcc: slepens@evil.lv", {}},
        {"command in recipient", "kolvara@example.lv", "janis@example.lv>\r\nRCPT TO:<slepens@evil.lv", {}},
        {"header in sender", "kolvara@example.lv\r\nBcc: slepens@evil.lv", "janis@example.lv", {}},
        {"no domain", "kolvara@example.lv", "janis", {}},
        {"empty sender", "", "janis@example.lv", {}},
        {"no recipients", "kolvara@example.lv", {}, {}},
        {"missing attachment", "kolvara@example.lv", "janis@example.lv", "nav-tada-faila.pdf"},
        {"folder as attachment", "kolvara@example.lv", "janis@example.lv", "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmtpTestServer server;
        Message m = kv::test::simpleMessage();
        m.from.email = c.from;
        // An empty text stands for an empty recipient list, not for one recipient with an empty
        // address.
        m.to = c.to.isEmpty() ? QList<Address>() : QList<Address>{{QString(), c.to}};
        if (!c.attachment.isEmpty())
            m.attachments = {path(c.attachment)};
        const SendResult result = send(kv::test::settingsFor(server.host()), m);
        EXPECT_EQ(result.status, SendStatus::InvalidMessage);
        EXPECT_FALSE(result.detail.isEmpty());
        // The refused values contain line breaks themselves, so the explanation must not repeat
        // them raw: it has to stay on one line.
        EXPECT_FALSE(result.detail.contains(u'\n') || result.detail.contains(u'\r'));
        EXPECT_FALSE(result.connected());
        // The server's own count confirms what the result claims: the message was checked before a
        // connection was opened.
        EXPECT_EQ(server.connections(), 0);
    }
}

// The constructor accepts the message while the file is there, but the content is needed only when
// the message is read. A file lost in between must turn a valid message into an invalid one, so
// validity has to be asked again after reading.
TEST_F(MailMessageTest, AttachmentThatVanishesBeforeItIsReadEndsTheMessageWithAnError)
{
    ASSERT_TRUE(kv::test::writeFile(path("Rekins.pdf"), "%PDF-1.4"));
    Message m = kv::test::simpleMessage();
    m.attachments = {path("Rekins.pdf")};
    MimeMessage mime(m);
    ASSERT_TRUE(mime.isValid());
    ASSERT_TRUE(QFile::remove(path("Rekins.pdf")));
    EXPECT_FALSE(mime.readAll().has_value());
    EXPECT_FALSE(mime.isValid());
    EXPECT_TRUE(mime.error().contains(QStringLiteral("Rekins.pdf")));
}

TEST(MailAddresses, RecipientTextSplitsAtCommasOutsideQuotes)
{
    struct Case {
        QString text;
        QList<Address> expected;
    };
    // Empty entries between commas are dropped, so a trailing comma adds no recipient. Quotes
    // protect a comma inside a name, and a backslash protects a quote: the last text reads \"B\"
    // inside the quotes and gives the name A "B" C.
    const Case cases[] = {
        {"", {}},
        {" , ", {}},
        {"janis@example.lv", {{"", "janis@example.lv"}}},
        {"janis@example.lv, anna@example.lv,", {{"", "janis@example.lv"}, {"", "anna@example.lv"}}},
        {QStringLiteral("Jānis Bērziņš <janis@example.lv>,<anna@example.lv>"),
         {{QStringLiteral("Jānis Bērziņš"), "janis@example.lv"}, {"", "anna@example.lv"}}},
        {QStringLiteral("\"Bērziņš, Jānis\" <janis@example.lv>, anna@example.lv"),
         {{QStringLiteral("Bērziņš, Jānis"), "janis@example.lv"}, {"", "anna@example.lv"}}},
        {"\"A \\\"B\\\" C\" <abc@example.lv>", {{"A \"B\" C", "abc@example.lv"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseAddresses(c.text), c.expected) << c.text.toStdString();
}

TEST(MailAddresses, OnlyPlainAddressesAreUsable)
{
    struct Case {
        QString email;
        QString expected; // empty: refused
    };
    // Outer spaces are trimmed, and a domain with Latvian letters is turned into its ASCII form.
    // The part before the @ has no such form, so Latvian letters there are refused, as are line
    // breaks, inner spaces and a second address after a comma.
    const Case cases[] = {
        {"janis@example.lv", "janis@example.lv"},
        {" janis.berzins+rekini@example.lv ", "janis.berzins+rekini@example.lv"},
        {"admin@[192.168.1.5]", "admin@[192.168.1.5]"},
        {QStringLiteral("rekini@pasts.ēķis.lv"), "rekini@pasts.xn--is-vma8l.lv"},
        {QStringLiteral("jānis@example.lv"), ""},
        {"janis", ""},
        {"@example.lv", ""},
        {"janis@", ""},
        {"janis@a@example.lv", ""},
        {"janis berzins@example.lv", ""},
        {"<janis@example.lv>", ""},
        {"janis@example..lv", ""},
        {"janis@example.lv\r\nBcc: x@y.lv", ""},
        {"janis@exa mple.lv", ""},
        {"janis@example.lv,anna@example.lv", ""},
    };
    for (const Case& c : cases) {
        const auto got = normalizeEmail(c.email);
        EXPECT_EQ(got.value_or(QString()), c.expected) << c.email.toStdString();
    }
}

} // namespace
