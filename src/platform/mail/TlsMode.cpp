#include "platform/mail/TlsMode.h"

#include <QRegularExpression>

namespace kv::mail {

bool IsThisWorkstation(const QString& host)
{
    static const QRegularExpression loopbackV4(QStringLiteral("^127\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"));
    QString name = host.trimmed();
    if (name.startsWith(u'[')) // "[::1]:25"
        name = name.mid(1, name.indexOf(u']') - 1);
    else if (name.count(u':') == 1)
        name = name.left(name.indexOf(u':'));
    return name.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || loopbackV4.match(name).hasMatch()
        || name == QLatin1String("::1");
}

TlsMode TlsForServer(const QString& host, bool allowPlainOnThisWorkstation)
{
    return allowPlainOnThisWorkstation && IsThisWorkstation(host) ? TlsMode::IfOffered : TlsMode::Required;
}

} // namespace kv::mail
