#pragma once

#include "platform/db/Connection.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kv::db {

struct Migration {
    int number = 0;
    QString name;
    QString sql;
};

// Splits a script into statements on ";" (or the terminator set by
// "SET TERM x ;"), outside quotes and comments.
QStringList splitScript(const QString& script);

// Reads "NNNN_name.sql" files from a folder (a Qt resource folder works too),
// ordered by number.
QList<Migration> loadMigrations(const QString& folder);

// Applies, in order, each migration the database has not recorded yet, and
// records it. Afterwards every table with an ISN column has its generator
// "<TABLE>GEN" and a BEFORE INSERT trigger that assigns ISN from it.
// Returns the numbers applied.
QList<int> applyMigrations(Connection& connection, const QList<Migration>& migrations);

// The numbers recorded as applied.
QList<int> appliedMigrations(Connection& connection);

} // namespace kv::db
