#pragma once

// Money of the ledger: whole cents in a 64-bit integer. Amounts come from the
// database as scaled integers and go back the same way; a typed or imported
// amount is read by the one amount reader (core/Amounts.h), which refuses a
// digit past the cent instead of rounding it away.
//
// The thresholds of the ledger (an invoice is unpaid while at least 0.005 is
// open; money is placed only where at least 0.01 is open; a balance below
// 0.005 is nothing) fall on whole cents: every stored amount is whole cents,
// so "at least 0.005" and "at least 0.01" are both "at least one cent", and
// what lies below half a cent is rounded away before it counts.
//
// Invoice lines are exact decimals of their columns' scales: the price
// without VAT six decimals (a net price worked back from a gross one), the
// quantity, the surcharge or discount and the VAT rate four. Their amounts
// and the invoice totals are computed exactly by the database (KV_LINE_AMOUNT,
// KV_PAVOUT_TOTALS) and rounded once.

#include "core/Amounts.h"
#include "platform/db/Query.h"

#include <QString>
#include <QVariant>

namespace kv::finance {

using Cents = qint64;
using kv::core::Decimal;

// The smallest open amount that lists an invoice as unpaid (0.005 rounded).
inline constexpr Cents kUnpaidFrom = 1;
// The smallest open amount that allocation places money on (0.01).
inline constexpr Cents kAllocateFrom = 1;

// The decimals of the invoice line columns.
inline constexpr int kPriceScale = 6;    // O_PAVOUT_DT.CENA, N_PRECE.PARDCENA1, O_AUTOREKINI.SUMMA
inline constexpr int kQuantityScale = 4; // O_PAVOUT_DT.DAUDZUMS
inline constexpr int kPercentScale = 4;  // O_PAVOUT_DT.ATLAIDE, NODOKLIS

// A number rounded to cents, half away from zero (RoundDigits(2, value));
// 0 for a value that is not finite.
Cents ToCents(double value);
// An exact decimal rounded to cents, half away from zero.
Cents ToCents(const Decimal& value);

// A typed or imported amount of money read by the one amount reader: the
// field's name for the reason, a sign only where the road takes a refund.
// False with the reason when it cannot be read.
bool ReadMoney(const QString& text, const QString& field, bool signAllowed, Cents* cents, QString* error);

// "0.00": two decimals, a leading minus, no grouping, the workstation's
// decimal separator.
QString FormatAmount(Cents cents);
// The same with "." always (notes of the operation log).
QString FormatAmountPoint(Cents cents);

// An amount as a printout takes it: a number, which the report writes with
// the workstation's separator in ReportAmountFormat (and a workbook made
// from the report keeps as a number).
inline QVariant ReportAmount(Cents cents) { return kv::core::ToDouble(Decimal{cents, 2}); }
inline const QString ReportAmountFormat = QStringLiteral("#0.00");

// A parameter value for a NUMERIC column.
inline QVariant Money(Cents cents) { return QVariant::fromValue(kv::db::ScaledInt{cents, 2}); }
inline QVariant Exact(const Decimal& d) { return QVariant::fromValue(kv::db::ScaledInt{d.units, d.scale}); }
// A column of the current row in cents; empty counts as 0.
Cents CentsOf(const kv::db::Query& q, const QString& column);
// A column of the current row as an exact decimal of the scale; empty is 0.
Decimal DecimalOf(const kv::db::Query& q, const QString& column, int scale);
// A record's value (an exact amount, or a number as read) as an exact
// decimal of the scale; empty is 0.
Decimal DecimalOfValue(const QVariant& value, int scale);

// The price without VAT of a gross price at a VAT rate (percent): gross /
// (1 + VAT/100), exactly divided and rounded half away from zero to the
// price's six decimals, so that the net price times the VAT factor comes
// back to the gross price.
Decimal NetPrice(const Decimal& grossPrice, const Decimal& vatPercent);

// The total with VAT of invoice lines of quantity 1 without surcharge or
// discount (the lines an automatic invoice writes) as the database sums an
// invoice's lines (KV_PAVOUT_TOTALS): each price without VAT × (1 + VAT/100)
// kept exact, the sum rounded once to cents, half away from zero. Known
// before the lines are written, it is the total they will give.
class WholeLinesGross {
public:
    void add(const Decimal& netPrice, const Decimal& vatPercent);
    Cents cents() const;

private:
    // the exact sum as whole cents and the rest in units of 10^-12 (|rest| < one cent)
    qint64 m_cents = 0;
    qint64 m_rest = 0;
};

} // namespace kv::finance
