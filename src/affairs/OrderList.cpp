/*
 * Builds the SQL text for the orders register; nothing here runs a statement. The filtered list
 * and its unfiltered fallback share one SELECT that ends inside its WHERE clause, so further
 * conditions can simply be added with AND. Filter values go into the caller's parameter map, while
 * the sort text comes from a fixed table that also recognises a stored sort. The flag columns come
 * from OrderKindFlagColumns, so the list and the kinds query follow any change made there.
 */
#include "affairs/OrderList.h"

#include "affairs/OrderRules.h"
#include "core/LiveRows.h"
#include "core/PickerLists.h"

#include <QStringList>

namespace kv::affairs {

namespace {

struct SortEntry {
    OrderSort sort;
    const char* text;
};
// The same text serves as the ORDER BY fragment and as the stored form of the sort. After an edit
// here, a value stored earlier no longer matches and is read back as Default, which has no row of
// its own.
const SortEntry kSorts[] = {
    {OrderSort::Number, "O_PAVELE_HD.NUMURS"},
    {OrderSort::Kind, "N_PAVELES.GNOS"},
    {OrderSort::SigningDate, "O_PAVELE_HD.DATUMS_PARAKSTS DESC"},
    {OrderSort::Date, "O_PAVELE_HD.DATUMS DESC"},
};

// The four texts go in through one arg call, which replaces the markers in a single pass, so a
// percent sign inside an inserted text is not taken for a marker.
QString selectPart()
{
    QStringList flags;
    for (const QString& c : OrderKindFlagColumns())
        flags << QStringLiteral("N_PAVELES.") + c;
    return QStringLiteral(
               "SELECT O_PAVELE_HD.ISN, O_PAVELE_HD.DATUMS, O_PAVELE_HD.DATUMS_PARAKSTS, O_PAVELE_HD.NUMURS, "
               "O_PAVELE_HD.ISPAVELE, O_PAVELE_HD.FORMULEJUMS, O_PAVELE_HD.PAMATOJUMS, "
               "COALESCE(N_PAVELES.GNOS, '%1') AS PAVELE_NOS, "
               "CASE WHEN N_PAVELES.ISN IS NULL THEN 1 ELSE 0 END AS KIND_MISSING, "
               "(SELECT COUNT(*) FROM O_PAVELE_DT WHERE O_PAVELE_DT.ISPAVELE_HD = O_PAVELE_HD.ISN "
               "AND %3) AS STUD_SKAITS, %2 "
               "FROM O_PAVELE_HD LEFT JOIN N_PAVELES ON N_PAVELES.ISN = O_PAVELE_HD.ISPAVELE "
               "WHERE %4")
        .arg(MissingKindText(), flags.join(QStringLiteral(", ")), kv::core::LiveSql(QStringLiteral("O_PAVELE_DT")),
             kv::core::LiveSql(QStringLiteral("O_PAVELE_HD")));
}

} // namespace

// A field without a sort of its own falls to Date; Default is never the answer.
OrderSort OrderSortForColumn(const QString& field)
{
    if (field == QLatin1String("NUMURS"))
        return OrderSort::Number;
    if (field == QLatin1String("PAVELE_NOS"))
        return OrderSort::Kind;
    if (field == QLatin1String("DATUMS_PARAKSTS"))
        return OrderSort::SigningDate;
    return OrderSort::Date;
}

QString OrderSortText(OrderSort sort)
{
    for (const SortEntry& e : kSorts)
        if (e.sort == sort)
            return QString::fromLatin1(e.text);
    return {};
}

OrderSort OrderSortFromText(const QString& stored)
{
    for (const SortEntry& e : kSorts)
        if (stored == QLatin1String(e.text))
            return e.sort;
    return OrderSort::Default;
}

QString OrderListSql(const OrderFilter& filter, OrderSort sort, QVariantMap& params)
{
    QString sql = selectPart();
    // BETWEEN includes both end dates and leaves out an order whose DATUMS is NULL, however wide
    // the range is.
    sql += QStringLiteral(" AND O_PAVELE_HD.DATUMS BETWEEN :DAT_NO AND :DAT_LIDZ");
    params.insert(QStringLiteral("DAT_NO"), filter.from);
    params.insert(QStringLiteral("DAT_LIDZ"), filter.to);
    if (!filter.number.isEmpty()) {
        sql += QStringLiteral(" AND O_PAVELE_HD.NUMURS = :NUMURS");
        params.insert(QStringLiteral("NUMURS"), filter.number);
    }
    if (!filter.kinds.isEmpty()) {
        QStringList names;
        // A parameter is made for each key: kinds 4 and 7 give IN (:KIND0, :KIND1) with KIND0 = 4
        // and KIND1 = 7. An empty list has to skip this step, because IN () is not valid SQL.
        for (int i = 0; i < filter.kinds.size(); ++i) {
            const QString name = QStringLiteral("KIND%1").arg(i);
            names << u':' + name;
            params.insert(name, filter.kinds[i]);
        }
        sql += QStringLiteral(" AND O_PAVELE_HD.ISPAVELE IN (%1)").arg(names.join(QStringLiteral(", ")));
    }
    // SIGNED_FROM is bound only together with a condition that names it; All adds neither.
    if (filter.signedStatus == OrderFilter::Signed || filter.signedStatus == OrderFilter::Unsigned) {
        sql += QStringLiteral(" AND ")
            + (filter.signedStatus == OrderFilter::Signed ? SignedOrderCondition() : UnsignedOrderCondition());
        params.insert(QStringLiteral("SIGNED_FROM"), SignedOrderThreshold());
    }
    const QString order = OrderSortText(sort);
    sql += order.isEmpty() ? QStringLiteral(" ORDER BY O_PAVELE_HD.DATUMS DESC, O_PAVELE_HD.NUMURS")
                           : QStringLiteral(" ORDER BY ") + order;
    return sql;
}

QString OrderListBaseSql()
{
    return selectPart();
}

// COALESCE is needed because || with a NULL makes the whole text NULL. Programme AB, course 2 and
// group 1 show as "AB 2-1"; without course and group "AB -" is left. The LEFT JOIN keeps a student
// who has no programme.
QString OrderLinesSql()
{
    return QStringLiteral(
        "SELECT O_PAVELE_DT.ISN, O_PAVELE_DT.ISSTUDENTS, O_PAVELE_DT.KURSS, O_PAVELE_DT.GRUPA, "
        "N_STUDENTS.UZVARDS, N_STUDENTS.VARDS, N_STUDPROGR.INOS, "
        "SUBSTRING(COALESCE(N_STUDENTS.UZVARDS, '') || ' ' || COALESCE(N_STUDENTS.VARDS, '') FROM 1 FOR 100) "
        "AS SH_UZVARDS, "
        "SUBSTRING(COALESCE(N_STUDPROGR.INOS, '') || ' ' || COALESCE(CAST(O_PAVELE_DT.KURSS AS VARCHAR(11)), '') "
        "|| '-' || COALESCE(O_PAVELE_DT.GRUPA, '') FROM 1 FOR 30) AS SH_GRUPA "
        "FROM O_PAVELE_DT JOIN N_STUDENTS ON N_STUDENTS.ISN = O_PAVELE_DT.ISSTUDENTS "
        "LEFT JOIN N_STUDPROGR ON N_STUDPROGR.ISN = N_STUDENTS.ISSTUDPROGR "
        "WHERE O_PAVELE_DT.ISPAVELE_HD = :ISPAVELE_HD AND %1 "
        "ORDER BY N_STUDENTS.UZVARDS COLLATE WIN1257_LV, N_STUDENTS.VARDS COLLATE WIN1257_LV, O_PAVELE_DT.ISN")
        .arg(kv::core::LiveSql(QStringLiteral("O_PAVELE_DT")));
}

// OrderKinds::proposed picks a kind by its position in this result, so another ORDER BY here would
// also change the kind proposed for a new order.
QString OrderKindsSql()
{
    return QStringLiteral("SELECT ISN, GNOS, %1 FROM N_PAVELES ORDER BY GNOS COLLATE WIN1257_LV, ISN")
        .arg(OrderKindFlagColumns().join(QStringLiteral(", ")));
}

QString OrderProgrammesSql()
{
    return kv::core::ProgrammeChoiceSql(kv::core::ProgrammeOrder::ByShortName);
}

QString OrderSemestersSql()
{
    return QStringLiteral("SELECT ISN, GNOS, SEMESTRIS, MACIBU_GADS FROM N_SEMESTRI WHERE ISN <> 1 "
                          "ORDER BY MACIBU_GADS DESC, SEMESTRIS");
}

} // namespace kv::affairs
