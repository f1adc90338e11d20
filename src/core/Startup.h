#pragma once

#include <functional>

namespace kv::db {
class Transaction;
}

namespace kv::core {

// A step other subsystems add to the start-up work (the order kinds'
// seeding). It works in the start-up's transaction and never commits.
void RegisterStartupStep(int order, std::function<void(kv::db::Transaction&)> step);

// The start-up work of the main window on the session, as ONE unit of work:
// the institution's details (the settings row and every placeholder on a new
// database), the placeholders of rooms and fee items, the registered steps,
// the semester migration, then the commit. On any error nothing of it stays
// and the error passes on.
void RunStartupWork();

} // namespace kv::core
