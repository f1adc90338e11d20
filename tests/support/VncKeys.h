#pragma once

// Keys pressed in a program that a test runs on the toolkit's VNC platform
// (QT_QPA_PLATFORM=vnc:port=N): its windows are drawn for a VNC viewer, and
// what the viewer sends reaches the program's active window as a person's
// keys do. The test is that viewer, for the keys alone. Header only.

#include "support/ProgramWait.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtEndian>

#include <cstdint>

namespace kv::test {

// A port on 127.0.0.1 that nothing listens on at the moment.
inline quint16 freeLocalPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

class VncKeys {
public:
    // X11 key symbols, as VNC names keys.
    static constexpr std::uint32_t kEscape = 0xff1b;

    // Connects to the program's VNC server at `port`, waiting for it to
    // listen; false when it never did (the program ended, or is not on the
    // VNC platform).
    bool connect(quint16 port)
    {
        const QDeadlineTimer bound(kProgramWaitMs);
        while (!bound.hasExpired()) {
            m_socket.connectToHost(QHostAddress::LocalHost, port);
            if (m_socket.waitForConnected(1000) && handshake())
                return true;
            m_socket.abort();
            QThread::msleep(200);
        }
        return false;
    }

    // Presses and releases the key; false when the program is gone.
    bool press(std::uint32_t key)
    {
        return event(key, true) && event(key, false);
    }

private:
    bool readExactly(char* data, qint64 size)
    {
        qint64 got = 0;
        const QDeadlineTimer bound(kProgramWaitMs);
        while (got < size) {
            if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(int(bound.remainingTime())))
                return false;
            const qint64 n = m_socket.read(data + got, size - got);
            if (n < 0)
                return false;
            got += n;
        }
        return true;
    }

    bool send(const QByteArray& bytes)
    {
        return m_socket.write(bytes) == bytes.size() && m_socket.waitForBytesWritten(kProgramWaitMs);
    }

    // Protocol 3.3: the version both ways, the server's "no security" (1),
    // the shared session asked for, the server's description read past.
    bool handshake()
    {
        char version[12];
        if (!readExactly(version, sizeof version) || QByteArray(version, 4) != "RFB ")
            return false;
        if (!send(QByteArray("RFB 003.003\n")))
            return false;
        char security[4];
        if (!readExactly(security, sizeof security) || qFromBigEndian<quint32>(security) != 1)
            return false;
        if (!send(QByteArray(1, '\1')))
            return false;
        char init[24];
        if (!readExactly(init, sizeof init))
            return false;
        QByteArray name(qFromBigEndian<quint32>(init + 20), '\0');
        return readExactly(name.data(), name.size());
    }

    bool event(std::uint32_t key, bool down)
    {
        QByteArray bytes(8, '\0');
        bytes[0] = 4; // KeyEvent
        bytes[1] = down ? 1 : 0;
        qToBigEndian<quint32>(key, bytes.data() + 4);
        return send(bytes);
    }

    QTcpSocket m_socket;
};

} // namespace kv::test
