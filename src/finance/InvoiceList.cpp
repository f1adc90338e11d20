/*
 * Builds the SQL text for a filtered and sorted invoice list and for the lines of one invoice, and
 * decides when an invoice counts as overdue. An order is an enum inside the program and a short
 * key when stored; the ORDER BY text is picked from fixed strings here, so neither a stored key
 * nor a column name reaches a statement. The dates, the number and the student travel as bound
 * parameters, put into the map beside the condition that names them.
 */
#include "finance/InvoiceList.h"

namespace kv::finance {

namespace {

struct OrderDef {
    InvoiceOrder order;
    const char* key;
    const char* sql;
};
// Searched from the top by enum value and by key, so each should stand here once. ISN closes each
// order, which gives rows with equal values a fixed sequence: two invoices with the same total
// come out by ISN.
const OrderDef kOrders[] = {
    {InvoiceOrder::Default, "", "O_PAVOUT_HD.ISN"},
    {InvoiceOrder::DateDesc, "DATUMS", "O_PAVOUT_HD.DATUMS DESCENDING, O_PAVOUT_HD.ISN DESCENDING"},
    {InvoiceOrder::Student, "STUDENTS", "N_STUDENTS.UZVARDS, N_STUDENTS.VARDS, O_PAVOUT_HD.ISN"},
    {InvoiceOrder::Number, "NUMURS", "O_PAVOUT_HD.NUMURS, O_PAVOUT_HD.ISN"},
    {InvoiceOrder::Total, "KOPSUMMA", "O_PAVOUT_HD.KOPSUMMA, O_PAVOUT_HD.ISN"},
    {InvoiceOrder::Paid, "APMAKS_SUM", "O_PAVOUT_HD.APMAKS_SUM, O_PAVOUT_HD.ISN"},
    {InvoiceOrder::PaidDate, "APMAKS_DAT", "O_PAVOUT_HD.APMAKS_DAT, O_PAVOUT_HD.ISN"},
    {InvoiceOrder::Key, "ISN", "O_PAVOUT_HD.ISN"},
};

} // namespace

QString InvoiceOrderKey(InvoiceOrder order)
{
    for (const OrderDef& d : kOrders)
        if (d.order == order)
            return QString::fromLatin1(d.key);
    return {};
}

InvoiceOrder InvoiceOrderFromKey(const QString& key)
{
    // The empty key matches the Default row; an unknown one finds no row and ends as Default too.
    for (const OrderDef& d : kOrders)
        if (key == QLatin1String(d.key))
            return d.order;
    return InvoiceOrder::Default;
}

InvoiceOrder InvoiceOrderForColumn(const QString& field)
{
    if (field == QLatin1String("SHUZVARDSVARDS"))
        return InvoiceOrder::Student;
    if (field == QLatin1String("NUMURS"))
        return InvoiceOrder::Number;
    if (field == QLatin1String("KOPSUMMA"))
        return InvoiceOrder::Total;
    if (field == QLatin1String("APMAKS_SUM"))
        return InvoiceOrder::Paid;
    if (field == QLatin1String("APMAKS_DAT"))
        return InvoiceOrder::PaidDate;
    if (field == QLatin1String("ISN"))
        return InvoiceOrder::Key;
    // DATUMS lands here, as does any column without an order of its own, so such a click sorts by
    // date, newest first.
    return InvoiceOrder::DateDesc;
}

QString InvoiceListSql(const InvoiceFilter& f, InvoiceOrder order, QVariantMap& params)
{
    // Emptied first, so that the map ends up with just the names this statement uses.
    params.clear();
    // BETWEEN takes in both end dates. The inner join leaves out an invoice whose student row is
    // missing.
    QString sql = QStringLiteral(
        "SELECT O_PAVOUT_HD.ISN, O_PAVOUT_HD.ISSTUDENTS, O_PAVOUT_HD.DATUMS, O_PAVOUT_HD.SERIJA, O_PAVOUT_HD.NUMURS, "
        "O_PAVOUT_HD.APMAKS_LIDZ, O_PAVOUT_HD.KOPSUMMA, O_PAVOUT_HD.APMAKS_SUM, O_PAVOUT_HD.APMAKS_DAT, "
        "O_PAVOUT_HD.STUD_GRAMATV, "
        "TRIM(COALESCE(N_STUDENTS.UZVARDS,'') || ' ' || COALESCE(N_STUDENTS.VARDS,'')) AS SHUZVARDSVARDS "
        "FROM O_PAVOUT_HD JOIN N_STUDENTS ON O_PAVOUT_HD.ISSTUDENTS = N_STUDENTS.ISN "
        "WHERE O_PAVOUT_HD.DATUMS BETWEEN :D0 AND :D1");
    params.insert(QStringLiteral("D0"), f.from);
    params.insert(QStringLiteral("D1"), f.to);
    if (!f.number.isEmpty()) {
        sql += QStringLiteral(" AND O_PAVOUT_HD.NUMURS = :NR");
        params.insert(QStringLiteral("NR"), f.number);
    }
    // A missing amount counts as zero. 10.00 billed with 9.99 paid leaves 0.01 and is unpaid; an
    // invoice with neither amount leaves 0 and passes as paid.
    if (f.paid == PaidFilter::Unpaid)
        sql += QStringLiteral(" AND COALESCE(O_PAVOUT_HD.KOPSUMMA,0) - COALESCE(O_PAVOUT_HD.APMAKS_SUM,0) >= 0.005");
    else if (f.paid == PaidFilter::Paid)
        sql += QStringLiteral(" AND COALESCE(O_PAVOUT_HD.KOPSUMMA,0) - COALESCE(O_PAVOUT_HD.APMAKS_SUM,0) < 0.005");
    if (f.student > 0) {
        sql += QStringLiteral(" AND O_PAVOUT_HD.ISSTUDENTS = :ST");
        params.insert(QStringLiteral("ST"), f.student);
    }
    sql += QStringLiteral(" AND ") + KindCondition(QStringLiteral("O_PAVOUT_HD"), f.kind);
    for (const OrderDef& d : kOrders)
        if (d.order == order)
            return sql + QStringLiteral(" ORDER BY ") + QString::fromLatin1(d.sql);
    return sql;
}

QString LineOrderKey(LineOrder order)
{
    switch (order) {
    case LineOrder::Item: return QStringLiteral("PRECE");
    case LineOrder::Quantity: return QStringLiteral("DAUDZUMS");
    case LineOrder::Gross: return QStringLiteral("ARPVN");
    case LineOrder::Key: break;
    }
    return QStringLiteral("ISN");
}

LineOrder LineOrderFromKey(const QString& key)
{
    // Key is not tried: "ISN" and unknown text both fall through to it.
    for (LineOrder o : {LineOrder::Item, LineOrder::Quantity, LineOrder::Gross})
        if (LineOrderKey(o) == key)
            return o;
    return LineOrder::Key;
}

QString InvoiceLinesSql(LineOrder order)
{
    QString by;
    switch (order) {
    case LineOrder::Item: by = QStringLiteral("N_PRECE.GNOS, O_PAVOUT_DT.ISN"); break;
    case LineOrder::Quantity: by = QStringLiteral("O_PAVOUT_DT.DAUDZUMS, O_PAVOUT_DT.ISN"); break;
    // 6 is the position of ARPVN in the select list below; a column added before it would change
    // what this sorts by.
    case LineOrder::Gross: by = QStringLiteral("6, O_PAVOUT_DT.ISN"); break;
    case LineOrder::Key: by = QStringLiteral("O_PAVOUT_DT.ISN"); break;
    }
    return QStringLiteral(
               "SELECT O_PAVOUT_DT.ISN, O_PAVOUT_DT.ISPRECE, COALESCE(N_PRECE.GNOS, '') AS PRECE, "
               "O_PAVOUT_DT.DAUDZUMS, O_PAVOUT_DT.CENA, "
               "CAST(KV_LINE_AMOUNT(O_PAVOUT_DT.CENA, O_PAVOUT_DT.DAUDZUMS, O_PAVOUT_DT.ATLAIDE, O_PAVOUT_DT.NODOKLIS, 1, 2) "
               "AS NUMERIC(18,2)) AS ARPVN "
               "FROM O_PAVOUT_DT LEFT JOIN N_PRECE ON O_PAVOUT_DT.ISPRECE = N_PRECE.ISN "
               "WHERE O_PAVOUT_DT.ISPAVOUTHD = :H ORDER BY ")
        + by;
}

bool InvoiceOverdue(Cents kopsumma, Cents apmaksSum, const QDate& due, const QDate& today)
{
    if (kopsumma - apmaksSum < kUnpaidFrom)
        return false;
    // The due day itself is still in time: an invoice due on the 10th turns overdue on the 11th.
    return !due.isValid() || today > due;
}

} // namespace kv::finance
