/*
 * Runs a small FTP server on a thread of its own and records what clients do to it, so that a test
 * can look at the result. The constructor seeds the folders, starts the thread and waits until the
 * worker listens there. The worker makes a session for a connection, and the session turns bytes
 * into lines, lines into commands, and a STOR with its data connection into an entry in the file
 * map. Sessions write to one shared record under its mutex, while the accessors copy from it on
 * the caller's thread. Destruction runs the other way: the worker goes first, on its own thread,
 * then the thread, then the record.
 */
#include "support/FtpTestServer.h"

#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace kv::test {

// Shared by the caller's thread and the server thread. It must outlive the worker and its
// sessions, which keep plain pointers to it.
struct FtpTestServer::Private {
    QThread thread;
    QObject* worker = nullptr;
    quint16 port = 0;

    // Guards the four fields below it. The port needs no lock, as it is written once, before the
    // constructor returns.
    mutable QMutex mutex;
    QMap<QString, QByteArray> files;
    QSet<QString> folders;
    QStringList commands;
    int connections = 0;
};

namespace {

// Folders and files are keyed by the text this returns, so every path is brought to one form: a
// leading slash, no trailing one, no dots. From "/a/b", "../c" gives "/a/c" and "/c/" gives "/c";
// an empty path gives the current folder.
QString resolvePath(const QString& cwd, const QString& path)
{
    QStringList parts = path.startsWith(u'/') ? QStringList() : cwd.split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u"..") {
            // At the root ".." changes nothing, so a path can't climb above "/".
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (part != u".") {
            parts.append(part);
        }
    }
    return u'/' + parts.join(u'/');
}

// Expects a path from resolvePath(): "/a/b" gives "/a", and "/a" gives "/". The root is its own
// parent, so a loop going upwards has to stop there by itself.
QString parentOf(const QString& path)
{
    const QString parent = path.left(path.lastIndexOf(u'/'));
    return parent.isEmpty() ? QStringLiteral("/") : parent;
}

// One control connection with its data connection. Owns its sockets.
class FtpSession : public QObject {
public:
    FtpSession(QTcpSocket* control, const FtpTestServer::Options& options, FtpTestServer::Private* shared, QObject* parent)
        : QObject(parent)
        , m_control(control)
        , m_options(options)
        , m_shared(shared)
        , m_cwd(options.loginFolder)
    {
        // As a child the control socket ends with the session, which deletes itself once the
        // client has gone.
        control->setParent(this);
        QObject::connect(control, &QTcpSocket::readyRead, this, [this] { readable(); });
        QObject::connect(control, &QTcpSocket::disconnected, this, [this] { deleteLater(); }, Qt::QueuedConnection);
        reply("220 kolvara-test FTP ready");
    }

private:
    void reply(const QByteArray& text) { m_control->write(text + "\r\n"); }

    // TCP keeps no line boundaries: one read may bring half a command or several. Whole lines are
    // taken out and run in order, and an unfinished one stays in the buffer for the next read.
    void readable()
    {
        m_buffer += m_control->readAll();
        qsizetype end;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            QByteArray line = m_buffer.left(end);
            m_buffer.remove(0, end + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            command(line);
        }
    }

    void command(const QByteArray& line)
    {
        const qsizetype space = line.indexOf(' ');
        const QByteArray verb = (space < 0 ? line : line.left(space)).toUpper();
        const QString argument = space < 0 ? QString() : QString::fromUtf8(line.mid(space + 1));
        {
            // The lock ends with this block, because handlers below take the same mutex again and
            // it is not recursive. The command is recorded before its answer is sent, so a client
            // that has the answer finds it in commands().
            QMutexLocker lock(&m_shared->mutex);
            m_shared->commands.append(verb == "PASS" ? QStringLiteral("PASS ***") : QString::fromUtf8(line));
        }

        if (verb == "USER") {
            m_user = argument;
            // A new USER drops an earlier login, until a PASS matches again.
            m_loggedIn = false;
            return reply("331 Password required");
        }
        if (verb == "PASS") {
            m_loggedIn = m_user == m_options.user && argument == m_options.password;
            return reply(m_loggedIn ? "230 Logged in" : "530 Login incorrect");
        }
        if (verb == "QUIT") {
            reply("221 Goodbye");
            // Qt still writes out what is pending before it closes, so the 221 reaches the client.
            m_control->disconnectFromHost();
            return;
        }
        // Every command below needs a login; USER, PASS and QUIT are answered above it.
        if (!m_loggedIn)
            return reply("530 Please login with USER and PASS");

        if (verb == "PWD")
            return reply("257 \"" + m_cwd.toUtf8() + "\" is the current directory");
        // Any type is accepted and changes nothing: bytes are stored as they arrive.
        if (verb == "TYPE")
            return reply("200 Type set");
        if (verb == "CWD") {
            const QString target = resolvePath(m_cwd, argument);
            if (!folderExists(target))
                return reply("550 " + argument.toUtf8() + ": No such directory");
            m_cwd = target;
            return reply("250 Directory changed");
        }
        if (verb == "MKD")
            return makeFolder(argument);
        if (verb == "EPSV" || verb == "PASV")
            return openPassive(verb);
        if (verb == "EPRT" || verb == "PORT")
            return setActive(verb, argument);
        if (verb == "STOR")
            return store(argument);
        reply("502 Command not implemented");
    }

