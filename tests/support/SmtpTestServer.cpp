/*
 * Plays the receiving side of an SMTP conversation for tests. The constructor starts a thread,
 * moves a worker to it and waits until that worker listens. From then on the thread's event loop
 * drives everything: incoming bytes are cut into lines, and each line is handled according to its
 * session's stage, which the replies move along. Connection counts, commands and accepted mails go
 * into a block shared with the test's thread under a mutex, and the accessors hand out copies. The
 * destructor must remove the worker while its event loop still runs.
 */
#include "support/SmtpTestServer.h"

#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <map>

namespace kv::test {

namespace {

class SmtpWorker;

} // namespace

// Shared by both threads. The mutex guards mails, commands and connections; worker and port need
// no lock, since they are set before the constructor returns and not changed afterwards.
struct SmtpTestServer::Private {
    QThread thread;
    SmtpWorker* worker = nullptr;
    quint16 port = 0;

    mutable QMutex mutex;
    QList<Mail> mails;
    QStringList commands;
    int connections = 0;
};

namespace {

// Lives on the server thread; owns the listening socket and the sessions.
class SmtpWorker : public QObject {
public:
    SmtpWorker(SmtpTestServer::Options options, SmtpTestServer::Private* shared)
        : m_options(std::move(options))
        , m_shared(shared)
    {
    }

    // Must run on the server thread, because the QTcpServer belongs to the thread that creates it.
    // Port 0 lets the system pick a free one, which serverPort() then reports.
    quint16 listen()
    {
        m_server = new QTcpServer(this);
        QObject::connect(m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket* socket = m_server->nextPendingConnection())
                accept(socket);
        });
        m_server->listen(QHostAddress::LocalHost, 0);
        return m_server->serverPort();
    }

private:
    // What the next line is taken for. Outside Command a line is message text or login data and is
    // never looked at as a verb.
    enum class Stage { Command, Data, AuthPlain, AuthUser, AuthPassword };
    struct Session {
        QByteArray buffer;
        Stage stage = Stage::Command;
        bool authenticated = false;
        QString loginUser;
        QString helo;
        SmtpTestServer::Mail mail;
    };

