#pragma once

// The finance tables as the editors write them: the one fixed list from
// which their table and column names reach SQL. What the ledger keeps (an
// invoice's totals, its paid amount and last payment's stamp, a payment's
// placed and unplaced parts after its save) is not an editor's column.

#include "core/RecordStore.h"

namespace kv::finance::tables {

const kv::core::TableDef& O_PAVOUT_HD();
const kv::core::TableDef& O_PAVOUT_DT();
const kv::core::TableDef& O_APMAKS_HD();
const kv::core::TableDef& O_AUTOREKINI();

} // namespace kv::finance::tables
