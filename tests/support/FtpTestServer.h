#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

namespace kv::test {

// A small FTP server on 127.0.0.1 (random port) for tests, on a thread of its
// own. Its folders and files live in memory; it understands USER, PASS, PWD,
// CWD, MKD, TYPE, PASV, EPSV, PORT, EPRT, STOR and QUIT.
class FtpTestServer {
public:
    struct Options {
        QString user = QStringLiteral("kolvara");
        QString password = QStringLiteral("parole");
        QString loginFolder = QStringLiteral("/");  // where a session starts
        QStringList folders;                        // folders that exist from the start
        bool refuseStore = false;                   // STOR gets 553
        bool refuseMkd = false;                     // MKD gets 550
        bool noEpsv = false;                        // EPSV gets 500, so clients fall back to PASV
        bool silent = false;                        // accepts connections but never answers
    };

    FtpTestServer();
    explicit FtpTestServer(Options options);
    ~FtpTestServer();
    FtpTestServer(const FtpTestServer&) = delete;
    FtpTestServer& operator=(const FtpTestServer&) = delete;

    quint16 port() const;
    QString host() const; // "127.0.0.1:<port>"
    // Stored files by absolute path ("/Rekini/B000045.pdf").
    QMap<QString, QByteArray> files() const;
    QStringList folders() const;
    int connections() const;
    // Every command line received; the argument of PASS is replaced by "***".
    QStringList commands() const;

    struct Private;

private:
    std::unique_ptr<Private> d;
};

} // namespace kv::test
