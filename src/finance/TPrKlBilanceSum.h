#pragma once

// "Studentu bilance - summārā forma": a line per student for a period in
// programme, course and group order, with the totals (finance/SummaryBalance.h).

#include "finance/SelectionPrintout.h"
#include "finance/SummaryBalance.h"
#include "platform/report/Printout.h"

namespace kv::finance {

class TPrKlBilanceSum : public kv::report::Printout, public SelectionPrintout {
public:
    TPrKlBilanceSum();

    QDate DatNo;
    QDate DatLidz;
    int ReportMode = 0;  // 1: debtors only
    int InvoiceKind = 0;
    int Status = 3;      // the student list's status index

    const SummaryBalance& balance() const { return m_sum; }

protected:
    QString noDataText() const override;

private:
    bool beforePrint();
    SummaryBalance m_sum;
};

} // namespace kv::finance
