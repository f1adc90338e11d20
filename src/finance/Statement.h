#pragma once

// A student's account statement for a period: the balance the student
// entered it with, every invoice of the chosen kind and every payment of the
// same kind dated up to the period's end, what was paid in the period and by
// which means, what each row leaves owing, days late and the late fee, and
// the balance the student leaves it with. The opening and closing balances
// are StudentBalance on the day before the start and on the end, and the
// printed rows move the one into the other exactly.

#include "finance/Money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace kv::db {
class Transaction;
}

namespace kv::finance {

struct StatementLine {
    enum Kind { Invoice = 1, UnsplitPayment = 2, Allocation = 3, Unplaced = 4 };
    Kind kind = Invoice;
    int key = 0;                     // O_PAVOUT_HD, O_APMAKS_HD or O_APMAKS_DT
    QDate date;                      // the document's date (the order)
    QDate invoiceDate;               // invoice rows only
    QString invoiceNumber;
    QDate due;
    std::optional<Cents> invoiceTotal;
    Cents bank = 0, cash = 0, other = 0; // paid in the period by payment type 0, 1, any other
    QDate payDate;                   // the latest payment counted
    QString payNumber;
    Cents remaining = 0;             // what the row moves the balance by
    Cents periodTotal = 0;           // the invoice total when dated in the period
    std::optional<int> daysLate;
    std::optional<Cents> lateFee;
    QString breakdown;               // "  30.00-15.01.2020 " per payment counted
    bool printed = true;             // false: an earlier period's document with nothing in this one
    Cents runningBalance = 0;        // sum of the printed rows' remaining so far
};

struct Statement {
    QString title;
    QString studentName;    // "Vārds Uzvārds", after "Students(-i) :"
    QString studentHeading; // "Vārds Uzvārds Pers.kods :… Apliecības Nr :…"
    QDate penaltyDate;
    Cents opening = 0;
    Cents closing = 0;
    QList<StatementLine> lines;
    // sums over the printed rows
    Cents periodInvoices = 0, bank = 0, cash = 0, other = 0, remaining = 0, lateFees = 0;
};

// The late fee on an invoice: rate percent a day of what was really open
// (the total less every allocation up to the penalty date) from the due date
// to the penalty date. None without a due date or when the latest payment up
// to the penalty date came by the due date; an invoice settled late gets its
// days late (to that payment) and no fee.
struct LateFee {
    std::optional<int> days;
    std::optional<Cents> fee;
};
LateFee LateFeeOf(const QDate& due, const QDate& lastPayment, Cents open, double ratePercent,
                  const QDate& penaltyDate);

// kind 0: student invoices and payments; otherwise accounting ones.
Statement BuildStatement(kv::db::Transaction& tr, int student, const QDate& from, const QDate& to, int kind,
                         const QDate& penaltyDate);

} // namespace kv::finance
