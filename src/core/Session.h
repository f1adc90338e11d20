#pragma once

#include <QString>

namespace kv::db {
class Connection;
class Transaction;
}

namespace kv::core {

// The one session of the running program: the database connection, its
// read-only transaction for lists and the values the login and the main
// window's start-up fill. Writes run in a UnitOfWork of their own on
// STUDENTS_DB (see platform/db/Connection.h).
class TMainFormDati {
public:
    TMainFormDati();

    kv::db::Connection& STUDENTS_DB; // lives as long as the session
    kv::db::Transaction& STUDENTS_DB_TRAN;

    int UserIsn = 0;
    int LogonIsn = 0;
    int UserLecturerIsn = 0;
    QString UserName;
    QString UserRights;
    QString ReportOutDir;
    QString ListGenDictDatabase;
    QString OrgName;
    QString OrgRegNr;
    QString OrgRegNrIzglit;

    // The display name of the database chosen at login (shown in the caption).
    QString DatabaseDisplayName;

    // Clears every session value (the connection is left as it is).
    void clearValues();
};

TMainFormDati& MainFormDati();

// Shorthand for the session's read-only transaction (lists, look-ups).
inline kv::db::Transaction& sessionTransaction() { return MainFormDati().STUDENTS_DB_TRAN; }

// The session's connection, on which each user operation opens its own UnitOfWork.
inline kv::db::Connection& sessionConnection() { return MainFormDati().STUDENTS_DB; }

} // namespace kv::core