    // Counts the connection before the silent check, so connections() includes unanswered ones;
    // those get no session.
    void accept(QTcpSocket* socket)
    {
        {
            QMutexLocker lock(&m_shared->mutex);
            ++m_shared->connections;
        }
        if (m_options.silent)
            return; // the connection stays open and unanswered
        m_sessions[socket] = Session{};
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readable(socket); });
        // Queued: a session is never dropped while one of its lines is being handled.
        QObject::connect(
            socket, &QTcpSocket::disconnected, this,
            [this, socket] {
                m_sessions.erase(socket);
                socket->deleteLater();
            },
            Qt::QueuedConnection);
        socket->write("220 kolvara-test ESMTP ready\r\n");
    }

    void readable(QTcpSocket* socket)
    {
        // Looked up with find(), as operator[] would make a new session for a socket whose own is
        // already erased.
        auto it = m_sessions.find(socket);
        if (it == m_sessions.end())
            return;
        Session& s = it->second;
        s.buffer += socket->readAll();
        qsizetype end;
        // TCP delivers bytes in pieces of any size: from "NOOP\r\nQU" the first line is handled
        // and "QU" waits in the buffer for the rest. Several lines arriving together are answered
        // in order.
        while ((end = s.buffer.indexOf('\n')) >= 0) {
            QByteArray line = s.buffer.left(end);
            s.buffer.remove(0, end + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            handle(socket, s, line);
        }
    }

    void handle(QTcpSocket* socket, Session& s, const QByteArray& line)
    {
        switch (s.stage) {
        case Stage::Data:
            return dataLine(socket, s, line);
        case Stage::AuthPlain:
            return checkPlain(socket, s, line);
        case Stage::AuthUser:
            s.loginUser = QString::fromUtf8(QByteArray::fromBase64(line));
            s.stage = Stage::AuthPassword;
            socket->write("334 UGFzc3dvcmQ6\r\n");
            return;
        case Stage::AuthPassword:
            return finishLogin(socket, s, s.loginUser, QString::fromUtf8(QByteArray::fromBase64(line)));
        case Stage::Command:
            break;
        }

        const qsizetype space = line.indexOf(' ');
        // "mail FROM:<a@b>" gives the verb "MAIL" and the argument "FROM:<a@b>"; a line without a
        // space is all verb.
        const QByteArray verb = (space < 0 ? line : line.left(space)).toUpper();
        const QByteArray argument = space < 0 ? QByteArray() : line.mid(space + 1);
        {
            QMutexLocker lock(&m_shared->mutex);
            // An AUTH line can carry the password as its argument, so only the verb is kept.
            // Recording comes before the stall check, so a command left unanswered is listed too.
            m_shared->commands.append(QString::fromUtf8(verb == "AUTH" ? verb : line));
        }
        if (!m_options.stallOn.isEmpty() && verb == m_options.stallOn.toUpper())
            return; // the session stays open, unanswered
        // With no user set, AUTH is not offered and falls through to the 502 reply, and MAIL needs
        // no login.
        const bool loginRequired = !m_options.user.isEmpty();

        if (verb == "EHLO" || verb == "HELO") {
            s.helo = QString::fromUtf8(argument);
            if (verb == "HELO")
                socket->write("250 kolvara-test\r\n");
            else
                socket->write(loginRequired ? "250-kolvara-test\r\n250-AUTH PLAIN LOGIN\r\n250 8BITMIME\r\n"
                                            : "250-kolvara-test\r\n250 8BITMIME\r\n");
        } else if (verb == "AUTH" && loginRequired) {
            // Credentials on the AUTH line itself are used at once; otherwise a 334 reply asks for
            // them and the stage makes the next line the answer.
            const QList<QByteArray> parts = argument.split(' ');
            const QByteArray mechanism = parts.value(0).toUpper();
            if (mechanism == "PLAIN" && parts.size() > 1) {
                checkPlain(socket, s, parts.at(1));
            } else if (mechanism == "PLAIN") {
                s.stage = Stage::AuthPlain;
                socket->write("334 \r\n");
            } else if (mechanism == "LOGIN" && parts.size() > 1) {
                s.loginUser = QString::fromUtf8(QByteArray::fromBase64(parts.at(1)));
                s.stage = Stage::AuthPassword;
                socket->write("334 UGFzc3dvcmQ6\r\n");
            } else if (mechanism == "LOGIN") {
                s.stage = Stage::AuthUser;
                socket->write("334 VXNlcm5hbWU6\r\n");
            } else {
                socket->write("504 5.5.4 Unrecognized authentication type\r\n");
            }
        } else if (verb == "MAIL") {
            if (loginRequired && !s.authenticated) {
                socket->write("530 5.7.0 Authentication required\r\n");
                return;
            }
            // Replaces the whole mail: a delivered one stays in the session, and its recipients
            // and text would otherwise run into the next message on the same connection.
            s.mail = SmtpTestServer::Mail{s.helo, angleAddress(argument), {}, {}};
            socket->write("250 2.1.0 Ok\r\n");
        } else if (verb == "RCPT") {
            const QString to = angleAddress(argument);
            // A refused address is not added to the mail, so the message can still go to the
            // others; DATA fails only when none was accepted.
            if (m_options.refusedRecipients.contains(to, Qt::CaseInsensitive)) {
                socket->write("550 5.1.1 <" + to.toUtf8() + ">: Recipient address rejected: no such user\r\n");
                return;
            }
            s.mail.to.append(to);
            socket->write("250 2.1.5 Ok\r\n");
        } else if (verb == "DATA") {
            if (s.mail.to.isEmpty()) {
                socket->write("554 5.5.1 No valid recipients\r\n");
                return;
            }
            s.stage = Stage::Data;
            socket->write("354 End data with <CR><LF>.<CR><LF>\r\n");
        } else if (verb == "RSET" || verb == "NOOP") {
            s.mail = SmtpTestServer::Mail{s.helo, {}, {}, {}};
            socket->write("250 2.0.0 Ok\r\n");
        } else if (verb == "QUIT") {
            socket->write("221 2.0.0 Bye\r\n");
            socket->disconnectFromHost();
        } else {
            socket->write("502 5.5.2 Command not recognized\r\n");
        }
    }

    void dataLine(QTcpSocket* socket, Session& s, const QByteArray& line)
    {
        // A lone "." ends the message. Of other lines a leading dot is dropped, so "..a" becomes
        // ".a", and the line end cut off in readable() is put back.
        if (line != ".") {
            s.mail.data += (line.startsWith('.') ? line.mid(1) : line) + "\r\n";
            return;
        }
        s.stage = Stage::Command;
        if (m_options.refuseMessage) {
            socket->write("554 5.7.1 Message rejected as spam\r\n");
            return;
        }
        {
            // Stored before the 250 goes out, so a client that has read the reply finds its
            // message in mails().
            QMutexLocker lock(&m_shared->mutex);
            m_shared->mails.append(s.mail);
        }
        socket->write("250 2.0.0 Ok: queued as 1\r\n");
    }

    void checkPlain(QTcpSocket* socket, Session& s, const QByteArray& encoded)
    {
        // The decoded text is three fields parted by NUL bytes: the first is ignored, then come
        // user and password. value() yields an empty field where one is missing, which fails the
        // login instead of reading out of range.
        const QList<QByteArray> fields = QByteArray::fromBase64(encoded).split('\0');
        finishLogin(socket, s, QString::fromUtf8(fields.value(1)), QString::fromUtf8(fields.value(2)));
    }

    // Both mechanisms end here. The stage returns to Command whatever the result, so a client may
    // try again after a 535.
    void finishLogin(QTcpSocket* socket, Session& s, const QString& user, const QString& password)
    {
        s.stage = Stage::Command;
        s.authenticated = user == m_options.user && password == m_options.password;
        socket->write(s.authenticated ? "235 2.7.0 Authentication successful\r\n"
                                      : "535 5.7.8 Authentication credentials invalid\r\n");
    }

    // For "FROM:<a@b>" the brackets are at 5 and 9, so 3 characters from 6 are taken: "a@b".
    // Anything after ">" is ignored; without both brackets the result is empty.
    static QString angleAddress(const QByteArray& argument)
    {
        const qsizetype open = argument.indexOf('<');
        const qsizetype close = argument.indexOf('>', open);
        return open < 0 || close < 0 ? QString() : QString::fromUtf8(argument.mid(open + 1, close - open - 1));
    }

    SmtpTestServer::Options m_options;
    SmtpTestServer::Private* m_shared;
    QTcpServer* m_server = nullptr;
    // A std::map keeps its elements in place, so the Session reference held in readable() survives
    // other sessions coming and going.
    std::map<QTcpSocket*, Session> m_sessions;
};

} // namespace

