/*
 * Registers the factories of the classifier, teacher and programme windows under their ids and
 * provides the fee item picker, which later asks the registry for the classifier window by the
 * same id.
 */
#include "masterdata/RegisterMasterData.h"

#include "masterdata/FeeItemPicker.h"

#include "core/WindowIds.h"
#include "core/Registry.h"
#include "masterdata/TKlasifikators.h"
#include "masterdata/TPasniedzejiKlasif.h"
#include "masterdata/TStudprogrKurssTema.h"

namespace kv::masterdata {

void RegisterMasterDataWindows(kv::core::Registry& r)
{
    r.addWindow(QString::fromLatin1(kv::ids::Classifier), [](QWidget* owner) { return new TKlasifikators(owner); },
                [](QWidget* w, const QVariantMap& args) {
                    // The classifier window serves several tables, so its arguments name the one
                    // to show; without "TableName" the name passed on is empty.
                    if (auto* k = qobject_cast<TKlasifikators*>(w))
                        k->setTableName(args.value(QStringLiteral("TableName")).toString());
                });
    r.addWindow(QString::fromLatin1(kv::ids::Teachers), [](QWidget* owner) { return new TPasniedzejiKlasif(owner); });
    r.addWindow(QString::fromLatin1(kv::ids::Programmes), [](QWidget* owner) { return new TStudprogrKurssTema(owner); });
    ProvideFeeItemPicker(r);
}

} // namespace kv::masterdata
