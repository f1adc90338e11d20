#pragma once

// The invoices window's list: its filter, its orders (a fixed list, stored by
// key, never as SQL) and its statements, the lines' included, and which rows
// it draws as overdue.

#include "finance/Ledger.h"
#include "finance/Money.h"

#include <QDate>
#include <QString>
#include <QVariantMap>

namespace kv::finance {

enum class PaidFilter { All = 0, Unpaid = 1, Paid = 2 };

struct InvoiceFilter {
    QDate from = QDate(1900, 1, 1);
    QDate to = QDate(3000, 1, 1);
    QString number;   // exact; empty: any
    int student = 0;  // 0: all
    PaidFilter paid = PaidFilter::All;
    int kind = StudentDocs;
};

// The list's orders: a fixed list, stored by key, never as SQL.
enum class InvoiceOrder { Default, DateDesc, Student, Number, Total, Paid, PaidDate, Key };
QString InvoiceOrderKey(InvoiceOrder order);
InvoiceOrder InvoiceOrderFromKey(const QString& key);
// The order of a click on the list's column (the columns of the window).
InvoiceOrder InvoiceOrderForColumn(const QString& field);

// The headers the filter chooses with the student's name (SHUZVARDSVARDS).
QString InvoiceListSql(const InvoiceFilter& filter, InvoiceOrder order, QVariantMap& params);

enum class LineOrder { Key, Item, Quantity, Gross };
QString LineOrderKey(LineOrder order);
LineOrder LineOrderFromKey(const QString& key);
// The lines of :H with the fee item's name (PRECE, empty when there is none:
// a left join, so no line is ever hidden) and the gross amount (ARPVN).
QString InvoiceLinesSql(LineOrder order);

// Unpaid while at least half a cent is open, overdue once its due date (an
// empty one counting as the earliest) is before today.
bool InvoiceOverdue(Cents kopsumma, Cents apmaksSum, const QDate& due, const QDate& today);

} // namespace kv::finance
