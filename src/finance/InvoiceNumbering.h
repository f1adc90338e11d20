#pragma once

// Invoice numbers, for the invoices window and the automatic invoices alike:
// one counter per series in O_PAVOUT_SERIJA, moved by a relative update in
// one statement, so two workstations never take the same number; series +
// number is unique over all invoices (the database refuses a second one, and
// the checks say so first in plain words). Every function works in the
// transaction it is given and never commits.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace kv::db {
class Transaction;
}

namespace kv::finance {

// A counter value as an invoice number: under a series padded with "0" to six
// characters (42 → 000042), without one as it stands.
QString FormatInvoiceNumber(qint64 counter, const QString& series);
// The whole number at the end of a typed number (000058 and RZ-000058 → 58,
// A5 → 5); nothing when the number does not end in digits (12A, AB, empty).
std::optional<qint64> NumberTail(const QString& number);
// The series' next free number made by `format` from the counter: the counter
// moves by one in one statement per try, and a number already used under the
// series is passed over.
QString TakeNumber(kv::db::Transaction& tr, const QString& series, const std::function<QString(qint64)>& format);
// `count` numbers of the series at once, as `count` calls of TakeNumber
// would give them (the counter moves on by one for each number, numbers in
// use are passed over), with one statement for the counter however many.
QStringList TakeNumbers(kv::db::Transaction& tr, const QString& series, int count,
                        const std::function<QString(qint64)>& format);
// The next number of a new invoice under the series (FormatInvoiceNumber).
QString TakeInvoiceNumber(kv::db::Transaction& tr, const QString& series);
// A number typed by hand moves the series' counter past its tail (never back).
void MoveCounterPast(kv::db::Transaction& tr, const QString& series, const QString& number);
// Whether another invoice than `except` has this series and number.
bool InvoiceNumberTaken(kv::db::Transaction& tr, const QString& series, const QString& number, int except = 0);
QString DuplicateNumberMessage(const QString& series, const QString& number);

} // namespace kv::finance
