#pragma once

// The student-affairs tables as the editors know them: the one fixed list
// from which their table and column names reach SQL.

#include "core/RecordStore.h"

namespace kv::affairs::tables {

// The order header as the header editor writes it: date, number, kind,
// wording, grounds and the kind-dependent targets. The signing date is read
// (it locks a signed order's date, number and kind) and written only by
// signing; the before-values are signing's too and are not described.
const kv::core::TableDef& O_PAVELE_HD();

} // namespace kv::affairs::tables
