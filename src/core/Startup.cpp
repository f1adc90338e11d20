#include "core/Startup.h"

#include "core/Placeholders.h"
#include "core/Registry.h"
#include "core/SemesterMigration.h"
#include "core/Session.h"
#include "platform/db/LockRetry.h"
#include "platform/db/Query.h"

namespace kv::core {

InstitutionDetails StartupWork(kv::db::Transaction& tr)
{
    using kv::db::Query;
    kv::db::LockRetryPolicy policy;
    policy.orMadeMeanwhile = true;
    // Two workstations making the first start of a new database meet on the
    // rows with fixed keys (the settings row, the placeholders, the order
    // kinds): the later one undoes its part and runs it again once the first
    // has committed, and then finds everything made.
    return kv::db::RetryOnLockConflict(tr, [&] {
        InstitutionDetails details;
        const kv::db::RowSet isi = Query::select(tr, QStringLiteral("SELECT FIRST 1 ISN, ORGNOS, REG_NR, REG_NR_IZGLIT FROM N_ISI"));
        if (!isi.isEmpty() && isi.value(0, QStringLiteral("ISN")).toInt() != 0) {
            details.name = isi.value(0, QStringLiteral("ORGNOS")).toString();
            details.regNr = isi.value(0, QStringLiteral("REG_NR")).toString();
            details.regNrEducation = isi.value(0, QStringLiteral("REG_NR_IZGLIT")).toString();
        } else {
            Query::execute(tr, QStringLiteral("INSERT INTO N_ISI (ISN) VALUES (10)"));
            EnsurePlaceholderRows(tr);
        }
        EnsurePlaceholderRow(tr, QStringLiteral("N_TELPA"));
        EnsurePlaceholderRow(tr, QStringLiteral("N_PRECE"));
        Registry::instance().runStartupSteps(tr);
        MigrateSemesters(tr);
        return details;
    }, policy);
}

void RunStartupWork()
{
    TMainFormDati& s = MainFormDati();
    kv::db::UnitOfWork unit(s.STUDENTS_DB);
    const InstitutionDetails details = StartupWork(unit.transaction());
    unit.commit();
    // the session learns the details only once they are stored
    s.OrgName = details.name;
    s.OrgRegNr = details.regNr;
    s.OrgRegNrIzglit = details.regNrEducation;
}

} // namespace kv::core
