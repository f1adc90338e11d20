#pragma once

// The master-data tables as the editors and windows know them: the one fixed
// list from which table and column names reach SQL.

#include "core/ui/RecordStore.h"

namespace kv::masterdata::tables {

const kv::ui::TableDef& N_USERGROUP();
const kv::ui::TableDef& N_RAJONS();
const kv::ui::TableDef& N_TELPA();
const kv::ui::TableDef& N_PRECE();
const kv::ui::TableDef& N_SEMESTRI();
const kv::ui::TableDef& N_PAVELES();
const kv::ui::TableDef& N_PASNIEDZEJS();
const kv::ui::TableDef& N_STUDPROGR();
const kv::ui::TableDef& N_STUDKURSS();
const kv::ui::TableDef& N_TEMA();

// The twenty yes/no columns of an order kind, in the editor's order: the ten
// "Maināmie lauki" first, then the ten kinds of order.
struct OrderKindFlag {
    const char* column;
    const char* caption;
};
const QList<OrderKindFlag>& OrderKindChangeFlags();
const QList<OrderKindFlag>& OrderKindTypeFlags();

} // namespace kv::masterdata::tables
