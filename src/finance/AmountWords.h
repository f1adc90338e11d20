#pragma once

// An invoice total in Latvian words, as the invoice printout writes it under
// "KOPĒJĀ SUMMA EUR": " Viens tūkstotis divi simti trīsdesmit četri EUR
// piecdesmit  seši  centi" (the doubled spaces are the form's own).

#include "finance/Money.h"

#include <QString>
#include <optional>

namespace kv::finance {

// The largest total the words cover: 999 999 999.99.
inline constexpr Cents kLargestAmountInWords = 99999999999;

// The words of a whole-cent amount. The amount is taken in cents so that
// rounding happens once before the split into euros and cents (49.996 is
// fifty euros). A negative amount reads with "Mīnus" in front; an amount
// beyond the range gives nothing, and the caller says so.
std::optional<QString> AmountInWords(Cents amount);

// The VAT caption of an invoice's totals from the rates (percent) its lines
// carry: "PVN 21 % ", "PVN 12 %, 21 % "; "PVN 0 % " when there are none.
QString VatCaption(const QList<double>& rates);

} // namespace kv::finance
