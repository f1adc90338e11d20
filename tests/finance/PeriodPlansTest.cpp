#include "FinanceFixture.h"

#include "core/MyProcStatus.h"
#include "finance/Balance.h"
#include "finance/DebtCsv.h"
#include "finance/FinanceSums.h"
#include "finance/Statement.h"

#include <functional>

using namespace kv::finance;

// A report that reads each student's invoices and payments of a period must
// reach them along the student's key alone: the engine otherwise ANDs the
// date index into every student's look-up, reading the whole period once per
// student (minutes over a college of 20,000).
class PeriodPlansTest : public kv::test::FinanceTest {};

TEST_F(PeriodPlansTest, AStudentsDocumentsOfAPeriodAreReadByTheStudentsKeyAlone)
{
    const int s = student("010101-11111", "Ābele");
    invoice(s, QDate(2020, 3, 1), "100");
    exec("INSERT INTO O_APMAKS_HD (ISSTUDENTS, DATUMS, NUMURS, APMAKSVEIDS, SUMMA, PARPALIKUMS, STUD_GRAMATV) "
         "VALUES (:S, :D, 'P', 0, 0, 30, 0)",
         {{"S", s}, {"D", QDate(2020, 3, 2)}});
    const QDate from(2020, 1, 1), to(2020, 12, 31);
    const SumsPeriod period{from, QDate(2020, 6, 30), QDate(2020, 7, 1), to};
    const struct {
        const char* report;
        std::function<void()> run;
    } cases[] = {
        {"sums by student", [&] { BuildSums(tr(), SumsBy::Student, period, 0, {}, kv::core::StatusAll); }},
        {"sums by group, accounting", [&] { BuildSums(tr(), SumsBy::Group, period, 1, {s}, kv::core::StatusAll); }},
        {"debt CSV", [&] { DebtReportCsv(tr(), from, to, 0, {}, kv::core::StatusAll); }},
        {"balance", [&] { StudentBalance(tr(), s, 0, to); }},
        {"statement", [&] { BuildStatement(tr(), s, from, to, 0, to); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        kv::db::PlanWatch watch;
        c.run();
        int byStudent = 0;
        for (const auto& seen : watch.seen()) {
            SCOPED_TRACE(seen.sql.toStdString());
            EXPECT_FALSE(seen.plan.contains("O_PAVOUT_HD_DATUMS")) << seen.plan.toStdString();
            EXPECT_FALSE(seen.plan.contains("O_APMAKS_HD_DATUMS")) << seen.plan.toStdString();
            byStudent += seen.plan.count("FK_O_PAVOUT_HD_STUDENTS") + seen.plan.count("FK_O_APMAKS_HD_STUDENTS");
        }
        EXPECT_GE(byStudent, 2) << "the report read no invoices and payments by the student's key";
    }
}
