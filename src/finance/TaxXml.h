#pragma once

// Tuition paid in a calendar year by each student and payer, as the tax
// authority's electronic declaration system takes it (document DokAIISv1).

#include <QByteArray>
#include <QString>

namespace kv::db {
class Transaction;
}

namespace kv::finance {

// A personal code or registration number as the declaration compares and
// writes it: blanks and dashes removed.
QString NormalisedCode(const QString& code);

// The document's bytes (UTF-8, amounts always with "."). Debt cancellations
// (payment type 2) and accounting payments are no tuition paid and stay out;
// payers are grouped by their normalised code, an empty one being the
// student's own.
QByteArray TaxPaymentsXml(kv::db::Transaction& tr, int year, const QString& institutionRegNr);

} // namespace kv::finance
