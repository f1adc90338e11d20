#pragma once

namespace kv::db {

class Connection;

// Whether a transaction that may write is open on the connection (begun and
// not yet committed or rolled back): what must never wait for the user.
bool WriteOpen(const Connection& connection);

} // namespace kv::db
