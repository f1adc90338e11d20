#pragma once

// A used-up disk quota, which no disk of a test's can give (the tests run as
// root, whom quotas pass over): stood in for where the program meets the
// system, not in the program. A test binary that links kv_testsupport_quota
// has every write() of the program's own code go through it (the linker's
// --wrap), and while the object lives a write into a file in `folder` (or
// below it) writes nothing and fails with EDQUOT ("Disk quota exceeded"),
// as the system's would; every other write is the system's own.

#include <QString>

namespace kv::test {

class UsedUpQuota {
public:
    explicit UsedUpQuota(const QString& folder);
    ~UsedUpQuota();
    UsedUpQuota(const UsedUpQuota&) = delete;
    UsedUpQuota& operator=(const UsedUpQuota&) = delete;

    // The folder was found: its writes are refused.
    bool isSet() const { return m_set; }

private:
    bool m_set = false;
};

} // namespace kv::test
