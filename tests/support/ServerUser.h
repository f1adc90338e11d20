#pragma once

// A user of the test server (KV_TEST_SERVER) made for one test as
// scripts/server-setup makes a workstation's: a password of its own and the
// workstation role in the test's database. Header only.

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QString>
#include <gtest/gtest.h>

#include <unistd.h>

namespace kv::test {

class ServerUser {
public:
    // "<prefix>_<process id>", made through `database` as its `owner`;
    // without the role when `withRole` is false.
    ServerUser(const QString& database, const kv::db::ConnectionOptions& owner, const QString& prefix,
               const QString& password, bool withRole = true)
        : m_database(database), m_owner(owner), m_name(QStringLiteral("%1_%2").arg(prefix).arg(::getpid())),
          m_password(password)
    {
        run(QStringLiteral("CREATE OR ALTER USER %1 PASSWORD '%2'").arg(m_name, m_password));
        if (withRole)
            run(QStringLiteral("GRANT KOLVARA_DARBS TO %1").arg(m_name));
    }
    // Dropped through a connection of its own, whatever became of the
    // test's session.
    ~ServerUser()
    {
        try {
            run(QStringLiteral("DROP USER %1").arg(m_name));
        } catch (const kv::db::DbError& e) {
            ADD_FAILURE() << "the server user " << m_name.toStdString() << " stays: " << e.serverText().toStdString();
        }
    }
    ServerUser(const ServerUser&) = delete;
    ServerUser& operator=(const ServerUser&) = delete;

    const QString& name() const { return m_name; }
    const QString& password() const { return m_password; }

    // A statement of the database's owner, committed.
    void run(const QString& sql) const
    {
        kv::db::Connection c;
        c.open(m_database, m_owner);
        kv::db::UnitOfWork unit(c);
        kv::db::Query::execute(unit.transaction(), sql);
        unit.commit();
    }

private:
    QString m_database;
    kv::db::ConnectionOptions m_owner;
    QString m_name;
    QString m_password;
};

} // namespace kv::test
