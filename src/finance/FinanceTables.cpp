/*
 * Describes the columns of the finance tables, each in a function-local static that is built on
 * the first call and then handed out by reference.
 */
#include "finance/FinanceTables.h"

namespace kv::finance::tables {

using kv::core::ColumnDef;
using kv::core::TableDef;

// The 20 beside SERIJA and NUMURS also appears in the header editor's bindings and the import's
// length checks, so the three change together.
const TableDef& O_PAVOUT_HD()
{
    // APMAKS_SUM: 0 on a new invoice; never written by an edit (no control shows it)
    static const TableDef t = kv::core::DescribeTable(
        QStringLiteral("O_PAVOUT_HD"),
        {{"ISSTUDENTS"}, {"DATUMS"}, {"SERIJA", 20}, {"NUMURS", 20}, {"APMAKS_LIDZ"}, {"STUD_GRAMATV"}, {"APMAKSVEIDS"},
         {"KOMENTARS"}, {"APMAKS_SUM"}});
    return t;
}

const TableDef& O_PAVOUT_DT()
{
    static const TableDef t = kv::core::DescribeTable(
        QStringLiteral("O_PAVOUT_DT"),
        {{"ISPAVOUTHD"}, {"ISPRECE"}, {"CENA"}, {"DAUDZUMS"}, {"ATLAIDE"}, {"NODOKLIS"}, {"KOMENTARS"}});
    return t;
}

const TableDef& O_APMAKS_HD()
{
    static const TableDef t = kv::core::DescribeTable(
        QStringLiteral("O_APMAKS_HD"),
        {{"DATUMS"}, {"NUMURS", 20}, {"ISSTUDENTS"}, {"SUMMA"}, {"PARPALIKUMS"}, {"APMAKSVEIDS"}, {"STUD_GRAMATV"},
         {"MAKSAT_REGNR", 11}});
    return t;
}

const TableDef& O_AUTOREKINI()
{
    QList<ColumnDef> columns{{"ISSTUDENTS"}, {"ISPRECE"}, {"DAT_NO"}, {"DAT_LIDZ"}, {"SUMMA"}};
    // The lambda runs once, while the static is initialised, so its reference to the local list is
    // not used after that call. It adds MENESIS_1 to MENESIS_12.
    static const TableDef t = [&] {
        for (int m = 1; m <= 12; ++m)
            columns.append({QStringLiteral("MENESIS_%1").arg(m)});
        columns.append({{"STUD_GRAMATV"}, {"DEL_FLAG"}});
        return kv::core::DescribeTable(QStringLiteral("O_AUTOREKINI"), columns, false);
    }();
    return t;
}

} // namespace kv::finance::tables
