#include "finance/RegisterFinance.h"

#include "core/Registry.h"
#include "core/StudentBalance.h"
#include "core/WindowIds.h"
#include "finance/Balance.h"
#include "finance/TApmaksas.h"

namespace kv::finance {

namespace {

class LedgerBalances final : public kv::core::StudentBalanceSource {
public:
    qint64 studentBalanceCents(kv::db::Transaction& tr, int student, int kind, const QDate& date) override
    {
        return StudentBalance(tr, student, kind, date);
    }
};

} // namespace

void RegisterFinance(kv::core::Registry& registry)
{
    static LedgerBalances balances;
    registry.provide<kv::core::StudentBalanceSource>(&balances);
    registry.addWindow(QString::fromLatin1(kv::ids::Payments), [](QWidget* owner) { return new TApmaksas(owner); });
}

} // namespace kv::finance
