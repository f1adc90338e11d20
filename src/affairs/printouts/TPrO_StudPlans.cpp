/*
 * Prints the courses planned for a student as numbered tables, one for each study year and
 * semester. The constructor lays out the bands once and registers the calculated fields; the
 * before-print callback reads the institution name and the rows afresh for the IsStudents set at
 * that moment. The query's sort order and the group key belong together: rows of one semester have
 * to arrive next to each other to form one group.
 */
#include "affairs/printouts/TPrO_StudPlans.h"

#include "affairs/printouts/SemesterGradePrintout.h"
#include "core/MyProcLookups.h"
#include "core/MyProcStatus.h"
#include "core/MyProcTexts.h"
#include "core/Session.h"
#include "platform/db/Query.h"

namespace kv::affairs {

using namespace kv::report;

TPrO_StudPlans::TPrO_StudPlans()
{
    m_rep.setTitle(QStringLiteral("Studiju plāns"));
    m_rep.setBeforePrint([this] {
        // Read at each print, not at construction, because the form is kept between students. The
        // title label reaches the member through its captured this.
        m_orgName = kv::core::InstitutionName(kv::core::sessionTransaction());
        // the programme left-joined: a student without one still gets the plan
        m_rep.setRows(kv::db::Query::select(kv::core::sessionTransaction(),
            QStringLiteral(
                "SELECT N_STUDENTS.VARDS AS STUD_VARDS, N_STUDENTS.UZVARDS AS STUD_UZVARDS, N_STUDENTS.STUDAPL_NR, "
                "N_STUDENTS.STUDIJU_VEIDS, N_STUDENTS.PERS_KODS, N_STUDENTS.KURSS, N_STUDENTS.GRUPA, "
                "N_STUDENTS.ISSTUDPROGR, N_STUDKURSS.KODS, N_STUDKURSS.GNOS AS STUDKURSS, O_STUDPLANI.KONTR_VEIDS, "
                "O_STUDPLANI.KREDITPUNKTI, O_STUDPLANI.ECTS_PUNKTI, O_STUDPLANI.SEMESTRIS, O_STUDPLANI.MAC_GADS, "
                "N_STUDPROGR.GNOS AS STUDPROGR "
                "FROM O_STUDPLANI "
                "JOIN N_STUDENTS ON N_STUDENTS.ISN = O_STUDPLANI.ISSTUDENTS "
                "LEFT JOIN N_STUDPROGR ON N_STUDPROGR.ISN = N_STUDENTS.ISSTUDPROGR "
                "JOIN N_STUDKURSS ON N_STUDKURSS.ISN = O_STUDPLANI.ISSTUDKURSS "
                "WHERE N_STUDENTS.ISN = :ISSTUDENTS "
                "ORDER BY O_STUDPLANI.MAC_GADS, O_STUDPLANI.SEMESTRIS, N_STUDKURSS.GNOS, O_STUDPLANI.ISN"),
            {{QStringLiteral("ISSTUDENTS"), IsStudents}}));
        // True even when the query found nothing; the empty case is answered by noDataText.
        return true;
    });
    // SubjectText and StudentNameText are shared with the semester grade printouts and get nothing
    // but the row context, so the column aliases in the query above have to keep the names they
    // look for.
    m_rep.addCalcField(QStringLiteral("Prieksmets"), [](const Context& c) { return SubjectText(c); });
    m_rep.addCalcField(QStringLiteral("StudVardsUzvards"), [](const Context& c) { return StudentNameText(c); });
    m_rep.addCalcField(QStringLiteral("StudijuVeidsVardiem"), [](const Context& c) {
        return kv::core::StudyModeText(IntOf(c, QStringLiteral("STUDIJU_VEIDS")));
    });
    // the course year of the semester by the programme, not the student's KURSS
    m_rep.addCalcField(QStringLiteral("ShKurss"), [](const Context& c) {
        // ISSTUDPROGR is in the SELECT for this lookup and is not printed itself.
        return kv::core::CourseYearOfSemester(IntOf(c, QStringLiteral("ISSTUDPROGR")), IntOf(c, QStringLiteral("SEMESTRIS")));
    });

    const double w = m_rep.page().contentWidth();
    // The last pair stands at 32, which leaves it 6 of the 38; one more line in the title needs a
    // greater height.
    Band& t = m_rep.titleBand().setHeight(38);
    t.addExpr([this](const Context&) { return m_orgName; }, {0, 0, w, 6}).setFontSize(12)
        .setAlignment(Qt::AlignHCenter | Qt::AlignTop).setName(QStringLiteral("ORGNOS"));
    t.addText(QStringLiteral("Studiju plāns"), {0, 7, w, 8}).setBold().setFontSize(16).setAlignment(Qt::AlignHCenter);
    AddPair(t, 0, 17, QStringLiteral("Students :"), QStringLiteral("StudVardsUzvards"), field("StudVardsUzvards"), 80);
    AddPair(t, 110, 17, QStringLiteral("Studiju veids:"), QStringLiteral("StudijuVeidsVardiem"),
            field("StudijuVeidsVardiem"), 50);
    AddPair(t, 0, 22, QStringLiteral("Personas kods :"), QStringLiteral("PERS_KODS"), field("PERS_KODS"), 40);
    // AddPair returns an x position, and "Grupa:" goes 4 further right, so no width of caption or
    // value has to be worked out here.
    const double x = AddPair(t, 110, 22, QStringLiteral("Kurss:"), QStringLiteral("ShKurss"), field("ShKurss"), 10);
    AddPair(t, x + 4, 22, QStringLiteral("Grupa:"), QStringLiteral("GRUPA"), field("GRUPA"), 30);
    AddPair(t, 0, 27, QStringLiteral("Studenta apl. nr.:"), QStringLiteral("STUDAPL_NR"), field("STUDAPL_NR"), 40);
    AddPair(t, 0, 32, QStringLiteral("Studiju programma:"), QStringLiteral("STUDPROGR"), field("STUDPROGR"), 150);

    // Caption, left edge and width. Each left edge is the sum of the widths before it (10 + 100 =
    // 110, then 130 and 150), and the last column ends at 190. The detail cells below repeat these
    // edges as plain numbers, so a moved column has to be changed in both places.
    const QList<Column> columns = {{QStringLiteral("Nr."), 0, 10},
                                   {QStringLiteral("Studiju kursa šifrs un nosaukums"), 10, 100},
                                   {QStringLiteral("Kredit punkti"), 110, 20},
                                   {QStringLiteral("ECTS"), 130, 20},
                                   {QStringLiteral("Kontroles veids"), 150, 40}};
    AddColumnCaptions(m_rep.columnHeader().setHeight(6), columns, 6, 9);

    // one group per study year and semester; the numbering starts in each
    Group& g = m_rep.addGroup([](const Context& c) {
        // Year and semester are joined into one key: 2024 and 1 give "20241", so a change in
        // either one starts a new group.
        return c.text(QStringLiteral("MAC_GADS")) + c.text(QStringLiteral("SEMESTRIS"));
    });
    // Bound to g so that the count restarts with it: after a semester of six courses the next one
    // begins at 1, not 7.
    m_rep.addCount(QStringLiteral("Nr"), &g);
    Band& gh = g.header().setHeight(7);
    const double gx = AddPair(gh, 0, 1.5, QStringLiteral("Mācību gads:"), QStringLiteral("MAC_GADS"), field("MAC_GADS"), 25);
    AddPair(gh, gx + 6, 1.5, QStringLiteral("Semestris :"), QStringLiteral("SEMESTRIS"), field("SEMESTRIS"), 15);

    Band& d = m_rep.detail().setHeight(5);
    // Finds the running count by the name given to addCount. The cells are one narrower than their
    // columns (9 of 10, 99 of 100, 19 of 20) to keep neighbours apart; the last one uses its full
    // 40.
    d.addExpr(aggregate(QStringLiteral("Nr")), {0, 0.5, 9, 4}).setFontSize(9).setName(QStringLiteral("Nr"));
    d.addField(QStringLiteral("Prieksmets"), {10, 0.5, 99, 4}).setFontSize(9).setAutoStretch()
        .setName(QStringLiteral("Prieksmets"));
    d.addField(QStringLiteral("KREDITPUNKTI"), {110, 0.5, 19, 4}).setFontSize(9).setFormat(QStringLiteral("0"))
        .setName(QStringLiteral("KREDITPUNKTI"));
    d.addField(QStringLiteral("ECTS_PUNKTI"), {130, 0.5, 19, 4}).setFontSize(9).setName(QStringLiteral("ECTS_PUNKTI"));
    d.addExpr([](const Context& c) { return kv::core::AssessmentTypeText(IntOf(c, QStringLiteral("KONTR_VEIDS"))); },
              {150, 0.5, 40, 4}).setFontSize(9).setName(QStringLiteral("KontrVeids"));

    // Room for the rule and two signature lines, the second of which ends at 16 + 5 = 21.
    Band& s = m_rep.summary().setHeight(24);
    s.addHLine(0, 0, w);
    s.addText(QStringLiteral("Metodiķe:"), {10, 8, 25, 5});
    s.addText(QStringLiteral("________________________________"), {37, 8, 70, 5});
    s.addText(QStringLiteral("Students:"), {10, 16, 25, 5});
    s.addText(QStringLiteral("________________________________"), {37, 16, 70, 5});
}

QString TPrO_StudPlans::noDataText() const
{
    // The name is looked up by key because there is no row to take it from.
    return QStringLiteral("Studentam %1 nav studiju plāna !!!").arg(kv::core::StudentName(kv::core::sessionTransaction(), IsStudents));
}

} // namespace kv::affairs
