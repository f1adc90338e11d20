#include "masterdata/RegisterMasterData.h"

#include "core/WindowIds.h"
#include "core/WindowRegistry.h"
#include "masterdata/TKlasifikators.h"
#include "masterdata/TPasniedzejiKlasif.h"
#include "masterdata/TStudprogrKurssTema.h"

namespace kv::masterdata {

void RegisterMasterDataWindows()
{
    auto& r = kv::core::WindowRegistry::instance();
    r.add(QString::fromLatin1(kv::ids::Classifier), [](QWidget* owner) { return new TKlasifikators(owner); },
          [](QWidget* w, const QVariantMap& args) {
              if (auto* k = qobject_cast<TKlasifikators*>(w))
                  k->setTableName(args.value(QStringLiteral("TableName")).toString());
          });
    r.add(QString::fromLatin1(kv::ids::Teachers), [](QWidget* owner) { return new TPasniedzejiKlasif(owner); });
    r.add(QString::fromLatin1(kv::ids::Programmes), [](QWidget* owner) { return new TStudprogrKurssTema(owner); });
}

} // namespace kv::masterdata
