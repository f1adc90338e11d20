#pragma once

#include <QDate>
#include <QDateTime>

namespace kv::clock {

// "Now" and "today" of the workstation; tests may fix them.
QDateTime now();
QDate today();
void setFixed(const QDateTime& moment); // invalid: back to the real clock
void reset();

} // namespace kv::clock
