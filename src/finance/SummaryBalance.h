#pragma once

// The summary balance: one line per student for a period (opening balance,
// invoiced net, VAT and total, paid by bank or cash and by other means,
// closing balance), in programme, course and group order, with the totals.
// Read in one grouped statement, however many students there are; the
// balances follow StudentBalance's kind rule, so each closing balance is
// StudentBalance at the period's end.

#include "finance/Money.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kv::db {
class Transaction;
}

namespace kv::finance {

struct SummaryLine {
    int student = 0;
    QString name; // "Vārds Uzvārds personas kods"
    QString programme;
    int course = 0;
    QString group;
    Cents opening = 0, net = 0, vat = 0, invoiced = 0, paid = 0, paidOther = 0, closing = 0;
};

struct SummaryBalance {
    QString heading;
    QList<SummaryLine> lines;
    SummaryLine totals;
};

// `students` empty: all; `status` the student list's status index;
// debtorsOnly keeps the students whose closing balance is above 0.
SummaryBalance BuildSummaryBalance(kv::db::Transaction& tr, const QDate& from, const QDate& to, int kind,
                                   const QList<int>& students, int status, bool debtorsOnly);

} // namespace kv::finance