    bool folderExists(const QString& path) const
    {
        QMutexLocker lock(&m_shared->mutex);
        return m_shared->folders.contains(path);
    }

    void makeFolder(const QString& argument)
    {
        const QString path = resolvePath(m_cwd, argument);
        // Held from the check to the insert. The set is asked directly, since folderExists() would
        // lock the same mutex again and hang.
        QMutexLocker lock(&m_shared->mutex);
        // Only one level is made at a time: for "/a/b" the folder "/a" must exist already, and
        // making an existing folder is refused too.
        if (m_options.refuseMkd || m_shared->folders.contains(path) || !m_shared->folders.contains(parentOf(path)))
            return reply("550 " + argument.toUtf8() + ": Cannot create directory");
        m_shared->folders.insert(path);
        reply("257 \"" + path.toUtf8() + "\" created");
    }

    void openPassive(const QByteArray& verb)
    {
        if (verb == "EPSV" && m_options.noEpsv)
            return reply("500 EPSV not understood");
        // Each PASV or EPSV starts afresh, dropping the listener, data and active address of an
        // earlier one.
        resetData();
        m_passive = new QTcpServer(this);
        m_passive->listen(QHostAddress::LocalHost, 0);
        // The client may connect, send and even close before its STOR is handled. The bytes then
        // wait in m_received until store() names the file.
        QObject::connect(m_passive, &QTcpServer::newConnection, this, [this] {
            if (QTcpSocket* socket = m_passive->nextPendingConnection())
                attachData(socket);
        });
        const quint16 port = m_passive->serverPort();
        if (verb == "EPSV")
            return reply("229 Entering Extended Passive Mode (|||" + QByteArray::number(port) + "|)");
        // The port goes out as two bytes, high one first: 40000 is sent as 156,64.
        reply("227 Entering Passive Mode (127,0,0,1," + QByteArray::number(port / 256) + "," + QByteArray::number(port % 256) + ")");
    }

    void setActive(const QByteArray& verb, const QString& argument)
    {
        resetData();
        if (verb == "EPRT") { // |1|127.0.0.1|40000|
            // The first character is the separator, whatever it is. The example splits into "",
            // "1", the address, the port and "", hence fields 2 and 3.
            const QStringList parts = argument.split(argument.left(1));
            m_activeAddress = QHostAddress(parts.value(2));
            m_activePort = quint16(parts.value(3).toUInt());
        } else { // 127,0,0,1,156,64
            const QStringList parts = argument.split(u',');
            m_activeAddress = QHostAddress(parts.mid(0, 4).join(u'.'));
            // For the example 156 * 256 + 64 = 40000. Missing fields count as 0, and a port of 0
            // is refused below.
            m_activePort = quint16(parts.value(4).toUInt() * 256 + parts.value(5).toUInt());
        }
        if (m_activeAddress.isNull() || m_activePort == 0)
            return reply("501 Bad address");
        reply("200 " + verb + " command successful");
    }

    void store(const QString& argument)
    {
        // Refusals come before the 150, so a refused STOR opens no data connection.
        if (m_options.refuseStore)
            return reply("553 Could not create file: permission denied");
        const QString path = resolvePath(m_cwd, argument);
        if (!folderExists(parentOf(path)))
            return reply("553 " + argument.toUtf8() + ": No such directory");
        if (!m_passive && m_activePort == 0)
            return reply("425 Use PORT or PASV first");
        m_storePath = path;
        reply("150 Opening BINARY mode data connection");
        // In active mode the server connects to the client, and only now. The signals are attached
        // before connecting, so that none is missed.
        if (m_activePort != 0) {
            auto* socket = new QTcpSocket(this);
            attachData(socket);
            socket->connectToHost(m_activeAddress, m_activePort);
        }
        // Needed when a passive client had closed its data connection before this STOR: no further
        // signal would come to finish the upload.
        finishIfDone();
    }

