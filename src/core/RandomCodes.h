#pragma once

#include <QString>

namespace kv::core {

// A random six-digit number from 100000 to 999998 as text, from a
// cryptographic random source (it becomes a student's web password).
QString RandomCode6();

} // namespace kv::core
