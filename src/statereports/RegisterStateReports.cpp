/*
 * Adds three windows to the registry, each under its own id with a factory that builds it for the
 * given owner. Registering builds no window; that happens when a factory is called, with a new
 * object per call.
 */
#include "statereports/RegisterStateReports.h"

#include "core/Registry.h"
#include "core/WindowIds.h"
#include "statereports/TExportVIIS.h"
#include "statereports/TKoledza2.h"
#include "statereports/TStatAtskaites.h"

namespace kv::statereports {

void RegisterStateReports(kv::core::Registry& registry)
{
    registry.addWindow(QString::fromLatin1(kv::ids::Koledza2), [](QWidget* owner) -> QWidget* { return new TKoledza2(owner); });
    registry.addWindow(QString::fromLatin1(kv::ids::Statistics),
                       [](QWidget* owner) -> QWidget* { return new TStatAtskaites(owner); });
    registry.addWindow(QString::fromLatin1(kv::ids::ViisExport), [](QWidget* owner) -> QWidget* { return new TExportVIIS(owner); });
}

} // namespace kv::statereports