    void attachData(QTcpSocket* socket)
    {
        // Takes a passive socket over from its listener, which would otherwise delete it when it
        // is itself deleted.
        socket->setParent(this);
        m_data = socket;
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { m_received += socket->readAll(); });
        QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Takes what is left in the socket, since the closing of the data connection is what
            // marks the end of the file.
            m_received += socket->readAll();
            m_dataClosed = true;
            finishIfDone();
        });
    }

    // Called from both store() and the closing of the data connection, as either may come last;
    // the call that finds both done completes the upload.
    void finishIfDone()
    {
        if (m_storePath.isEmpty() || !m_dataClosed)
            return;
        {
            QMutexLocker lock(&m_shared->mutex);
            // Stored before the 226 is sent, so a client that has seen the 226 finds the file in
            // files(). A second upload to the same path replaces the first.
            m_shared->files.insert(m_storePath, m_received);
        }
        reply("226 Transfer complete");
        resetData();
    }

    void resetData()
    {
        if (m_passive)
            m_passive->deleteLater();
        if (m_data) {
            // Without this a late signal of the old socket could add bytes to the next upload or
            // end it early. The deletion is deferred because this may run inside that socket's own
            // signal.
            m_data->disconnect(this);
            m_data->deleteLater();
        }
        m_passive = nullptr;
        m_data = nullptr;
        m_activePort = 0;
        m_received.clear();
        m_dataClosed = false;
        m_storePath.clear();
    }

    QTcpSocket* m_control;
    // Refers to the worker's copy, which the sessions share as the worker's children.
    const FtpTestServer::Options& m_options;
    FtpTestServer::Private* m_shared;
    QByteArray m_buffer;
    QString m_user;
    bool m_loggedIn = false;
    QString m_cwd;

    QTcpServer* m_passive = nullptr;
    QHostAddress m_activeAddress;
    // 0 means that no active address is set.
    quint16 m_activePort = 0;
    QTcpSocket* m_data = nullptr;
    QByteArray m_received;
    bool m_dataClosed = false;
    // Empty while no upload is under way.
    QString m_storePath;
};

// Lives on the server thread; owns the listening socket and the sessions.
class FtpWorker : public QObject {
public:
    // Runs on the caller's thread, so it makes no sockets; those must be made by listen(), on the
    // thread that will serve them.
    FtpWorker(FtpTestServer::Options options, FtpTestServer::Private* shared)
        : m_options(std::move(options))
        , m_shared(shared)
    {
    }

    quint16 listen()
    {
        m_server = new QTcpServer(this);
        QObject::connect(m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server->nextPendingConnection()) {
                {
                    // Counted before the silent check, so connections to a silent server count
                    // too.
                    QMutexLocker lock(&m_shared->mutex);
                    ++m_shared->connections;
                }
                if (!m_options.silent) // a silent server leaves the connection open, unanswered
                    new FtpSession(socket, m_options, m_shared, this);
            }
        });
        // Port 0 lets the system pick a free one, so servers of several tests can run side by
        // side.
        m_server->listen(QHostAddress::LocalHost, 0);
        return m_server->serverPort();
    }

private:
    FtpTestServer::Options m_options;
    FtpTestServer::Private* m_shared;
    QTcpServer* m_server = nullptr;
};

} // namespace

FtpTestServer::FtpTestServer()
    : FtpTestServer(Options{})
{
}

FtpTestServer::FtpTestServer(Options options)
    : d(std::make_unique<Private>())
{
    QStringList start = options.folders;
    start.append(options.loginFolder);
    // Adds each folder with all its parents, as MKD and STOR look for the parent: "/a/b" puts in
    // "/a/b", "/a" and "/".
    for (const QString& folder : start)
        for (QString path = resolvePath(QStringLiteral("/"), folder); ; path = parentOf(path)) {
            d->folders.insert(path);
            if (path == u"/")
                break;
        }

    auto* worker = new FtpWorker(std::move(options), d.get());
    d->worker = worker;
    worker->moveToThread(&d->thread);
    d->thread.start();
    // Blocks until the worker listens, so port() is valid as soon as the constructor returns.
    QMetaObject::invokeMethod(worker, [this, worker] { d->port = worker->listen(); }, Qt::BlockingQueuedConnection);
}

FtpTestServer::~FtpTestServer()
{
    // The sockets must be deleted on the thread they live on, while its event loop still runs,
    // hence before quit(). Called from the server thread itself, this would wait for ever.
    QMetaObject::invokeMethod(d->worker, [this] { delete d->worker; }, Qt::BlockingQueuedConnection);
    d->thread.quit();
    d->thread.wait();
}

quint16 FtpTestServer::port() const
{
    return d->port;
}

QString FtpTestServer::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(d->port);
}

QMap<QString, QByteArray> FtpTestServer::files() const
{
    QMutexLocker lock(&d->mutex);
    return d->files;
}

QStringList FtpTestServer::folders() const
{
    QMutexLocker lock(&d->mutex);
    // The set has no order of its own; sorting lets a test compare the list.
    QStringList list = d->folders.values();
    list.sort();
    return list;
}

int FtpTestServer::connections() const
{
    QMutexLocker lock(&d->mutex);
    return d->connections;
}

QStringList FtpTestServer::commands() const
{
    QMutexLocker lock(&d->mutex);
    return d->commands;
}

} // namespace kv::test
