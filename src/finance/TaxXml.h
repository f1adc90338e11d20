#pragma once

// Tuition paid in a calendar year by each student and payer, as the tax
// authority's electronic declaration system takes it (document DokAIISv1):
// declared and encoded Windows-1257 without a byte-order mark, CR LF line
// ends, one element per line indented with tabs, amounts "0.00" with the
// workstation's decimal separator (as the debt report writes them).

#include <QByteArray>
#include <QChar>
#include <QString>

namespace kv::db {
class Transaction;
}

namespace kv::finance {

// The file's name in the report output folder.
inline constexpr char kTaxXmlFileName[] = "DokAIISv1_XML_A.xml";

// A personal code or registration number as the declaration compares and
// writes it: blanks and dashes removed.
QString NormalisedCode(const QString& code);

struct TaxXmlResult {
    QByteArray bytes; // the document; empty when refused
    QString refusal;  // why nothing may be written (the names that code page 1257 cannot carry)
    bool ok() const { return refusal.isEmpty(); }
};

// The document. Payments of both kinds count, the student's own and the
// accounting's; debt cancellations (payment type 2) are no money paid and
// stay out; payers are grouped by their normalised
// code, an empty one being the student's own. A text holding a character
// that Windows-1257 lacks is reported, with whose it is, and nothing is
// made: the file is never written with a character changed.
// A control character in a text becomes a blank (kv::cp1257::blankControls).
TaxXmlResult TaxPaymentsXml(kv::db::Transaction& tr, int year, const QString& institutionRegNr, QChar decimalPoint);

} // namespace kv::finance
