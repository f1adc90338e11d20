// Uploads to an in-process FTP server: what arrives, where, and how each
// failure is reported.
#include "platform/ftp/Ftp.h"
#include "support/FtpTestServer.h"

#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kv::ftp;
using kv::test::FtpTestServer;

namespace {

// Runs the real upload() against an FtpTestServer living in the test process, then checks both the
// returned UploadResult and what the server recorded: stored files, commands received and
// connections taken. The fixture writes one binary file into a temporary folder before each test
// and keeps the same bytes in memory for comparison. Tests take settingsFor() as a working
// baseline and change only the field under test. Googletest builds a new fixture for every test,
// so a test may overwrite the local file without affecting the others.
class FtpUploadTest : public ::testing::Test {
protected:
    // The asserts here are fatal, so a test body does not run without its input file. QFile
    // flushes and closes when f goes out of scope, so the whole file is on disk before upload()
    // opens it.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_content = binaryContent(300'017);
        QFile f(m_dir.filePath("Rekins.pdf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(m_content), m_content.size());
    }

    static QByteArray binaryContent(int size)
    {
        QByteArray data(size, Qt::Uninitialized);
        // 31 is odd, so the first term alone would run through all 256 byte values and repeat
        // every 256 bytes. Adding i / 251 shifts the pattern (index 251 gives 7782 & 0xff = 102),
        // so lost or swapped blocks show up in the comparison.
        for (int i = 0; i < size; ++i)
            data[i] = char((i * 31 + i / 251) & 0xff);
        // Both replacements keep the length, so the content stays at exactly the requested size.
        data.replace(100, 2, "\r\n"); // must not be changed by a text-mode transfer
        data.replace(200, 1, "\n");
        return data;
    }

    static FtpSettings settingsFor(const FtpTestServer& server)
    {
        FtpSettings s;
        s.host = server.host();
        s.user = QStringLiteral("kolvara");
        s.password = QStringLiteral("parole");
        // the test server speaks plain FTP only
        s.tls = kv::mail::TlsMode::IfOffered;
        // Short limits keep a failing case from stalling the run; the failure test lowers them
        // further.
        s.connectTimeoutSeconds = 2;
        s.transferTimeoutSeconds = 10;
        return s;
    }

    QString localFile() const { return m_dir.filePath("Rekins.pdf"); }
    const QByteArray& content() const { return m_content; }

private:
    QTemporaryDir m_dir;
    QByteArray m_content;
};

TEST_F(FtpUploadTest, FileArrivesByteForByteInEveryDataConnectionMode)
{
    const struct {
        const char* what;
        bool passive;
        bool serverKnowsEpsv;
        const char* dataCommand;
    } cases[] = {
        {"passive, EPSV", true, true, "EPSV"},
        {"passive, PASV fallback", true, false, "PASV"},
        {"active", false, true, "EPRT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new server per case, so a file or command left by one mode cannot satisfy the checks
        // of the next.
        FtpTestServer::Options options;
        options.noEpsv = !c.serverKnowsEpsv;
        options.folders = {"/Rekini"};
        FtpTestServer server(options);
        FtpSettings settings = settingsFor(server);
        settings.passive = c.passive;

        const UploadResult result = upload(settings, localFile(), "/Rekini", "B000045.pdf");
        ASSERT_TRUE(result.ok()) << result.detail.toStdString();
        EXPECT_EQ(result.remotePath, "/Rekini/B000045.pdf");
        const auto files = server.files();
        ASSERT_EQ(files.keys(), QStringList{"/Rekini/B000045.pdf"});
        // Compared inside EXPECT_TRUE so that a mismatch prints the size and not 300 KB of binary
        // data. first() is valid because the assert above proved there is exactly one file.
        EXPECT_TRUE(files.first() == content()) << "size " << files.first().size();
        EXPECT_FALSE(server.commands().filter(QRegularExpression(QStringLiteral("^%1\\b").arg(c.dataCommand))).isEmpty());
        EXPECT_TRUE(server.commands().contains("TYPE I"));
    }
}

TEST_F(FtpUploadTest, FolderDecidesWhereTheFileGoesAndMissingFoldersAreCreated)
{
    const struct {
        QString folder;
        QString stored;
    } cases[] = {
        {"", "/B000045.pdf"},                  // an empty folder means the server's root
        {"Rekini", "/home/koledza/Rekini/B000045.pdf"}, // relative to the login folder
        {"/Rekini", "/Rekini/B000045.pdf"},
        {"/Rekini/2025/", "/Rekini/2025/B000045.pdf"},
        {QStringLiteral("\\Rēķini\\Marts"), QStringLiteral("/Rēķini/Marts/B000045.pdf")},
        {"../../etc", "/home/koledza/etc/B000045.pdf"}, // never above the folder asked for
    };
    // No folders are set up on the server, so the upload has to create them. Backslashes count as
    // separators and a leading one makes the path absolute, while ".." parts are dropped:
    // "../../etc" becomes "etc" under the login folder.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        FtpTestServer::Options options;
        options.loginFolder = "/home/koledza";
        FtpTestServer server(options);
        const UploadResult result = upload(settingsFor(server), localFile(), c.folder, "B000045.pdf");
        ASSERT_TRUE(result.ok()) << result.detail.toStdString();
        EXPECT_EQ(server.files().keys(), QStringList{c.stored});
        EXPECT_TRUE(server.files().value(c.stored) == content());
        // Checking the stored path alone would miss a ".." that the server resolved itself, so
        // each command sent is checked too.
        for (const QString& command : server.commands())
            EXPECT_FALSE(command.contains(QStringLiteral(".."))) << command.toStdString();
    }
}

TEST_F(FtpUploadTest, SendingAgainReplacesTheFile)
{
    FtpTestServer server;
    ASSERT_TRUE(upload(settingsFor(server), localFile(), "", "B000045.pdf").ok());
    QFile f(localFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Six bytes replace 300017, so a server file that was overwritten in place without being
    // shortened would keep an old tail and fail the comparison. The expected value is a literal
    // because content() still holds the first version.
    f.write("otrais");
    f.close();
    const UploadResult result = upload(settingsFor(server), localFile(), "", "B000045.pdf");
    ASSERT_TRUE(result.ok()) << result.detail.toStdString();
    EXPECT_EQ(server.files().value("/B000045.pdf"), QByteArray("otrais"));
}

TEST_F(FtpUploadTest, RemoteNameIsCleanedToOneSafeFileName)
{
    // the name as kv::settings::SafeFileName cleans it (its table there)
    FtpTestServer server;
    // The leading dots go, and each slash, CR and LF becomes "_". Without that, the line break
    // would end the STOR command and "DELE x" would reach the server as a command of its own.
    const UploadResult stored = upload(settingsFor(server), localFile(), "", "../../etc/passwd\r\nDELE x");
    ASSERT_TRUE(stored.ok()) << stored.detail.toStdString();
    EXPECT_EQ(server.files().keys(), QStringList{"/_.._etc_passwd__DELE x"});
    EXPECT_FALSE(server.commands().contains("DELE x"));

    const UploadResult refused = upload(settingsFor(server), localFile(), "", "..");
    EXPECT_EQ(refused.status, UploadStatus::InvalidName);
    // Still the one file from the first upload, so the refused name stored nothing.
    EXPECT_EQ(server.files().size(), 1);

    // a name past what a file system takes is cut to 200 bytes, between letters
    const UploadResult cut = upload(settingsFor(server), localFile(), "", QStringLiteral("Ā").repeated(150) + ".pdf");
    ASSERT_TRUE(cut.ok()) << cut.detail.toStdString();
    EXPECT_TRUE(server.files().contains("/" + QStringLiteral("Ā").repeated(100))) << server.files().keys().join(u'|').toStdString();
}

TEST_F(FtpUploadTest, AServerWithoutTlsNeverSeesTheLoginWhenTlsIsRequired)
{
    FtpTestServer server;
    FtpSettings settings = settingsFor(server);
    settings.tls = kv::mail::TlsMode::Required;
    ASSERT_EQ(FtpSettings().tls, kv::mail::TlsMode::Required); // what every caller gets unless it says otherwise
    const UploadResult result = upload(settings, localFile(), "/Rekini", "B000045.pdf");
    EXPECT_EQ(result.status, UploadStatus::TlsUnavailable) << result.detail.toStdString();
    // One connection means the client did not come back for a second try without TLS.
    EXPECT_EQ(server.connections(), 1);
    EXPECT_TRUE(server.files().isEmpty());
    // At least one AUTH shows that TLS was really asked for, so the missing USER and PASS below
    // are not just the result of an early abort.
    EXPECT_TRUE(server.commands().filter(QRegularExpression(QStringLiteral("^AUTH "))).size() >= 1);
    EXPECT_TRUE(server.commands().filter(QRegularExpression(QStringLiteral("^(USER|PASS)\\b"))).isEmpty())
        << server.commands().join(u' ').toStdString();
}

TEST_F(FtpUploadTest, EachFailureHasItsOwnStatusAndTheServersText)
{
    // Listening on port 0 lets the system pick a free port. The number is read before closing, and
    // afterwards nothing answers there.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const QString closed = QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
    probe.close();

    FtpTestServer::Options refusing;
    refusing.refuseStore = true;
    FtpTestServer::Options silent;
    silent.silent = true;
    FtpTestServer::Options noFolders;
    noFolders.refuseMkd = true;
    FtpTestServer noFolderServer(noFolders);
    FtpTestServer normalServer;
    FtpTestServer refusingServer(refusing);
    FtpTestServer silentServer(silent);

    const struct {
        const char* what;
        QString host;
        QString password;
        QString localName;
        UploadStatus expected;
        QString detailHas;
    } cases[] = {
        {"wrong password", normalServer.host(), "nepareiza-parole", "Rekins.pdf", UploadStatus::LoginFailed, "530"},
        {"store refused", refusingServer.host(), "parole", "Rekins.pdf", UploadStatus::UploadFailed, "553"},
        {"folder refused", noFolderServer.host(), "parole", "Rekins.pdf", UploadStatus::FolderFailed, "550"},
        {"nothing listens", closed, "parole", "Rekins.pdf", UploadStatus::ConnectFailed, ""},
        {"server never answers", silentServer.host(), "parole", "Rekins.pdf", UploadStatus::ConnectFailed, ""},
        {"local file missing", normalServer.host(), "parole", "nav.pdf", UploadStatus::LocalFileUnreadable, "nav.pdf"},
        {"bad server name", "ftp.lv/x", "parole", "Rekins.pdf", UploadStatus::InvalidSettings, "ftp.lv/x"},
    };
    // The servers outlive the loop, so their counters add up over all cases and are checked once
    // at the end.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FtpSettings settings = settingsFor(normalServer);
        settings.host = c.host;
        settings.password = c.password;
        settings.connectTimeoutSeconds = 1;
        settings.transferTimeoutSeconds = 3;
        QString local = localFile();
        // Only the "nav.pdf" case changes the path, to a file that was never written; the other
        // rows replace the name with itself.
        local.replace("Rekins.pdf", c.localName);
        const UploadResult result = upload(settings, local, "/Rekini", "B000045.pdf");
        EXPECT_EQ(result.status, c.expected) << result.detail.toStdString();
        EXPECT_FALSE(result.detail.isEmpty());
        // An empty detailHas matches any text, so for those rows only the non-empty check above
        // says something about the detail.
        EXPECT_TRUE(result.detail.contains(c.detailHas)) << result.detail.toStdString();
        EXPECT_FALSE(result.detail.contains(c.password));
    }
    EXPECT_TRUE(normalServer.files().isEmpty());
    EXPECT_TRUE(refusingServer.files().isEmpty());
    // The silent server did accept the connection, so a missing greeting is reported as
    // ConnectFailed just like a closed port.
    EXPECT_EQ(silentServer.connections(), 1);
    EXPECT_EQ(normalServer.connections(), 1); // the missing local file never reached the server
    // Comes from the wrong-password case, the only one that reached this server. Its log masks the
    // password, so the entry proves that PASS was sent without showing the value.
    EXPECT_TRUE(normalServer.commands().contains("PASS ***"));
}

} // namespace
