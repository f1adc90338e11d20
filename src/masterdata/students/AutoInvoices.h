#pragma once

// A student's automatic-invoice templates (O_AUTOREKINI) as the student card
// lists, deletes and copies them.

#include <QList>
#include <QString>

namespace kv::db {
class Transaction;
}

namespace kv::masterdata {

// The live templates of :ISSTUDENTS with the fee item's name (PRECE), the
// amount per billed month (SUMMA_1 … SUMMA_12, empty in the others) and
// "X" in GRAMATV for the accounting ones.
QString AutoInvoiceListSql();

// Marks the template deleted (DEL_FLAG 1) in the caller's transaction; not
// logged. False when there is no such live template (deleted meanwhile).
bool DeleteAutoInvoice(kv::db::Transaction& tr, int isn);

// Copies every live template of `fromStudent` to each target student that
// exists (the source itself included when chosen), in the caller's
// transaction. Returns the number of rows written. Templates are read
// before the first row is written, so copying to oneself doubles them once.
int CopyAutoInvoices(kv::db::Transaction& tr, int fromStudent, const QList<int>& targetStudents);

} // namespace kv::masterdata
