#include "finance/RegisterFinance.h"

#include "core/WindowIds.h"
#include "core/WindowRegistry.h"
#include "finance/TApmaksas.h"

namespace kv::finance {

void RegisterFinance()
{
    kv::core::WindowRegistry::instance().add(QString::fromLatin1(kv::ids::Payments),
                                             [](QWidget* owner) { return new TApmaksas(owner); });
}

} // namespace kv::finance
