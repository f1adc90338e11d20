/*
 * Keeps the program's one session and its connection as function-local statics, built on first
 * use.
 */
#include "core/Session.h"

#include "platform/db/Connection.h"

namespace kv::core {

namespace {

// made before the session and so ended after it
kv::db::Connection& sessionDatabase()
{
    static kv::db::Connection connection;
    return connection;
}

} // namespace

// Members initialise in declaration order, so STUDENTS_DB must stay declared before
// STUDENTS_DB_TRAN, which is taken from it.
TMainFormDati::TMainFormDati()
    : STUDENTS_DB(sessionDatabase())
    , STUDENTS_DB_TRAN(STUDENTS_DB.defaultTransaction())
{
}

void TMainFormDati::clearValues()
{
    UserIsn = LogonIsn = UserLecturerIsn = 0;
    UserName.clear();
    UserRights.clear();
    ReportOutDir.clear();
    ListGenDictDatabase.clear();
    OrgName.clear();
    OrgRegNr.clear();
    OrgRegNrIzglit.clear();
    DatabaseDisplayName.clear();
}

TMainFormDati& MainFormDati()
{
    static TMainFormDati session;
    return session;
}

} // namespace kv::core
