#pragma once

#include "core/Session.h"
#include "support/QStringPrinting.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QString>
#include <ostream>

namespace kv::test {

// The session user becomes someone other than "ADMIN" with the given rights.
inline void loginAs(const QString& name, const QString& rights)
{
    auto& s = kv::core::MainFormDati();
    s.UserName = name;
    s.UserRights = rights;
}

inline void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace kv::test
