#pragma once

// The workstation a test runs on. Every test binary starts as a workstation
// that writes "." (TestMain), whatever the locale of the machine; a test of
// the separator rule states its own for as long as it needs it.

#include "platform/settings/DecimalPoint.h"

#include <QChar>
#include <optional>

namespace kv::test {

// The workstation's decimal separator while it lives (nothing: the one the
// machine's regional settings give); the one before comes back after it.
class WorkstationPoint {
public:
    explicit WorkstationPoint(std::optional<QChar> point) : m_before(kv::settings::decimalPoint())
    {
        kv::settings::setDecimalPoint(point);
    }
    ~WorkstationPoint() { kv::settings::setDecimalPoint(m_before); }
    WorkstationPoint(const WorkstationPoint&) = delete;
    WorkstationPoint& operator=(const WorkstationPoint&) = delete;

private:
    QChar m_before;
};

} // namespace kv::test
