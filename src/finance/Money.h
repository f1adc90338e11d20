#pragma once

// Money of the ledger: whole cents in a 64-bit integer. Amounts come from the
// database as scaled integers and go back the same way; the only rounding is
// ToCents (half away from zero, as RoundDigits rounds), used where a typed or
// computed value enters the ledger.
//
// The thresholds of the ledger (an invoice is unpaid while at least 0.005 is
// open; money is placed only where at least 0.01 is open; a balance below
// 0.005 is nothing) fall on whole cents: every stored amount is whole cents,
// so "at least 0.005" and "at least 0.01" are both "at least one cent", and
// what lies below half a cent is rounded away by ToCents before it counts.

#include "platform/db/Query.h"

#include <QString>
#include <QVariant>

namespace kv::finance {

using Cents = qint64;

// The smallest open amount that lists an invoice as unpaid (0.005 rounded).
inline constexpr Cents kUnpaidFrom = 1;
// The smallest open amount that allocation places money on (0.01).
inline constexpr Cents kAllocateFrom = 1;

// A number rounded to cents, half away from zero (RoundDigits(2, value)).
Cents ToCents(double value);

// A typed or imported amount: blanks trimmed, "," or "." as the decimal
// point, an optional sign; more than two decimals are rounded half away from
// zero (100.003 gives 100.00, 0.005 gives 0.01). False for anything else.
bool ParseAmount(const QString& text, Cents* cents);
// A quantity, price or discount as typed or imported (kept as it stands, not
// rounded): blanks trimmed, "," or "." as the decimal point; empty is 0.
// False for anything that is not a number.
bool ParseNumber(const QString& text, double* value);

// "0.00": two decimals, a leading minus, no grouping, the workstation's
// decimal separator.
QString FormatAmount(Cents cents);
// The same with "." always (notes of the operation log, files).
QString FormatAmountPoint(Cents cents);

// A parameter value for a NUMERIC column.
inline QVariant Money(Cents cents) { return QVariant::fromValue(kv::db::ScaledInt{cents, 2}); }
// A column of the current row in cents; empty counts as 0.
Cents CentsOf(const kv::db::Query& q, const QString& column);

} // namespace kv::finance
