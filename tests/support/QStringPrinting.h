#pragma once

#include <QString>
#include <ostream>

// Readable QString values in failure messages (GoogleTest finds it by the
// argument's namespace, the global one).
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
