/*
 * Prints one student's record as a single detail band of fixed positions. The constructor
 * registers the calculated fields and lets buildCard() lay out the labels once; no data is read
 * then. For each rendering beforePrint() reads the student's row and looks up three orders with
 * NewestStudentOrder(), keeping them in members. The calculated fields hand those members to the
 * labels as if they were columns of the row. IsStudents must therefore be set before the rendering
 * starts.
 */
#include "affairs/printouts/TPrStudijuKarte.h"

#include "core/LiveRows.h"
#include "core/MyProcDates.h"
#include "core/MyProcTexts.h"
#include "core/MyProcLookups.h"
#include "core/Session.h"
#include "platform/clock/Clock.h"
#include "platform/db/Query.h"

namespace kv::affairs {

using namespace kv::report;

// Joins order heads to their lines and to the order kinds, keeps the signed ones whose kind has
// the flag set to 'T', and takes the first after sorting. The date decides and the ISN breaks a
// tie: of two orders of the same day with ISN 40 and 52, the one with 52 is returned.
StudentOrderRef NewestStudentOrder(int studentIsn, OrderKindFlag flag)
{
    // the flag column comes from this fixed list only
    QString column;
    // A column name cannot be a bound parameter, so it is put into the SQL text, while the
    // student's ISN is bound. A new flag needs its own case here, or the column name stays empty
    // and the statement is not valid SQL.
    switch (flag) {
    case OrderKindFlag::LeaveStart: column = QStringLiteral("AKADEMATVALIN_UZ"); break;
    case OrderKindFlag::LeaveEnd: column = QStringLiteral("AKADEMATVALIN_NO"); break;
    case OrderKindFlag::ProgrammeChange: column = QStringLiteral("PROGRAMMASMAINA"); break;
    }
    // A line taken off its order (DZESTS) no longer names the student.
    const kv::db::RowSet rs = kv::db::Query::select(kv::core::sessionTransaction(),
        QStringLiteral("SELECT FIRST 1 O_PAVELE_HD.ISN, O_PAVELE_HD.NUMURS, O_PAVELE_HD.DATUMS FROM O_PAVELE_HD "
                       "JOIN O_PAVELE_DT ON O_PAVELE_DT.ISPAVELE_HD = O_PAVELE_HD.ISN "
                       "JOIN N_PAVELES ON N_PAVELES.ISN = O_PAVELE_HD.ISPAVELE "
                       "WHERE O_PAVELE_HD.DATUMS_PARAKSTS IS NOT NULL "
                       "AND %2 AND O_PAVELE_DT.ISSTUDENTS = :ISSTUDENTS AND N_PAVELES.%1 = 'T' "
                       "ORDER BY O_PAVELE_HD.DATUMS DESC, O_PAVELE_HD.ISN DESC")
            .arg(column, kv::core::LiveOrderLineSql(QStringLiteral("O_PAVELE_HD"), QStringLiteral("O_PAVELE_DT"))),
        {{QStringLiteral("ISSTUDENTS"), studentIsn}});
    // No order found gives an empty number and a null date, which the callers store like a found
    // one.
    if (rs.isEmpty() || rs.value(0, QStringLiteral("ISN")).toInt() <= 0)
        return {};
    return {rs.value(0, QStringLiteral("NUMURS")).toString(), rs.value(0, QStringLiteral("DATUMS")).toDate()};
}

TPrStudijuKarte::TPrStudijuKarte()
{
    m_rep.setTitle(QStringLiteral("Studiju karte"));
    m_rep.setBeforePrint([this] { return beforePrint(); });
    // These six read the members when a label is printed, not when they are registered, so each
    // rendering shows what its own beforePrint() found. The names must match those used in
    // buildCard().
    m_rep.addCalcField(QStringLiteral("PartrauksNr"), [this](const Context&) { return m_leaveStart.number; });
    m_rep.addCalcField(QStringLiteral("PartrauksDat"), [this](const Context&) { return QVariant(m_leaveStart.date); });
    m_rep.addCalcField(QStringLiteral("AtsaksanNr"), [this](const Context&) { return m_leaveEnd.number; });
    m_rep.addCalcField(QStringLiteral("AtsaksanDat"), [this](const Context&) { return QVariant(m_leaveEnd.date); });
    m_rep.addCalcField(QStringLiteral("ParcelNr"), [this](const Context&) { return m_programmeChange.number; });
    m_rep.addCalcField(QStringLiteral("ParcelDat"),
                       [this](const Context&) { return QVariant(m_programmeChange.date); });
    buildCard();
}

QString TPrStudijuKarte::noDataText() const
{
    // The query asks for one ISN, so an empty result means that there is no such student.
    return QStringLiteral("Students nav atrasts, studiju karti drukāt nevar !!!");
}

bool TPrStudijuKarte::beforePrint()
{
    m_orgName = kv::core::InstitutionName(kv::core::sessionTransaction());
    // Left joins: a student without a district or programme still gets a full card.
    m_rep.setRows(kv::db::Query::select(kv::core::sessionTransaction(),
        QStringLiteral(
            "SELECT N_STUDENTS.PERS_KODS, N_STUDENTS.UZVARDS, N_STUDENTS.VARDS, N_STUDENTS.STUDAPL_NR, "
            "N_STUDENTS.IEPR_IZGLIT, N_STUDENTS.IEPR_GADS, N_STUDENTS.IEPR_VALSTS, N_RAJONS.GNOS AS RAJONS, "
            "N_STUDENTS.PILSETA, N_STUDENTS.ADRESE, N_STUDENTS.ZIP_NR, N_STUDENTS.IEPR_EKS_REZULT, "
            "N_STUDPROGR.GNOS AS STUDIJU_PROGR, N_STUDPROGR.KODS, N_STUDPROGR.KLASIFNOS, N_STUDPROGR.STUD_ILGUMS, "
            "N_STUDENTS.STUDIJU_VEIDS, N_STUDENTS.STUDIJU_FINANSEJUMS, N_STUDENTS.IMATRIK_NR, N_STUDENTS.IMATRIK_DAT, "
            "N_STUDENTS.LIGUMA_NR, N_STUDENTS.LIGUMA_DAT_NO, N_STUDENTS.DIPL_NOS, N_STUDENTS.DIPL_NR, "
            "N_STUDENTS.EKSMATRIK_NR, N_STUDENTS.EKSMATRIK_DAT, N_STUDENTS.EKS_LATVVAL, N_STUDENTS.EKS_SVESVAL "
            "FROM N_STUDENTS "
            "LEFT JOIN N_RAJONS ON N_RAJONS.ISN = N_STUDENTS.ISRAJONS "
            "LEFT JOIN N_STUDPROGR ON N_STUDPROGR.ISN = N_STUDENTS.ISSTUDPROGR "
            "WHERE N_STUDENTS.ISN = :ISSTUDENTS"),
        {{QStringLiteral("ISSTUDENTS"), IsStudents}}));
    // All three are looked up anew on each rendering and overwrite the old values, also with empty
    // ones. Without that, a card printed for another student could carry over the order numbers of
    // the one before.
    m_leaveStart = NewestStudentOrder(IsStudents, OrderKindFlag::LeaveStart);
    m_leaveEnd = NewestStudentOrder(IsStudents, OrderKindFlag::LeaveEnd);
    m_programmeChange = NewestStudentOrder(IsStudents, OrderKindFlag::ProgrammeChange);
    // A missing student is not refused here; the row set is simply left empty.
    return true;
}

// Positions count from the top of the band. In each section the first line stands 2 below the
// rule, lines follow 6 apart, and the next rule comes 6 after the last line: the rule at 16 is
// followed by lines at 18 and 24 and a rule at 30. A line added to a section means moving
// everything below it by 6 and raising the band's height of 186 as well.
void TPrStudijuKarte::buildCard()
{
    Band& d = m_rep.detail().setHeight(186);
    const double w = m_rep.page().contentWidth();
    const auto rule = [&](double y) { d.addHLine(y, 0, w); };
    const auto val = [](const QString& f) { return field(f); };

    // head
    d.addExpr([this](const Context&) { return m_orgName; }, {0, 0, w, 5})
        .setAlignment(Qt::AlignHCenter | Qt::AlignTop).setName(QStringLiteral("shORGNOS"));
    d.addText(QStringLiteral("Studiju karte"), {0, 6, w, 9}).setBold().setFontSize(18)
        .setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    rule(16);
    // person
    double x = AddPair(d, 0, 18, QStringLiteral("Personas kods"), QStringLiteral("PERS_KODS"), val("PERS_KODS"), 30);
    // AddPair() returns the x from which the rest of the line is placed, here after a gap of 4:
    // were it 70, the next pair would start at 74. The pairs of one line must therefore be added
    // from left to right.
    x = AddPair(d, x + 4, 18, QStringLiteral("Vārds :"), QStringLiteral("VARDS"), val("VARDS"), 45);
    AddPair(d, x + 4, 18, QStringLiteral("Uzvārds :"), QStringLiteral("UZVARDS"), val("UZVARDS"), 45);
    AddPair(d, 0, 24, QStringLiteral("Studenta apliecības numurs :"), QStringLiteral("STUDAPL_NR"), val("STUDAPL_NR"), 60);
    rule(30);
    // previous education
    AddPair(d, 0, 32, QStringLiteral("Iepriekšējā izglītība :"), QStringLiteral("IEPR_IZGLIT"),
            [](const Context& c) { return kv::core::EducationLevelText(IntOf(c, QStringLiteral("IEPR_IZGLIT"))); }, 140);
    x = AddPair(d, 0, 38, QStringLiteral("Izglītības iegūšanas gads :"), QStringLiteral("IEPR_GADS"), val("IEPR_GADS"), 20);
    AddPair(d, x + 4, 38, QStringLiteral("Izglītības iegūšanas valsts :"), QStringLiteral("IEPR_VALSTS"),
            val("IEPR_VALSTS"), 60);
    rule(44);
    // residence
    x = AddPair(d, 0, 46, QStringLiteral("Rajons :"), QStringLiteral("RAJONS"), val("RAJONS"), 70);
    AddPair(d, x + 4, 46, QStringLiteral("Pagasts/pilsēta :"), QStringLiteral("PILSETA"), val("PILSETA"), 60);
    // Address and postal code share one cell. Only the address is trimmed, so that a padded value
    // leaves a single space between them: " ABC " with "123" prints as "ABC 123".
    AddPair(d, 0, 52, QStringLiteral("Adrese :"), QStringLiteral("ADRESE"), [](const Context& c) {
        return c.text(QStringLiteral("ADRESE")).trimmed() + u' ' + c.text(QStringLiteral("ZIP_NR"));
    }, 170);
    rule(58);
    // centralised exam results: the text stretches and pushes the rest down
    AddCaption(d, QStringLiteral("Studējošais imatrikulēts uz Valsts centralizēto eksāmenu rezultātu pamata :"),
               {0, 60, w, 5});
    AddValue(d, QStringLiteral("IEPR_EKS_REZULT"), {0, 66, w, 5}).setAutoStretch().setMultiLine();
    rule(72);
    // school-leaving certificate
    AddCaption(d, QStringLiteral("Studējošais imatrikulēts uz vidējās izglītības atestāta atzīmju pamata :"),
               {0, 74, w, 5});
    x = AddPair(d, 0, 80, QStringLiteral("latviešu valodā :"), QStringLiteral("EKS_LATVVAL"), val("EKS_LATVVAL"), 35);
    AddPair(d, x + 4, 80, QStringLiteral("svešvalodā :"), QStringLiteral("EKS_SVESVAL"), val("EKS_SVESVAL"), 35);
    rule(86);
    // programme
    AddCaption(d, QStringLiteral(" Studiju programma "), {0, 88, 60, 5}).setBold();
    AddPair(d, 0, 94, QStringLiteral("Nosaukums :"), QStringLiteral("STUDIJU_PROGR"), val("STUDIJU_PROGR"), 165);
    x = AddPair(d, 0, 100, QStringLiteral("Klasifikācijas kods :"), QStringLiteral("KODS"), val("KODS"), 30);
    // The classification name has no caption of its own and takes what the code leaves of the
    // line. With w = 190 and x = 80 it starts at 82, is 108 wide and ends exactly at 190.
    AddValue(d, QStringLiteral("KLASIFNOS"), {x + 2, 100, w - x - 2, 5});
    AddPair(d, 0, 106, QStringLiteral("Ilgums :"), QStringLiteral("STUD_ILGUMS"), val("STUD_ILGUMS"), 20);
    // The label is found by the name given to AddPair() just above, so both must be changed
    // together. The format gives the duration one decimal, so that half years show.
    d.label(QStringLiteral("STUD_ILGUMS"))->setFormat(QStringLiteral("0.0"));
    // Study mode and funding are stored as numbers, as is the earlier education above, and are
    // turned into words while printing; a plain field() would print the number.
    x = AddPair(d, 0, 112, QStringLiteral("Studiju veids :"), QStringLiteral("STUDIJU_VEIDS"),
                [](const Context& c) { return kv::core::StudyModeText(IntOf(c, QStringLiteral("STUDIJU_VEIDS"))); }, 45);
    AddPair(d, x + 4, 112, QStringLiteral("Finasējums :"), QStringLiteral("STUDIJU_FINANSEJUMS"), [](const Context& c) {
        return kv::core::FundingText(IntOf(c, QStringLiteral("STUDIJU_FINANSEJUMS")));
    }, 50);
    rule(118);
    // matriculation and contract
    x = AddPair(d, 0, 120, QStringLiteral("Imatrikulācijas rīkojuma numurs :"), QStringLiteral("IMATRIK_NR"),
                val("IMATRIK_NR"), 35);
    AddPair(d, x + 4, 120, QStringLiteral("Imatrikulācijas datums :"), QStringLiteral("IMATRIK_DAT"),
            val("IMATRIK_DAT"), 25);
    x = AddPair(d, 0, 126, QStringLiteral("Līguma ar studējošo Nr :"), QStringLiteral("LIGUMA_NR"), val("LIGUMA_NR"), 45);
    AddPair(d, x + 4, 126, QStringLiteral("Līguma ar studējoš datums :"), QStringLiteral("LIGUMA_DAT_NO"),
            val("LIGUMA_DAT_NO"), 25);
    rule(132);
    // academic leave
    x = AddPair(d, 0, 134, QStringLiteral("Studiju pārtraukšanas rīkojuma Nr :"), QStringLiteral("PartrauksNr"),
                val("PartrauksNr"), 35);
    // The leave and programme-change values are calculated fields filled from the order lookups,
    // so they are not in the SELECT of beforePrint().
    AddPair(d, x + 4, 134, QStringLiteral("datums :"), QStringLiteral("PartrauksDat"), val("PartrauksDat"), 25);
    x = AddPair(d, 0, 140, QStringLiteral("Studiju atsākšanas rīkojuma Nr :"), QStringLiteral("AtsaksanNr"),
                val("AtsaksanNr"), 35);
    AddPair(d, x + 4, 140, QStringLiteral("datums :"), QStringLiteral("AtsaksanDat"), val("AtsaksanDat"), 25);
    rule(146);
    // change of programme
    x = AddPair(d, 0, 148, QStringLiteral("Pārcelšana citā stud. programmā rīkojuma Nr :"), QStringLiteral("ParcelNr"),
                val("ParcelNr"), 35);
    AddPair(d, x + 4, 148, QStringLiteral("datums :"), QStringLiteral("ParcelDat"), val("ParcelDat"), 25);
    rule(154);
    // diploma and exmatriculation
    AddPair(d, 0, 156, QStringLiteral("Izsniegtā diploma nosaukums :"), QStringLiteral("DIPL_NOS"), val("DIPL_NOS"), 135);
    AddPair(d, 0, 162, QStringLiteral("Izsniegtā diploma sērija un Nr :"), QStringLiteral("DIPL_NR"), val("DIPL_NR"), 60);
    // Unlike leave and programme change, the exmatriculation number and date come from the
    // student's own row, as the matriculation ones do; no order is looked up for them.
    x = AddPair(d, 0, 168, QStringLiteral("Eksmatrikulācijas rīkojuma numurs :"), QStringLiteral("EKSMATRIK_NR"),
                val("EKSMATRIK_NR"), 35);
    AddPair(d, x + 4, 168, QStringLiteral("datums"), QStringLiteral("EKSMATRIK_DAT"), val("EKSMATRIK_DAT"), 25);
    // The last rule. The date below it is worked out when the card prints, not when the layout is
    // built, and ends at 183, inside the band's 186.
    rule(174);
    // foot
    d.addExpr([](const Context&) { return kv::core::DateLvText(kv::clock::today()); }, {0, 178, 100, 5})
        .setName(QStringLiteral("shDatums"));
}

} // namespace kv::affairs
