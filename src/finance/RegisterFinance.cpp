#include "finance/RegisterFinance.h"

#include "core/Registry.h"
#include "core/WindowIds.h"
#include "finance/TApmaksas.h"

namespace kv::finance {

void RegisterFinance(kv::core::Registry& registry)
{
    registry.addWindow(QString::fromLatin1(kv::ids::Payments), [](QWidget* owner) { return new TApmaksas(owner); });
}

} // namespace kv::finance
