#pragma once

#include "affairs/printouts/PrintoutCommon.h"

namespace kv::affairs {

// "Studiju plāns": the courses planned for one student (O_STUDPLANI),
// grouped by study year and semester, numbered from 1 in each group.
class TPrO_StudPlans : public kv::report::Printout {
public:
    TPrO_StudPlans();

    int IsStudents = 0;

protected:
    QString noDataText() const override;

private:
    QString m_orgName;
};

} // namespace kv::affairs
