#pragma once

#include "platform/db/Connection.h"

#include <QString>

namespace kv::core {

// The one session of the running program: the database connection, its
// transaction and the values the login and the main window's start-up fill.
class TMainFormDati {
public:
    TMainFormDati();

    kv::db::Connection STUDENTS_DB;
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

// Shorthand for the session transaction.
inline kv::db::Transaction& sessionTransaction() { return MainFormDati().STUDENTS_DB_TRAN; }

// The one commit used throughout the system: retaining, only while a
// transaction is active.
void CommitSession();

} // namespace kv::core
