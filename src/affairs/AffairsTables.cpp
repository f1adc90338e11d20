/*
 * Describes the columns of the order header table once and hands every caller a reference to that
 * one description.
 */
#include "affairs/AffairsTables.h"

namespace kv::affairs::tables {

using kv::core::ColumnDef;

const kv::core::TableDef& O_PAVELE_HD()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const kv::core::TableDef t = kv::core::DescribeTable(QStringLiteral("O_PAVELE_HD"),
        {{"DATUMS"}, {"DATUMS_PARAKSTS"}, {"NUMURS", 30}, {"ISPAVELE"}, {"FORMULEJUMS"}, {"PAMATOJUMS"},
         {"DAT_NO"}, {"DAT_LIDZ"}, {"KURSS_UZ"}, {"ISSTUDPROGR_UZ"}, {"UZVARDS_NEW", 50}, {"GRUPA_UZ", 20},
         {"ISSEMESTRIS_UZ"}, {"MAC_GADS_UZ", 9}, {"DIPLOMD_TEMA", 250}, {"DIPLOMD_VADITAJS", 250},
         {"DIPLOMD_RECENZ", 250}, {"EXMATRIKUL_VEIDS"}, {"IMATRIK_DAT"}, {"DZESTS"}});
    return t;
}

} // namespace kv::affairs::tables
