/*
 * Hands the registry a factory for each administrator window, so a window is built only when its
 * factory is called with an owner, and adds the backup's clean-up step.
 */
#include "core/admin/RegisterAdmin.h"

#include "core/WindowIds.h"
#include "core/Registry.h"
#include "core/admin/BackupJob.h"
#include "core/admin/TArhivesana.h"
#include "core/admin/TLietotajuTiesibas.h"
#include "core/admin/TSistemasIestatijumi.h"

namespace kv::core {

void RegisterAdminWindows(Registry& r)
{
    r.addWindow(QString::fromLatin1(kv::ids::SystemSettings), [](QWidget* owner) { return new TSistemasIestatijumi(owner); });
    r.addWindow(QString::fromLatin1(kv::ids::UserRights), [](QWidget* owner) { return new TLietotajuTiesibas(owner); });
    r.addWindow(
        QString::fromLatin1(kv::ids::Backup), [](QWidget* owner) { return new TArhivesana(owner); },
        [](QWidget* window, const QVariantMap& args) {
            // A window of another type casts to null and is left alone; a missing argument sets an
            // empty path.
            if (auto* w = qobject_cast<TArhivesana*>(window))
                w->DatabasePath = args.value(QStringLiteral("DatabasePath")).toString();
        });
    // a backup under way when the session ends leaves no copy of the database
    r.addCleanUpStep(&BackupJob::abandonRunning);
}

} // namespace kv::core
