#pragma once

#include <QList>
#include <QString>
#include <exception>
#include <stdexcept>
#include <utility>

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
    // A GRANT or REVOKE the engine refused (the user may not give or take
    // that right, or that role).
    bool isGrantRefused() const;

private:
    QString m_text;
    QList<qint64> m_codes;
    int m_sqlCode = 0;
    QString m_statement;
};

// The program's own refusal to attach a database: a database file in its
// folders that is not the user's own, or the installation's login file it
// may not read. The text is the refusal as the user is told it, whole (the
// file, why, what to do), with no code of the engine's; a caller that shows
// it catches it before DbError, every other caller tells it as any failure.
class Refused : public DbError {
public:
    explicit Refused(QString message)
        : DbError(std::move(message))
    {
    }
};


// A failure of the engine's that the program tells in Latvian, whole
// (told(): what happened and what helps); the engine's own words follow it
// only in serverText(), for the details.
class ToldError : public DbError {
public:
    ToldError(QString told, const QString& engineText, QList<qint64> codes = {}, int sqlCode = 0,
              QString statement = {});
    ~ToldError() override;
    const QString& told() const { return m_told; }

private:
    QString m_told;
};

// What the user is told of a connection closed under the program (the
// engine ending, the server or its administrator): whatever was unfinished
// went with it. The engine's own words ("connection shutdown") only follow
// it in a DbError's serverText(), for the details.
QString connectionClosedText();

// A connection closed under the program, as the engine tells it.
bool isConnectionClosed(const std::exception& e);

// A line of the program's own for the standard error (at the end, where no
// box is left to hold the details): `what` failed (a Latvian sentence
// without its end mark), with the Latvian reason when the program has one
// (a ToldError's, the message of a refusal or other exception of the
// program's own); the engine's English words only where nothing Latvian
// says why, apart after "Sīkāk:".
QString failureLine(const QString& what, const std::exception& e);

} // namespace kv::db
