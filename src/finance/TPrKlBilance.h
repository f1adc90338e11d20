#pragma once

// "STUDENTA BILANCE": the account statement of one student for a period
// (finance/Statement.h), A4 landscape.

#include "finance/Statement.h"
#include "platform/report/Printout.h"

#include <QWidget>

namespace kv::finance {

class TPrKlBilance : public kv::report::Printout {
public:
    TPrKlBilance();

    int StudentIsn = 0;
    QDate DatNo;
    QDate DatLidz;
    bool PenaltyAsOfToday = true; // false: to the period's end
    int InvoiceKind = 0;

    // The statement of the last layout.
    const Statement& statement() const { return m_st; }

protected:
    QString noDataText() const override;

private:
    bool beforePrint();

    Statement m_st;
};

// Asks the period and kind with the shared period dialog and previews the
// statement of the student (the invoices window and the student list).
void ShowStudentStatement(QWidget* owner, int student);

} // namespace kv::finance
