#pragma once

#include <QString>

namespace kv::db {
class Transaction;
}

namespace kv::core {

// Creates an empty grade row (O_ATZIMES) for each chosen study-plan row
// (O_STUDPLANI keys joined by ",") that has none yet for the same student,
// course, semester row and study year, and logs each, in the caller's
// transaction; a repeated call creates nothing new. An empty text does nothing.
// A list holding anything but whole numbers throws std::invalid_argument
// before anything is written; database errors are raised (the caller's unit
// of work then leaves nothing behind).
void CopyPlanToGrades(kv::db::Transaction& tr, const QString& planKeys);

} // namespace kv::core
