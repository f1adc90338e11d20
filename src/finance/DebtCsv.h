#pragma once

// The debt report: for every chosen student the balance at the start of a
// period, what was invoiced, paid and refunded in it, the balance at its end
// and how the debt or overpayment changed, as "|"-separated text in code
// page 1257 with CR LF line ends ("FinParadi.csv").

#include <QByteArray>
#include <QDate>
#include <QList>

namespace kv::db {
class Transaction;
}

namespace kv::finance {

// The file's name in the report output folder.
inline constexpr char kDebtCsvFileName[] = "FinParadi.csv";

// The file's bytes. `students` empty: all; `status` the student list's
// status index. "Stud.maksa(kopā)" sums the period's payments whose placed
// part is not below 0, "Atgrieztā stud. maksa" the refunds (payments below 0
// in all), so an unplaced refund (placed part 0) lowers the first and shows
// in the second; the closing balance takes every payment once.
QByteArray DebtReportCsv(kv::db::Transaction& tr, const QDate& from, const QDate& to, int kind,
                         const QList<int>& students, int status);

} // namespace kv::finance
