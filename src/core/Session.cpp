#include "core/Session.h"

namespace kv::core {

TMainFormDati::TMainFormDati()
    : STUDENTS_DB_TRAN(STUDENTS_DB.defaultTransaction())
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
