#pragma once

#include "affairs/printouts/PrintoutCommon.h"

namespace kv::affairs {

// The course list of one study programme (landscape).
class TPrStudProgrKurss : public kv::report::Printout {
public:
    TPrStudProgrKurss();

    int IsStudProgr = 0;

protected:
    QString noDataText() const override;

private:
    QString m_orgName;
};

} // namespace kv::affairs
