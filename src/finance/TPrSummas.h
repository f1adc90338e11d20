#pragma once

// The sums printouts: "Summas par studentiem" (landscape), "Summas par
// grupām" and "Summas par studiju programmām" (portrait), one line per
// student, course and group, or programme (finance/FinanceSums.h).

#include "finance/FinanceSums.h"
#include "finance/SelectionPrintout.h"
#include "platform/report/Printout.h"

namespace kv::finance {

class TPrSummas : public kv::report::Printout, public SelectionPrintout {
public:
    explicit TPrSummas(SumsBy by);

    SumsPeriod Period;
    int InvoiceKind = 0;
    int StatusIndex = 3;

    const Sums& sums() const { return m_sums; }

protected:
    QString noDataText() const override;

private:
    bool beforePrint();
    SumsBy m_by;
    Sums m_sums;
};

class TPrSummasParStud : public TPrSummas {
public:
    TPrSummasParStud() : TPrSummas(SumsBy::Student) {}
};
class TPrSummasParGrupa : public TPrSummas {
public:
    TPrSummasParGrupa() : TPrSummas(SumsBy::Group) {}
};
class TPrSummasParProgr : public TPrSummas {
public:
    TPrSummasParProgr() : TPrSummas(SumsBy::Programme) {}
};

} // namespace kv::finance
