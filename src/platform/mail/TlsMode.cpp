#include "platform/mail/TlsMode.h"

#include <QHostAddress>

namespace kv::mail {

bool IsThisWorkstation(const QString& host)
{
    QString name = host.trimmed();
    if (name.startsWith(u'[')) { // "[::1]:25"
        const qsizetype end = name.indexOf(u']');
        if (end < 0)
            return false;
        name = name.mid(1, end - 1);
    } else if (name.count(u':') == 1) {
        name = name.left(name.indexOf(u':'));
    }
    if (name.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // Only an address the transfer library takes as it stands, never a name
    // that a resolver might send elsewhere: 127.0.0.999 or 127.1 must not
    // pass, so the address must read back exactly as it was written.
    QHostAddress address;
    if (!address.setAddress(name))
        return false;
    if (address.protocol() == QAbstractSocket::IPv4Protocol)
        return address.toString() == name && (address.toIPv4Address() >> 24) == 127;
    return address.protocol() == QAbstractSocket::IPv6Protocol && address == QHostAddress(QHostAddress::LocalHostIPv6)
        && !name.contains(u'%');
}

TlsMode TlsForServer(const QString& host, bool allowPlainOnThisWorkstation)
{
    return allowPlainOnThisWorkstation && IsThisWorkstation(host) ? TlsMode::IfOffered : TlsMode::Required;
}

} // namespace kv::mail
