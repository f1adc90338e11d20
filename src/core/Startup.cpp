#include "core/Startup.h"

#include "core/Placeholders.h"
#include "core/Registry.h"
#include "core/SemesterMigration.h"
#include "core/Session.h"
#include "platform/db/LockRetry.h"
#include "platform/db/Query.h"

#include <optional>

namespace kv::core {

namespace {

// The details of the settings row; nothing when there is none yet.
std::optional<InstitutionDetails> readInstitution(kv::db::Transaction& tr)
{
    const kv::db::RowSet isi = kv::db::Query::select(tr,
        QStringLiteral("SELECT FIRST 1 ISN, ORGNOS, REG_NR, REG_NR_IZGLIT FROM N_ISI ORDER BY ISN"));
    if (isi.isEmpty() || isi.value(0, QStringLiteral("ISN")).toInt() == 0)
        return std::nullopt;
    return InstitutionDetails{isi.value(0, QStringLiteral("ORGNOS")).toString(), isi.value(0, QStringLiteral("REG_NR")).toString(),
                              isi.value(0, QStringLiteral("REG_NR_IZGLIT")).toString()};
}

void learn(const InstitutionDetails& details)
{
    TMainFormDati& s = MainFormDati();
    s.OrgName = details.name;
    s.OrgRegNr = details.regNr;
    s.OrgRegNrIzglit = details.regNrEducation;
}

} // namespace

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
        if (const std::optional<InstitutionDetails> stored = readInstitution(tr)) {
            details = *stored;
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
    learn(details);
}

void RefreshInstitutionDetails()
{
    // read committed: what the save has just stored, with what other
    // workstations stored in the columns this one left alone
    learn(readInstitution(MainFormDati().STUDENTS_DB_TRAN).value_or(InstitutionDetails{}));
}

} // namespace kv::core
