#pragma once

#include "platform/db/Connection.h"

#include <QList>
#include <QString>

namespace kv::core {

// Creates a new database file (or server path) and brings it to the current schema.
void CreateDatabase(const QString& databaseName, const kv::db::ConnectionOptions& options = {});

// Applies the migrations the open database lacks; returns their numbers.
QList<int> UpgradeDatabase(kv::db::Connection& connection);

} // namespace kv::core
