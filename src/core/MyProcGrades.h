#pragma once

#include <QString>

namespace kv::core {

// Creates an empty grade row (O_ATZIMES) for each chosen study-plan row
// (O_STUDPLANI keys joined by ",") that has none yet for the same student,
// course, semester row and study year; each row is logged and committed by
// itself, so a repeated call creates nothing new. An empty text does nothing.
// A list holding anything but whole numbers throws std::invalid_argument
// before anything is written; database errors are raised (rows created before
// stay committed).
void CopyPlanToGrades(const QString& planKeys);

} // namespace kv::core
