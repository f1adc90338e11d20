#pragma once

#include "platform/mail/Smtp.h"
#include "support/SmtpTestServer.h"

#include <QFile>
#include <QString>

namespace kv::test {

inline const QString latvianLetters = QStringLiteral("Ā ā Č č Ē ē Ģ ģ Ī ī Ķ ķ Ļ ļ Ņ ņ Š š Ū ū Ž ž");

// Settings for a test server with short limits, so a failing test ends soon;
// the test server speaks no TLS, so plain text is allowed where offered.
inline kv::mail::SmtpSettings settingsFor(const QString& host)
{
    kv::mail::SmtpSettings s;
    s.host = host;
    s.tls = kv::mail::TlsMode::IfOffered;
    s.connectTimeoutSeconds = 2;
    s.transferTimeoutSeconds = 10;
    return s;
}

inline kv::mail::Message simpleMessage()
{
    kv::mail::Message m;
    m.from = {QStringLiteral("Koledža"), QStringLiteral("kolvara@example.lv")};
    m.to = {{QString(), QStringLiteral("janis@example.lv")}};
    m.subject = QStringLiteral("Rēķins");
    m.body = QStringLiteral("Labdien!");
    return m;
}

inline bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

} // namespace kv::test
