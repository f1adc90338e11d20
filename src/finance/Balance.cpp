/*
 * Computes what a student owes at a date as the sum of invoices minus the sum of payments, using
 * two separate queries over the same date range. The conditions and the date expression come from
 * small functions that other statements can build into their own SQL, so a change to one of them
 * shifts every balance built on it.
 */
#include "finance/Balance.h"

#include "finance/Ledger.h"
#include "platform/db/Query.h"

using kv::db::Query;

namespace kv::finance {

QString BalanceInvoiceCondition(int kind)
{
    return KindCondition(QStringLiteral("O_PAVOUT_HD"), kind);
}

QString BalancePaymentCondition(int)
{
    // The argument is ignored; the always-true term lets callers write it after "AND" like the
    // invoice condition.
    return QStringLiteral(" 1=1 ");
}

QDate BalanceLowerBound()
{
    return QDate(1900, 1, 1);
}

QString StudentDocDate(const QString& table)
{
    return QStringLiteral(" (%1.DATUMS + 0) ").arg(table);
}

Cents StudentBalance(kv::db::Transaction& tr, int student, int kind, const QDate& date)
{
    const QVariantMap params{{QStringLiteral("S"), student},
                             {QStringLiteral("D0"), BalanceLowerBound()},
                             {QStringLiteral("D1"), date}};
    // empty amounts count as 0; each invoice total is whole cents already
    const QString inDate = StudentDocDate(QStringLiteral("O_PAVOUT_HD"));
    Query inv(tr, QStringLiteral("SELECT SUM(COALESCE(KOPSUMMA,0)) AS S FROM O_PAVOUT_HD WHERE ISSTUDENTS=:S AND")
                      + inDate + QStringLiteral(">:D0 AND") + inDate + QStringLiteral("<=:D1 AND")
                      + BalanceInvoiceCondition(kind));
    inv.bind(params);
    inv.exec();
    const Cents invoiced = inv.next() ? CentsOf(inv, QStringLiteral("S")) : 0;
    const QString payDate = StudentDocDate(QStringLiteral("O_APMAKS_HD"));
    // Each part gets its own COALESCE because adding a null would make the whole payment null and
    // drop it from the sum.
    Query pay(tr, QStringLiteral("SELECT SUM(COALESCE(SUMMA,0) + COALESCE(PARPALIKUMS,0)) AS S FROM O_APMAKS_HD "
                                 "WHERE ISSTUDENTS=:S AND")
                      + payDate + QStringLiteral(">:D0 AND") + payDate + QStringLiteral("<=:D1 AND")
                      + BalancePaymentCondition(kind));
    pay.bind(params);
    pay.exec();
    const Cents paid = pay.next() ? CentsOf(pay, QStringLiteral("S")) : 0;
    // Invoices of 120.00 and payments of 150.00 give -3000 cents, a credit for the student.
    return invoiced - paid;
}

} // namespace kv::finance
