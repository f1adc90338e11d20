#include "core/Startup.h"

#include "core/Placeholders.h"
#include "core/SemesterMigration.h"
#include "core/Session.h"
#include "platform/db/Query.h"

#include <map>

namespace kv::core {

namespace {
std::multimap<int, std::function<void()>>& steps()
{
    static std::multimap<int, std::function<void()>> s;
    return s;
}
} // namespace

void RegisterStartupStep(int order, std::function<void()> step)
{
    steps().emplace(order, std::move(step));
}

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
        for (auto& [order, step] : steps())
            step();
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
