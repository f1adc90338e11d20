#pragma once

// Internal helpers shared by the db layer's sources; not for other folders.
#include "platform/db/DbError.h"

#include <firebird/Interface.h>
#include <ibase.h>

namespace kv::db::fb {

Firebird::IMaster* master();
Firebird::IUtil* util();
// Turns a Firebird exception into DbError (text, codes, SQL code).
[[noreturn]] void rethrow(const Firebird::FbException& e, const QString& statement = {});

} // namespace kv::db::fb
