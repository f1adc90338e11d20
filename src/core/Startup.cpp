#include "core/Startup.h"

#include "core/Placeholders.h"
#include "core/Registry.h"
#include "core/SemesterMigration.h"
#include "core/Session.h"
#include "platform/db/Query.h"

namespace kv::core {

void RunStartupWork()
{
    using kv::db::Query;
    TMainFormDati& s = MainFormDati();
    kv::db::UnitOfWork unit(s.STUDENTS_DB);
    auto& tr = unit.transaction();
    const kv::db::RowSet isi = Query::select(tr, QStringLiteral("SELECT FIRST 1 ISN, ORGNOS, REG_NR, REG_NR_IZGLIT FROM N_ISI"));
    QString orgName, regNr, regNrEducation;
    if (!isi.isEmpty() && isi.value(0, QStringLiteral("ISN")).toInt() != 0) {
        orgName = isi.value(0, QStringLiteral("ORGNOS")).toString();
        regNr = isi.value(0, QStringLiteral("REG_NR")).toString();
        regNrEducation = isi.value(0, QStringLiteral("REG_NR_IZGLIT")).toString();
    } else {
        Query::execute(tr, QStringLiteral("INSERT INTO N_ISI (ISN) VALUES (10)"));
        EnsurePlaceholderRows(tr);
    }
    EnsurePlaceholderRow(tr, QStringLiteral("N_TELPA"));
    EnsurePlaceholderRow(tr, QStringLiteral("N_PRECE"));
    Registry::instance().runStartupSteps(tr);
    MigrateSemesters(tr);
    unit.commit();
    // the session learns the details only once they are stored
    s.OrgName = orgName;
    s.OrgRegNr = regNr;
    s.OrgRegNrIzglit = regNrEducation;
}

} // namespace kv::core
