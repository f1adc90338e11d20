#pragma once

#include <QList>
#include <QString>
#include <stdexcept>

namespace kv::db {

// One error type for everything the database layer reports. It carries the
// server's own text and status codes so callers can tell a lock conflict,
// a foreign-key refusal and a unique-key refusal apart.
class DbError : public std::runtime_error {
public:
    DbError(QString serverText, QList<qint64> codes = {}, int sqlCode = 0, QString statement = {});

    const QString& serverText() const { return m_text; }
    const QList<qint64>& codes() const { return m_codes; }
    int sqlCode() const { return m_sqlCode; }
    // The statement is for logs only; it is never shown to a user.
    const QString& statement() const { return m_statement; }

    bool hasCode(qint64 code) const { return m_codes.contains(code); }
    bool isLockConflict() const;
    bool isForeignKeyViolation() const;
    bool isUniqueViolation() const;

private:
    QString m_text;
    QList<qint64> m_codes;
    int m_sqlCode = 0;
    QString m_statement;
};

} // namespace kv::db
