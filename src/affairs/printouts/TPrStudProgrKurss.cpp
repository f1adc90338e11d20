/*
 * Prints the course list of one programme on landscape pages, sorted by semester and taking three
 * lines per course. The constructor builds the layout once: one column list sets the captions and
 * the course cells, and two code tables turn stored numbers into short texts. Before each print
 * the callback reads the institution name and the rows for the current IsStudProgr. The
 * programme's data in the title comes from those same rows, so it needs no query of its own.
 */
#include "affairs/printouts/TPrStudProgrKurss.h"

#include "core/MyProcLookups.h"
#include "core/Session.h"
#include "platform/db/Query.h"

#include <map>

namespace kv::affairs {

using namespace kv::report;

namespace {

// Texts for the IZVELE codes 0 to 5. The map is built on the first call and the same object is
// returned from then on; codes without an entry are left to mapCode.
const std::map<int, QString>& choiceTexts()
{
    static const std::map<int, QString> texts = {
        {0, QStringLiteral("Vispārizgl.")},   {1, QStringLiteral("Nozares")},
        {2, QStringLiteral("Izvēles")},       {3, QStringLiteral("Prakse-D")},
        {4, QStringLiteral("Nosl.pārbaud.")}, {5, QStringLiteral("Prakse-A")},
    };
    return texts;
}

// Texts for the KONTR_VEIDS codes 0 to 3, kept separate from AssessmentTypeText, which the study
// plan form uses for its column of that name.
const std::map<int, QString>& controlTexts()
{
    static const std::map<int, QString> texts = {
        {0, QStringLiteral("E")},
        {1, QStringLiteral("I-ar atz.")},
        {2, QStringLiteral("D")},
        {3, QStringLiteral("I-bez atz.")},
    };
    return texts;
}

} // namespace

TPrStudProgrKurss::TPrStudProgrKurss()
{
    m_rep.setTitle(QStringLiteral("Studiju programmas kursi"));
    // Set before contentWidth is read below, since the title and the rule under each course take
    // their width from the page.
    m_rep.setLandscape();
    m_rep.setBeforePrint([this] {
        m_orgName = kv::core::InstitutionName(kv::core::sessionTransaction());
        // The programme's columns repeat in every row. The inner join gives no rows for a
        // programme without courses, and noDataText then supplies the message. ISN comes last in
        // the sort so that courses equal in all other keys keep a fixed order.
        m_rep.setRows(kv::db::Query::select(kv::core::sessionTransaction(),
            QStringLiteral(
                "SELECT N_STUDKURSS.KODS, N_STUDKURSS.GNOS AS STUDKURSS_GNOS, N_STUDKURSS.KREDITPUNKTI, "
                "N_STUDKURSS.ECTS_PUNKTI, N_STUDKURSS.SEMESTRIS, N_STUDKURSS.IZVELE, N_STUDKURSS.KONTR_VEIDS, "
                "N_STUDKURSS.PASNIEDZEJI, N_STUDKURSS.STUNDAS, N_STUDKURSS.DIPL_ORDER_BY, N_STUDKURSS.DIPL_ORDER_BY_EN, "
                "N_STUDPROGR.GNOS AS STUDPROGR_GNOS, N_STUDPROGR.KODS AS STUDPROGR_KODS, "
                "N_STUDPROGR.KREDITPUNKTI AS STUDPROGR_KREDITP, N_STUDPROGR.INOS AS STUDPROGR_INOS "
                "FROM N_STUDKURSS JOIN N_STUDPROGR ON N_STUDPROGR.ISN = N_STUDKURSS.ISSTUDPROGR "
                "WHERE N_STUDKURSS.ISSTUDPROGR = :ISSTUDPROGR "
                "ORDER BY N_STUDKURSS.SEMESTRIS, N_STUDKURSS.IZVELE, N_STUDKURSS.KODS, N_STUDKURSS.GNOS, N_STUDKURSS.ISN"),
            {{QStringLiteral("ISSTUDPROGR"), IsStudProgr}}));
        return true;
    });
    // The cells print these fields in place of the numbers: an IZVELE of 2 shows as "Izvēles".
    m_rep.addCalcField(QStringLiteral("ShIzvele"), mapCode(QStringLiteral("IZVELE"), choiceTexts()));
    m_rep.addCalcField(QStringLiteral("ShKontrVeids"), mapCode(QStringLiteral("KONTR_VEIDS"), controlTexts()));

    const double w = m_rep.page().contentWidth();
    Band& t = m_rep.titleBand().setHeight(24);
    t.addExpr([this](const Context&) { return m_orgName; }, {0, 0, w, 5})
        .setAlignment(Qt::AlignHCenter | Qt::AlignTop).setName(QStringLiteral("shORGNOS"));
    AddPair(t, 0, 7, QStringLiteral("Studiju programma :"), QStringLiteral("STUDPROGR_GNOS"), field("STUDPROGR_GNOS"), 200);
    // Finds the value label by the name passed to AddPair just above, so the two strings have to
    // stay equal; the result is dereferenced at once.
    t.label(QStringLiteral("STUDPROGR_GNOS"))->setBold();
    const double x = AddPair(t, 0, 12, QStringLiteral("Īsais nosaukums :"), QStringLiteral("STUDPROGR_INOS"),
                             field("STUDPROGR_INOS"), 50);
    AddPair(t, x + 6, 12, QStringLiteral("Kods :"), QStringLiteral("STUDPROGR_KODS"), field("STUDPROGR_KODS"), 40);
    AddPair(t, 0, 17, QStringLiteral("Kredītpunkti :"), QStringLiteral("STUDPROGR_KREDITP"), field("STUDPROGR_KREDITP"), 30);

    // The left edges add up from the widths (22 + 80 = 102, then 118 and so on), and the last
    // column ends at 203 + 74 = 277. The cells refer to these entries by index, so inserting a
    // column shifts the numbers used below.
    const QList<Column> columns = {
        {QStringLiteral("Kods"), 0, 22},         {QStringLiteral("Studiju kursa nosaukums"), 22, 80},
        {QStringLiteral("Kredītp."), 102, 16},   {QStringLiteral("ECTS"), 118, 16},
        {QStringLiteral("Sem."), 134, 10},       {QStringLiteral("Izvēle"), 144, 24},
        {QStringLiteral("Kontr.veids"), 168, 20}, {QStringLiteral("Stundas"), 188, 15},
        {QStringLiteral("Pasniedzēji"), 203, 74},
    };
    AddColumnCaptions(m_rep.columnHeader().setHeight(6), columns, 6, 9);

    // three lines per course: the course, then its two diploma grouping texts
    Band& d = m_rep.detail().setHeight(14);
    // Puts a field into column i at height y, one narrower than the column: i = 1 gives left 22
    // and width 79. The label takes the field's name, and the returned reference lets the caller
    // add stretching, format or alignment.
    const auto cell = [&](int i, const QString& name, double y) -> Label& {
        return d.addField(name, {columns[i].left, y, columns[i].width - 1, 4}).setFontSize(9).setName(name);
    };
    cell(0, QStringLiteral("KODS"), 0.5);
    // long course names and teacher lists take more lines; the row grows
    cell(1, QStringLiteral("STUDKURSS_GNOS"), 0.5).setAutoStretch();
    cell(2, QStringLiteral("KREDITPUNKTI"), 0.5).setFormat(QStringLiteral("0.00")).setAlignment(Qt::AlignRight);
    cell(3, QStringLiteral("ECTS_PUNKTI"), 0.5).setFormat(QStringLiteral("0.00")).setAlignment(Qt::AlignRight);
    cell(4, QStringLiteral("SEMESTRIS"), 0.5);
    cell(5, QStringLiteral("ShIzvele"), 0.5);
    cell(6, QStringLiteral("ShKontrVeids"), 0.5);
    cell(7, QStringLiteral("STUNDAS"), 0.5);
    cell(8, QStringLiteral("PASNIEDZEJI"), 0.5).setAutoStretch();
    // Spans 144 to 187, below the "Izvēle" and "Kontr.veids" cells, so that the caption stands
    // right before its text in column 8. The English line further down repeats the arrangement.
    d.addText(QStringLiteral("Grupēšana LV"), {144, 5, 43, 4}).setFontSize(9).setAlignment(Qt::AlignRight);
    cell(8, QStringLiteral("DIPL_ORDER_BY"), 5);
    d.addText(QStringLiteral("Grupēšana EN"), {144, 9.5, 43, 4}).setFontSize(9).setAlignment(Qt::AlignRight);
    cell(8, QStringLiteral("DIPL_ORDER_BY_EN"), 9.5);
    // At the band's set height, just below the third line, which ends at 9.5 + 4 = 13.5.
    d.addHLine(14, 0, w, 0.1);
}

QString TPrStudProgrKurss::noDataText() const
{
    // A fixed text: unlike the study plan's message it does no lookup and names no programme.
    return QStringLiteral("Studiju programmai nav studiju kursu !!!");
}

} // namespace kv::affairs
