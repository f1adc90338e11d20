#pragma once

#include "platform/db/DbError.h"

#include <QString>

#include <exception>

namespace kv::db {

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
