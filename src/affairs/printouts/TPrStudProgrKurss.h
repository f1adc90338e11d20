#pragma once

#include "affairs/printouts/PrintoutCommon.h"

namespace kv::affairs {

// Short texts of a course's group (IZVELE) and control kind (KONTR_VEIDS);
// other codes give the empty text.
QString CourseChoiceText(int code);
QString CourseControlText(int code);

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
