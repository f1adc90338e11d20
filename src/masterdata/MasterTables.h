#pragma once

// The master-data tables as the editors and windows know them: the one fixed
// list from which table and column names reach SQL.

#include "core/RecordStore.h"

namespace kv::masterdata::tables {

const kv::core::TableDef& N_USERGROUP();
const kv::core::TableDef& N_RAJONS();
const kv::core::TableDef& N_TELPA();
const kv::core::TableDef& N_PRECE();
const kv::core::TableDef& N_SEMESTRI();
const kv::core::TableDef& N_PAVELES();
const kv::core::TableDef& N_PASNIEDZEJS();
const kv::core::TableDef& N_STUDPROGR();
const kv::core::TableDef& N_STUDKURSS();
const kv::core::TableDef& N_TEMA();

// The twenty yes/no columns of an order kind, in the editor's order: the ten
// "Maināmie lauki" first, then the ten kinds of order.
struct OrderKindFlag {
    const char* column;
    const char* caption;
};
const QList<OrderKindFlag>& OrderKindChangeFlags();
const QList<OrderKindFlag>& OrderKindTypeFlags();

} // namespace kv::masterdata::tables
