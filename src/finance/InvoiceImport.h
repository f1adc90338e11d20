#pragma once

// The invoice CSV import: one invoice with one line per file line, ";"
// between the fields (personal code; date; series; number; due date;
// comment; payment type; fee item's name; price without VAT; quantity; VAT
// %; surcharge/discount %; line comment). Each line is stored whole or not
// at all (a savepoint per line: a header never stays without its line); a
// line already there (same student, date and number) is passed over, a
// blank one is skipped; every other line that cannot be stored is refused
// with its reason, checked before anything is written, and the import goes
// on with the next line. The caller commits.

#include "core/ui/ImportLines.h"

#include <QStringList>

namespace kv::db {
class Transaction;
}

namespace kv::finance {

// The whole file is one transaction, so nothing can be asked half-way: the
// student of a personal code several students share is the one the user
// chose in `choices` before the transaction began (InvoiceImportCodes).
kv::ui::ImportReport ImportInvoiceLines(kv::db::Transaction& tr, const QStringList& lines, kv::ui::Progress& progress,
                                        int user, const kv::ui::StudentChoices& choices = {});
kv::ui::ImportReport ImportInvoiceFile(kv::db::Transaction& tr, const QString& path, kv::ui::Progress& progress, int user);
// The personal codes the lines name, to ask about before the import begins.
QStringList InvoiceImportCodes(const QStringList& lines);
// The words of the report's counts (shown with kv::ui::ShowImportResult).
kv::ui::ImportWording InvoiceImportWording();

} // namespace kv::finance
