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
    auto& tr = s.STUDENTS_DB_TRAN;
    try {
        const kv::db::RowSet isi = Query::select(tr, QStringLiteral("SELECT FIRST 1 ISN, ORGNOS, REG_NR, REG_NR_IZGLIT FROM N_ISI"));
        if (!isi.isEmpty() && isi.value(0, QStringLiteral("ISN")).toInt() != 0) {
            s.OrgName = isi.value(0, QStringLiteral("ORGNOS")).toString();
            s.OrgRegNr = isi.value(0, QStringLiteral("REG_NR")).toString();
            s.OrgRegNrIzglit = isi.value(0, QStringLiteral("REG_NR_IZGLIT")).toString();
        } else {
            Query::execute(tr, QStringLiteral("INSERT INTO N_ISI (ISN) VALUES (10)"));
            CommitSession();
            EnsurePlaceholderRows();
        }
        EnsurePlaceholderRow(QStringLiteral("N_TELPA"));
        EnsurePlaceholderRow(QStringLiteral("N_PRECE"));
        Registry::instance().runStartupSteps();
        MigrateSemesters();
        CommitSession();
    } catch (...) {
        try {
            tr.rollbackRetaining();
        } catch (...) {
        }
        throw;
    }
}

} // namespace kv::core
