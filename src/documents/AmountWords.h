#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <stdexcept>

namespace kv::documents {

// An amount that cannot be written in words (too large, not a number). The
// text is a Latvian sentence ready to be shown.
class AmountWordsError : public std::runtime_error {
public:
    explicit AmountWordsError(const QString& text);
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// The largest amount the words can express (nine digits of whole units).
inline constexpr double kMaxAmountInWords = 999999999.99;

// Amounts of money in words: the whole units, the currency word and the
// cents in words with the sub-unit word, e.g. SumLat(21.05, "EUR") gives
// " Divdesmit viens EUR  pieci  centi". The amount is first rounded to
// cents (half away from zero) and its absolute value is written; the code is
// compared trimmed and upper-cased. The sub-unit word is written only in the
// zero text of a currency the routine does not know.
// Throws AmountWordsError when the rounded amount exceeds kMaxAmountInWords
// or is not a finite number.
QString SumLat(double amount, const QString& currencyCode, const QString& subUnitWord = {});
QString SumEng(double amount, const QString& currencyCode, const QString& subUnitWord = {});
QString SumRus(double amount, const QString& currencyCode, const QString& subUnitWord = {});
QString SumSwe(double amount, const QString& currencyCode, const QString& subUnitWord = {});

// The invoice printout's Latvian words of a total in whole cents, always
// euros and "centi" (" Viens tūkstotis divi simti trīsdesmit četri EUR
// piecdesmit  seši  centi"; the doubled spaces are the form's own). The same
// word tables and steps as SumLat, with the printout's own results where the
// two differ: the sub-unit is always "centi" (SumLat writes "cents" after a
// count ending in 1 other than 11), zero is "0 EUR 0 centi" (SumLat " 0 EUR 0
// centi"), and an amount beyond 999 999 999.99 gives nothing, for the caller
// to say so (SumLat refuses it). The amount comes in cents, so it is rounded
// once before it is split into euros and cents; a credit (below 0) reads
// with "Mīnus" in front.
inline constexpr qint64 kLargestInvoiceAmountInWords = 99999999999;
std::optional<QString> InvoiceAmountInWords(qint64 cents);

// A date in Latvian words: "2023. gada 15. jūnijā". The argument is a date
// "dd.MM.yyyy" with an optional time, or "tek_dat" for the current moment;
// anything else gives the empty text.
QString DatLat(const QString& dateText);

} // namespace kv::documents
