/*
 * Describes the master-data tables, one function per table, as a name and its columns in order.
 * Each function builds its description through make on the first call and returns a reference to
 * that same object from then on. The two flag lists pair column names with captions, and N_PAVELES
 * appends their columns to its own, so a flag added to a list also becomes a column of that table.
 * The key ISN is not among the columns listed here.
 */
#include "masterdata/MasterTables.h"

namespace kv::masterdata::tables {

using kv::core::AuditColumns;
using kv::core::ColumnDef;
using kv::core::TableDef;

namespace {
TableDef make(const char* name, const QList<ColumnDef>& columns)
{
    return kv::core::DescribeTable(QString::fromLatin1(name), columns);
}
} // namespace

const TableDef& N_USERGROUP()
{
    static const TableDef t = make("N_USERGROUP", {{"GNOS", 200}});
    return t;
}

const TableDef& N_RAJONS()
{
    static const TableDef t = make("N_RAJONS", {{"KODS", 20}, {"GNOS", 250}, {"STAT_2400_1", 10}});
    return t;
}

const TableDef& N_TELPA()
{
    static const TableDef t = make("N_TELPA", {{"KODS", 20}, {"GNOS", 250}, {"APRAKSTS"}, {"FOTO"}});
    return t;
}

const TableDef& N_PRECE()
{
    // SimpleClassifierEditorSpec compares the address of this object to find the fee items, so the
    // function must keep returning one and the same object.
    static const TableDef t = make("N_PRECE", {{"GNOS", 60}, {"NODOKLIS"}, {"PARDCENA1"}});
    return t;
}

const TableDef& N_SEMESTRI()
{
    // MACIBU_GADS has 9, the length of a study year as CurrentStudyYear writes it, such as
    // "2024/2025". ISSTUDPROGR ties the semester to a programme, and CourseSemesterRow prefers
    // rows by it.
    static const TableDef t = make("N_SEMESTRI", {{"GNOS", 250}, {"SEMESTRIS"}, {"MACIBU_GADS", 9}, {"VALODA", 5},
                                                  {"DATUMS_NO"}, {"DATUMS_LIDZ"}, {"ISSTUDPROGR"}, {"LICENCES_NR", 50}});
    return t;
}

const QList<OrderKindFlag>& OrderKindChangeFlags()
{
    // The captions contain Latvian letters in UTF-8 and must be decoded as such; the column names
    // are plain ASCII, so N_PAVELES can read them as Latin-1.
    static const QList<OrderKindFlag> f = {
        {"MAINA_DATUMS", "Datums"},
        {"MAINA_UZVARDS", "Uzvārdu"},
        {"MAINA_PROGR", "Programmu"},
        {"MAINA_KURSS", "Kursu"},
        {"MAINA_GRUPA", "Grupa"},
        {"MAINA_DIPL_TEMA", "Diplomdarba tēma"},
        {"MAINA_SEMESTRIS", "Semestri"},
        {"MAINA_MAC_GADS", "Mācību gads"},
        {"MAINA_DIPL_VAD", "Diplomd.vadītājs"},
        {"MAINA_DIPL_RECENZ", "Diplomd.recenz."},
    };
    return f;
}

const QList<OrderKindFlag>& OrderKindTypeFlags()
{
    static const QList<OrderKindFlag> f = {
        {"IMATRIKULACIJA", "Imatrikulācijas rīkojums"},
        {"EXMATRIKULACIJA", "Eksmatrikulācijas rīkojums"},
        {"AKADEMATVALIN_UZ", "Piešķirt akadēmisko atvaļinājumu"},
        {"AKADEMATVALIN_NO", "Atjaunot no akadēmiskā atvaļinājuma"},
        {"PROGRAMMASMAINA", "Programmas maiņa"},
        {"DIPLOMD_TEMA_UZ", "Diplomdarba tēmas piešķiršana/maiņa"},
        {"MAINA_VEIDU_FINANS", "Cits studiju veids, mainīts finansējuma avots"},
        {"IESKAITISANAPARCELSANA", "Ieskaitīšana/Pārcelšana"},
        {"VALSTSFINANSEJUMS", "Finansējuma maiņa uz valsts budžeta"},
        {"VIIS_P_26", "Ietilpst VIIS P faila 26. kolonnas aprēķinā"},
    };
    return f;
}

const TableDef& N_PAVELES()
{
    static const TableDef t = [] {
        // The four columns of its own come first, then the change flags, then the type flags, each
        // flag with 1 beside its name.
        QList<ColumnDef> cols{{"GNOS", 250}, {"KODS", 20}, {"NR_PREFIX", 30}, {"NR_COUNTER"}};
        for (const OrderKindFlag& f : OrderKindChangeFlags())
            cols << ColumnDef{QString::fromLatin1(f.column), 1};
        for (const OrderKindFlag& f : OrderKindTypeFlags())
            cols << ColumnDef{QString::fromLatin1(f.column), 1};
        return make("N_PAVELES", cols);
    }();
    return t;
}

const TableDef& N_PASNIEDZEJS()
{
    static const TableDef t = make("N_PASNIEDZEJS",
        {{"VARDS", 200}, {"UZVARDS", 200}, {"PERS_KODS", 12}, {"AKADEM_AMATS", 50}, {"DZIMS_DAT"}, {"SAK_DAT"},
         {"BEIG_DAT"}, {"BEIG_IEMESLS", 200}, {"TELEFONS", 200}, {"E_MAIL", 200}, {"ZINGRADSGNOS", 200},
         {"ZINGRADSINOS", 200}, {"GRADS_KUR", 250}, {"GRADS_KAD"}, {"FOTO_SCAN"}, {"NELASA_DATUMS"}, {"NELASA_DIENAS"}});
    return t;
}

const TableDef& N_STUDPROGR()
{
    // KURSS1_SEM to KURSS6_SEM hold texts made by CollectSemesters. Even all fourteen semesters
    // take only 47 characters (nine items of 3 and five of 4), well within 250.
    static const TableDef t = make("N_STUDPROGR",
        {{"KODS", 30}, {"GNOS", 250}, {"INOS", 30}, {"KLASIFNOS", 200}, {"IEGUST_GRADS", 100}, {"LICENCES_NR", 30},
         {"STUD_ILGUMS"}, {"STUD_LIMENIS"}, {"GNOS_EN", 250}, {"GNOS_IT", 250}, {"AKREDIT_NO"}, {"AKREDIT_LIDZ"},
         {"KREDITPUNKTI"}, {"PROGR_DIREKT", 100}, {"PRASIBAS"}, {"STUD_LAIKS"}, {"KURSS1_SEM", 250},
         {"KURSS2_SEM", 250}, {"KURSS3_SEM", 250}, {"KURSS4_SEM", 250}, {"KURSS5_SEM", 250}, {"KURSS6_SEM", 250},
         {"PARSKAITITS", 1}, {"ISPAMATAPROGR"}});
    return t;
}

const TableDef& N_STUDKURSS()
{
    // ISSEMESTRIS is not independent of SEMESTRIS: the course editor's rules set it again from the
    // semester number before each write.
    static const TableDef t = make("N_STUDKURSS",
        {{"ISSTUDPROGR"}, {"KODS", 30}, {"GNOS", 250}, {"GNOS_EN", 250}, {"GNOS_IT", 250}, {"KREDITPUNKTI"},
         {"ECTS_PUNKTI"}, {"STUNDAS"}, {"SEMESTRIS"}, {"IZVELE"}, {"KONTR_VEIDS"}, {"PASNIEDZEJI", 250},
         {"NAVUZDIPLOMA", 1}, {"VALSTSPARBAUD", 1}, {"DIPL_ORDER_BY", 100}, {"DIPL_ORDER_BY_EN", 100},
         {"ISSEMESTRIS"}});
    return t;
}

const TableDef& N_TEMA()
{
    // ISSTUDKURSS is the course a topic belongs to; TopicEditorSpec fills it for a new topic.
    static const TableDef t = make("N_TEMA", {{"ISSTUDKURSS"}, {"KODS", 30}, {"GNOS", 250}});
    return t;
}

} // namespace kv::masterdata::tables
