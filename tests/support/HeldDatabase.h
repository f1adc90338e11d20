#pragma once

// A database held by another program on the computer: an engine tool
// (isql-fb) in a process of its own creates it and stays attached until the
// object ends. Header only.

#include "support/ProgramWait.h"

#include <QByteArray>
#include <QProcess>
#include <QString>

namespace kv::test {

class HeldDatabase {
public:
    explicit HeldDatabase(const QString& file)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!env.contains(QStringLiteral("FIREBIRD")))
            env.insert(QStringLiteral("FIREBIRD"), QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0"));
        m_isql.setProcessEnvironment(env);
        m_isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA")});
        if (!WaitStarted(m_isql))
            return;
        m_isql.write(QStringLiteral("CREATE DATABASE '%1';\nSELECT 'HELD' FROM RDB$DATABASE;\n").arg(file).toUtf8());
        m_held = WaitForOutput(m_isql, "HELD", m_said);
        if (!m_held)
            m_said += m_isql.readAllStandardError();
    }
    ~HeldDatabase()
    {
        if (m_isql.state() == QProcess::NotRunning)
            return;
        m_isql.write("QUIT;\n");
        m_isql.closeWriteChannel();
        if (!WaitFinished(m_isql))
            m_isql.kill();
    }
    HeldDatabase(const HeldDatabase&) = delete;
    HeldDatabase& operator=(const HeldDatabase&) = delete;

    // The tool has made the database and holds it.
    bool held() const { return m_held; }
    // What the tool said (when it did not get there).
    const QByteArray& said() const { return m_said; }

private:
    QProcess m_isql;
    QByteArray m_said;
    bool m_held = false;
};

} // namespace kv::test
