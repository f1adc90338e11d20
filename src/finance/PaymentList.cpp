/*
 * Turns a payment filter and a sort key into one SELECT over payments and their students, and
 * turns column clicks and stored settings into sort keys. Filter values travel as bound parameters
 * while the ORDER BY text comes from the fixed table of orders, so a key from outside never
 * becomes SQL. The caller must bind the params that PaymentListSql fills to the statement it
 * returns.
 */
#include "finance/PaymentList.h"

#include "finance/Ledger.h"

#include <QStringList>

namespace kv::finance {

namespace {

struct Order {
    const char* key;
    const char* field; // the grid field whose title chooses it
    const char* sql;
};

// The first row is the fallback of PaymentOrderSql, so it must stay the order that
// PaymentOrderKeyFromSetting falls back to, "DATUMS". Each text ends in ISN so that rows with
// equal values keep one fixed order.
const Order kOrders[] = {
    {"DATUMS", "DATUMS", "O_APMAKS_HD.DATUMS DESCENDING, O_APMAKS_HD.ISN DESCENDING"},
    {"KOPA", "KOPA", "O_APMAKS_HD.SUMMA, O_APMAKS_HD.ISN"},
    {"VARDS", "VARDSUZVARDS", "N_STUDENTS.UZVARDS, N_STUDENTS.VARDS, O_APMAKS_HD.ISN"},
    {"ISN", "ISN", "O_APMAKS_HD.ISN"},
    {"NUMURS", "NUMURS", "O_APMAKS_HD.NUMURS, O_APMAKS_HD.ISN"},
    {"PARPALIKUMS", "PARPALIKUMS", "O_APMAKS_HD.PARPALIKUMS, O_APMAKS_HD.ISN"},
    {"SUMMA", "SUMMA", "O_APMAKS_HD.SUMMA, O_APMAKS_HD.ISN"},
};

} // namespace

QString PaymentOrderKeyForField(const QString& field)
{
    for (const Order& o : kOrders)
        if (field.toUpper() == QLatin1String(o.field))
            return QString::fromLatin1(o.key);
    return {};
}

QString PaymentOrderSql(const QString& key)
{
    for (const Order& o : kOrders)
        if (key == QLatin1String(o.key))
            return QString::fromLatin1(o.sql);
    return QString::fromLatin1(kOrders[0].sql);
}

// Spaces are collapsed and letters raised to upper case before comparing, so " isn " gives "ISN".
QString PaymentOrderKeyFromSetting(const QString& stored)
{
    const QString s = stored.simplified().toUpper();
    for (const Order& o : kOrders)
        if (s == QLatin1String(o.key))
            return s;
    // texts an older program kept
    if (s == QLatin1String("O_APMAKS_HD.ISN"))
        return QStringLiteral("ISN");
    if (s == QLatin1String("O_APMAKS_HD.SUMMA"))
        return QStringLiteral("KOPA");
    if (s == QLatin1String("N_STUDENTS.UZVARDS, N_STUDENTS.VARDS"))
        return QStringLiteral("VARDS");
    return QStringLiteral("DATUMS");
}

QString PaymentListSql(const PaymentFilter& f, const QString& orderKey, QVariantMap& params)
{
    // The join condition goes in first, so WHERE has a condition even when the filter is wide
    // open; a payment whose student row is missing is not listed.
    QStringList where;
    where << QStringLiteral("O_APMAKS_HD.ISSTUDENTS = N_STUDENTS.ISN");
    if (!f.allDates) {
        where << QStringLiteral("O_APMAKS_HD.DATUMS BETWEEN :F0 AND :F1");
        params.insert(QStringLiteral("F0"), f.from);
        params.insert(QStringLiteral("F1"), f.to);
    }
    if (!f.number.isEmpty()) {
        where << QStringLiteral("O_APMAKS_HD.NUMURS = :NR");
        params.insert(QStringLiteral("NR"), f.number);
    }
    // A NULL or negative PARPALIKUMS fails this test, so the unplaced part of a refund is not
    // shown.
    if (f.onlyUnplaced)
        where << QStringLiteral("O_APMAKS_HD.PARPALIKUMS >= 0.01");
    // A row without a type counts as type 0.
    if (!f.allTypes) {
        where << QStringLiteral("COALESCE(O_APMAKS_HD.APMAKSVEIDS,0) = :VEIDS");
        params.insert(QStringLiteral("VEIDS"), f.type);
    }
    // With allStudents off but no student picked (0), the list is not narrowed.
    if (!f.allStudents && f.student > 0) {
        where << QStringLiteral("O_APMAKS_HD.ISSTUDENTS = :STUD");
        params.insert(QStringLiteral("STUD"), f.student);
    }
    where << KindCondition(QStringLiteral("O_APMAKS_HD"), f.kind).trimmed();
    return QStringLiteral(
               "SELECT O_APMAKS_HD.ISN, O_APMAKS_HD.DATUMS, N_STUDENTS.VARDS, N_STUDENTS.UZVARDS, "
               "N_STUDENTS.VARDS || ' ' || N_STUDENTS.UZVARDS AS VARDSUZVARDS, O_APMAKS_HD.NUMURS, "
               "O_APMAKS_HD.SUMMA, O_APMAKS_HD.PARPALIKUMS, "
               "COALESCE(O_APMAKS_HD.SUMMA,0) + COALESCE(O_APMAKS_HD.PARPALIKUMS,0) AS KOPA, "
               "O_APMAKS_HD.ISSTUDENTS, O_APMAKS_HD.APMAKSVEIDS, O_APMAKS_HD.STUD_GRAMATV, O_APMAKS_HD.MAKSAT_REGNR "
               "FROM O_APMAKS_HD, N_STUDENTS WHERE ")
        + where.join(QStringLiteral(" AND ")) + QStringLiteral(" ORDER BY ") + PaymentOrderSql(orderKey);
}

QString PaymentLinksSql()
{
    return QStringLiteral("SELECT ISN, DATUMS, NUMURS, SUMMA, ISPAVOUTHD FROM O_APMAKS_DT WHERE ISAPMAKSHD = :P ORDER BY ISN");
}

} // namespace kv::finance
