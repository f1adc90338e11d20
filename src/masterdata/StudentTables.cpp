/*
 * Builds, on first use, the table descriptions that the record store works with for the student
 * register, and keeps the one list of scanned documents that other code derives from. ScanKinds()
 * is the shared source: its column names are appended to the student table's columns and to the
 * list of columns that a copy leaves out. Each public function except FindScanKind hands out a
 * reference to a function-local static, so the data is built once, stays at one address and is not
 * changed afterwards.
 */
#include "masterdata/StudentTables.h"

namespace kv::masterdata {

namespace {
// Gives the columns of N_STUDENTS in two parts: the fixed list below, then one column for each
// scan kind. It is called once, while the static in tables::N_STUDENTS() is initialised.
QList<kv::core::ColumnDef> studentColumns()
{
    // The number after a name is the column's second member; an entry without one leaves that
    // member at its default. Names must match the database columns exactly, because they are plain
    // strings that the compiler cannot check.
    QList<kv::core::ColumnDef> c = {
        {QStringLiteral("PERS_KODS"), 12},
        {QStringLiteral("VARDS"), 200},
        {QStringLiteral("UZVARDS"), 200},
        {QStringLiteral("DZIM_DAT")},
        {QStringLiteral("ISRAJONS")},
        {QStringLiteral("PILSETA"), 50},
        {QStringLiteral("ADRESE"), 250},
        {QStringLiteral("ZIP_NR"), 30},
        {QStringLiteral("DIECEZE"), 100},
        {QStringLiteral("DZIMUMS")},
        {QStringLiteral("STUDAPL_NR"), 30},
        {QStringLiteral("IEPR_EKS_REZULT")},
        {QStringLiteral("EKS_LATVVAL"), 15},
        {QStringLiteral("EKS_SVESVAL"), 15},
        {QStringLiteral("EKS_MATEMATIKA"), 15},
        {QStringLiteral("EKS_INFORMATIKA"), 15},
        {QStringLiteral("ISSTUDPROGR")},
        {QStringLiteral("KURSS")},
        {QStringLiteral("GRUPA"), 30},
        {QStringLiteral("INDIVID_PLANS"), 50},
        {QStringLiteral("MAC_GADS"), 9},
        {QStringLiteral("ISSEMESTRIS")},
        {QStringLiteral("SEMESTRIS")},
        {QStringLiteral("IMATRIK_NR"), 30},
        {QStringLiteral("IMATRIK_DAT")},
        {QStringLiteral("IMATRIK_PAV_DAT")},
        {QStringLiteral("EKSMATRIK_NR"), 30},
        {QStringLiteral("EKSMATRIK_DAT")},
        {QStringLiteral("DIPL_NR"), 30},
        {QStringLiteral("DIPL_IZSN_DATUMS")},
        {QStringLiteral("DIPL_NOS"), 200},
        {QStringLiteral("DIPLOMD_TEMA"), 250},
        {QStringLiteral("DIPLOMD_TEMA_EN"), 250},
        {QStringLiteral("DIPLOMD_VADITAJS"), 250},
        {QStringLiteral("DIPLOMD_RECENZ"), 250},
        {QStringLiteral("ATBRIVOTS_MAKSA")},
        {QStringLiteral("AKAD_ATV")},
        {QStringLiteral("AKAD_ATV_LIDZ")},
        {QStringLiteral("STUDIJU_VEIDS")},
        {QStringLiteral("STUDIJU_FORMA")},
        {QStringLiteral("STUDIJU_FINANSEJUMS")},
        {QStringLiteral("APMAC_VALODA"), 40},
        {QStringLiteral("LIGUMA_NR"), 30},
        {QStringLiteral("LIGUMA_DAT_NO")},
        {QStringLiteral("LIGUMA_DAT_LIDZ")},
        {QStringLiteral("E_MAIL"), 100},
        {QStringLiteral("TELEFONS"), 30},
        {QStringLiteral("KONTAKTPERSONA")},
        {QStringLiteral("BANKA"), 100},
        {QStringLiteral("BANKAS_KONTS"), 30},
        {QStringLiteral("TAUTIBA"), 30},
        {QStringLiteral("PILSONIBA"), 50},
        {QStringLiteral("ARZEMNIEKS"), 1},
        {QStringLiteral("KOPMITNE"), 1},
        {QStringLiteral("BLACK_LIST"), 1},
        {QStringLiteral("SODPROC")},
        {QStringLiteral("PASE_NR"), 30},
        {QStringLiteral("PASE_IZD_DAT")},
        {QStringLiteral("PASE_DER_DAT")},
        {QStringLiteral("PASE_IZDEVEJS"), 200},
        {QStringLiteral("PASE_VALSTS"), 50},
        {QStringLiteral("ERASMUS")},
        {QStringLiteral("ERASMUS_SAK")},
        {QStringLiteral("ERASMUS_BEIG")},
        {QStringLiteral("ERASMUS_VALSTS"), 50},
        {QStringLiteral("ERASMUS_VALSTS_UZ"), 50},
        {QStringLiteral("ERASMUS_VEIDS"), 50},
        {QStringLiteral("ERASMUS_MOBILIT"), 50},
        {QStringLiteral("ERASMUS_KP")},
        {QStringLiteral("IEPR_IZGLIT")},
        {QStringLiteral("IEPR_SKOLA"), 200},
        {QStringLiteral("IEPR_VALSTS"), 50},
        {QStringLiteral("IEPR_GADS")},
        {QStringLiteral("IEPR_IZGLIT2")},
        {QStringLiteral("IEPR_SKOLA2"), 200},
        {QStringLiteral("IEPR_VALSTS2"), 50},
        {QStringLiteral("IEPR_GADS2")},
        {QStringLiteral("WWW_PASWORD"), 50},
        {QStringLiteral("FOTO_SCAN")},
    };
    // The scan columns are taken from ScanKinds() and not typed above, so a new kind reaches this
    // table by itself. Repeating one of them in the fixed list would enter the column twice.
    for (const ScanKind& s : ScanKinds())
        c << kv::core::ColumnDef{s.column};
    return c;
}
} // namespace

// The order of the entries is the order in which callers walk the kinds, and the first member is
// the number that FindScanKind looks for.
const QList<ScanKind>& ScanKinds()
{
    // Being a function-local static, the list is built at the first call, so the other statics of
    // this unit can use it during their own initialisation whatever the order. The list must stay
    // const: FindScanKind hands out pointers to its elements, which a change to the list could
    // leave dangling.
    static const QList<ScanKind> kinds = {
        {1, QStringLiteral("VID_IZGLIT_SCAN"), QStringLiteral("btIzglDok"), QStringLiteral("Vid. izglītības dokuments"),
         QStringLiteral("Vidējās izglītības dokuments")},
        {2, QStringLiteral("IZGLITIB_SCAN"), QStringLiteral("btIeprAugstIzgl"),
         QStringLiteral("Iepr. augstākās izglītības dokuments"), QStringLiteral("Iepriekšējās augstākās izglītības dokuments")},
        {3, QStringLiteral("PASE_SCAN"), QStringLiteral("btPasesKop"), QStringLiteral("Pases kopija"),
         QStringLiteral("Pases kopija")},
        {4, QStringLiteral("UZTURESANAS_SCAN"), QStringLiteral("btUzturAtl"), QStringLiteral("Uzturēšanās LR atļauja"),
         QStringLiteral("Uzturēšanās atļauja LR")},
        {5, QStringLiteral("AKADIZZ_SCAN"), QStringLiteral("btAkadIzzina"), QStringLiteral("Akadēmiskā izziņa"),
         QStringLiteral("Akadēmiskā izziņa")},
    };
    return kinds;
}

// Searches by the stored number, not by position: kind 3 gives the PASE_SCAN entry, while 0 or 6
// runs through the loop and gives nullptr, which the caller must test for.
const ScanKind* FindScanKind(int kind)
{
    // The loop variable has to be a reference. With a copy, the returned address would point at a
    // local that is gone after the return.
    for (const ScanKind& s : ScanKinds())
        if (s.kind == kind)
            return &s;
    return nullptr;
}

namespace tables {

const kv::core::TableDef& N_STUDENTS()
{
    // The column list is evaluated only when this static is first initialised; later calls return
    // the finished description.
    static const kv::core::TableDef t = kv::core::DescribeTable(QStringLiteral("N_STUDENTS"), studentColumns());
    return t;
}

const kv::core::TableDef& O_DOCARHIVS()
{
    static const kv::core::TableDef t = kv::core::DescribeTable(
        QStringLiteral("O_DOCARHIVS"),
        {{QStringLiteral("ISSTUDENTS")}, {QStringLiteral("DAT_PIENEM")}, {QStringLiteral("DAT_IZDOD")},
         {QStringLiteral("DOK_VEIDS"), 50}, {QStringLiteral("DOK_NOS"), 200}, {QStringLiteral("NUMURS"), 50},
         {QStringLiteral("KODS"), 50}, {QStringLiteral("LINKS"), 100}, {QStringLiteral("PIEZIMES")},
         {QStringLiteral("DOK_SCAN")}});
    return t;
}

const kv::core::TableDef& O_ATZIMES()
{
    // The column list is empty and the third argument is false, unlike the two tables above, which
    // leave it at its default. This description therefore names no grade columns to write.
    static const kv::core::TableDef t = kv::core::DescribeTable(QStringLiteral("O_ATZIMES"), {}, false);
    return t;
}

} // namespace tables

const QStringList& StudentColumnsNotCopied()
{
    // The lambda runs once and fills the list in two steps: three fixed names, then the column of
    // each scan kind, which makes eight with the present five kinds. FOTO_SCAN is named by hand
    // because the photo is not a scan kind.
    static const QStringList columns = [] {
        QStringList c{QStringLiteral("PERS_KODS"), QStringLiteral("WWW_PASWORD"), QStringLiteral("FOTO_SCAN")};
        for (const ScanKind& s : ScanKinds())
            c << s.column;
        return c;
    }();
    return columns;
}

} // namespace kv::masterdata
