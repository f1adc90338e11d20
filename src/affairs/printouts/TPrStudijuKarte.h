#pragma once

#include "affairs/printouts/PrintoutCommon.h"

#include <QDate>

namespace kv::affairs {

// The newest signed order of one kind about a student: its number and date.
struct StudentOrderRef {
    QString number;
    QDate date;
};
// Order-kind flags of N_PAVELES the study card reads.
enum class OrderKindFlag { LeaveStart, LeaveEnd, ProgrammeChange };
// The newest (by order date) signed, live order of that kind naming the
// student on a live line; empty when there is none.
StudentOrderRef NewestStudentOrder(int studentIsn, OrderKindFlag flag);

// "Studiju karte": a student's personal and study record on one page.
class TPrStudijuKarte : public kv::report::Printout {
public:
    TPrStudijuKarte();

    int IsStudents = 0;

protected:
    QString noDataText() const override;

private:
    bool beforePrint();
    void buildCard();

    QString m_orgName;
    StudentOrderRef m_leaveStart, m_leaveEnd, m_programmeChange;
};

} // namespace kv::affairs