SmtpTestServer::SmtpTestServer()
    : SmtpTestServer(Options{})
{
}

SmtpTestServer::SmtpTestServer(Options options)
    : d(std::make_unique<Private>())
{
    d->worker = new SmtpWorker(std::move(options), d.get());
    d->worker->moveToThread(&d->thread);
    d->thread.start();
    // Needs the thread already started; blocks until listen() has returned, so the port is known
    // as soon as the constructor ends.
    QMetaObject::invokeMethod(d->worker, [this] { d->port = d->worker->listen(); }, Qt::BlockingQueuedConnection);
}

SmtpTestServer::~SmtpTestServer()
{
    // The sockets must be destroyed on their own thread, and before quit(): with the event loop
    // gone this blocking call would never return. The worker also has to go before the shared
    // block it points to.
    QMetaObject::invokeMethod(d->worker, [this] { delete d->worker; }, Qt::BlockingQueuedConnection);
    d->thread.quit();
    d->thread.wait();
}

quint16 SmtpTestServer::port() const
{
    return d->port;
}

QString SmtpTestServer::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(d->port);
}

QList<SmtpTestServer::Mail> SmtpTestServer::mails() const
{
    // The copy is taken under the lock, so the test can go through it while the server adds more.
    QMutexLocker lock(&d->mutex);
    return d->mails;
}

int SmtpTestServer::connections() const
{
    QMutexLocker lock(&d->mutex);
    return d->connections;
}

QStringList SmtpTestServer::commands() const
{
    QMutexLocker lock(&d->mutex);
    return d->commands;
}

} // namespace kv::test
