#include "elearning/Widgets.h"

#include "core/Session.h"
#include "core/admin/PickCombo.h"
#include "platform/db/Query.h"

namespace kv::elearning {

void FillKeyedCombo(kv::core::PickCombo* combo, const QString& sql, const QVariantMap& params)
{
    const int kept = combo->key();
    const kv::db::RowSet rs = kv::db::Query::select(kv::core::sessionTransaction(), sql, params);
    combo->clear();
    for (const QVariantList& row : rs.rows)
        combo->addItem(row.value(1).toString(), row.value(0).toInt());
    combo->setKey(kept);
}

} // namespace kv::elearning
