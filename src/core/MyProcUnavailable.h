#pragma once

#include <QDate>

namespace kv::db {
class Transaction;
}

namespace kv::core {

// Results of LecturerUnavailable.
enum LecturerAvailability { LecturerAvailable = 0, BlockedOnDate = -1, BlockedOnWeekday = -2 };

// Whether the teacher is marked as not lecturing for a lesson on `date`
// starting at `lessonStart` (hours.minutes, 8.30 is half past eight): -1 by a
// mark on the date (NELASA_DATUMS), -2 by a mark on the day of the week
// (NELASA_DIENAS), 0 otherwise. Database errors are raised. Reads in `tr`:
// a write checks in its own unit of work.
int LecturerUnavailable(kv::db::Transaction& tr, int teacherIsn, const QDate& date, double lessonStart);

} // namespace kv::core
