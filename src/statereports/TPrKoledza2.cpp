/*
 * Lays out the two sections of the college report: a table of study groups with totals, then
 * fourteen rows of student movement. The constructor builds the bands once, while the members are
 * still empty; the lambdas put into the bands read the members when a page is printed. Before a
 * section prints, its own step runs the queries for the current period and financing and sets the
 * number of rows. The three public fields must therefore be set before a preview or a layout.
 */
#include "statereports/TPrKoledza2.h"

#include "core/Session.h"
#include "platform/clock/Clock.h"
#include "statereports/StatDefinitions.h"
#include "statereports/StatLayout.h"

namespace kv::statereports {

using namespace kv::report;

namespace {

// Left edge and width of one column. In the table below each left edge is the sum of the widths
// before it, and the last column ends at 176 + 14 = 190; a changed width means moving every column
// to its right.
struct Col {
    double left, width;
};
// columns A, 1 … 8 of section 1
const Col kCols[] = {{0, 10}, {10, 25}, {35, 60}, {95, 18}, {113, 15}, {128, 20}, {148, 14}, {162, 14}, {176, 14}};

// Takes the column's place and width from kCols, the vertical place from the caller: colRect(3, 7,
// 18) gives left 95, top 7, width 18, height 18. The index is not checked and must be 0 to 8.
QRectF colRect(int i, double y, double h)
{
    return {kCols[i].left, y, kCols[i].width, h};
}

} // namespace

TPrKoledza2::TPrKoledza2()
{
    m_all.setTitle(QStringLiteral("Pārskats KOLEDžA-2"));
    // The sections print in the order they are added.
    m_all.add(m_rep1);
    m_all.add(m_rep2);
    buildSection1();
    buildSection2();
}

PreviewResult TPrKoledza2::Preview()
{
    return ShowPreview(m_all);
}

void TPrKoledza2::buildSection1()
{
    m_rep1.setTitle(QStringLiteral("Pārskats KOLEDžA-2"));
    m_rep1.setPrintIfEmpty(true);
    // Runs before the bands of section 1, so the title already finds the institution's data and
    // the totals find the groups.
    m_rep1.setBeforePrint([this] {
        auto& tr = kv::core::sessionTransaction();
        const Institution inst = ReadInstitution(tr);
        m_orgName = inst.orgName;
        m_regNr = inst.regNrEducation;
        m_director = inst.directorName;
        m_phone = inst.directorPhone;
        m_groups = Koledza2Groups(tr, request());
        // The source gives only the number of rows, and its field lookup returns an empty value:
        // the cells read m_groups by row number. m_groups must therefore be filled first.
        m_rep1.setSource(rowsFrom(static_cast<int>(m_groups.size()), [](int, const QString&) { return QVariant(); }));
        return true;
    });

    Band& t = m_rep1.titleBand().setHeight(62);
    Text(t, QStringLiteral("Reģistrācijas Nr. Izglītības iestāžu reģistrā"), {0, 0, 70, 5});
    // A lambda, not a fixed text: the band is built in the constructor, when m_regNr is still
    // empty. The same holds for the other institution fields.
    t.addExpr([this](const Context&) { return m_regNr; }, {70, 0, 50, 5}).setBold().setFontSize(9).setName(QStringLiteral("REG_NR_IZGLIT"));
    Text(t, QStringLiteral("Iestādes nosaukums"), {0, 5, 70, 5});
    t.addExpr([this](const Context&) { return m_orgName; }, {70, 5, 120, 5}).setBold().setFontSize(9).setName(QStringLiteral("ORGNOS"));
    Text(t, QStringLiteral("Direktors"), {0, 10, 70, 5});
    t.addExpr([this](const Context&) { return m_director; }, {70, 10, 60, 5}).setBold().setFontSize(9).setName(QStringLiteral("DIREKT_FIO"));
    Text(t, QStringLiteral("Tālrunis"), {0, 15, 70, 5});
    t.addExpr([this](const Context&) { return m_phone; }, {70, 15, 60, 5}).setBold().setFontSize(9).setName(QStringLiteral("DIREKT_TEL"));
    Text(t, QStringLiteral("APSTIPRINĀTS"), {120, 0, 70, 5}, 9, true);
    Text(t, QStringLiteral("ar Izglītības un zinātnes ministrijas 2011. gada 25.jūlija  rīkojumu Nr.353"), {120, 5, 70, 9}, 8);
    Text(t, QStringLiteral("VEIDLAPA nr. KOLEDŽA-2  3 reizes gadā"), {120, 15, 70, 5}, 9, true);
    Text(t, QStringLiteral("Iesniedz: Koledža līdz 05.10., 05.01., 05.07."), {0, 22, 100, 5});
    Text(t, QStringLiteral("Izglītības un zinātnes ministrijas"), {110, 22, 80, 4.5});
    Text(t, QStringLiteral("Augstākās izglītības, zinātnes "), {110, 26.5, 80, 4.5});
    t.addExpr([](const Context&) { return QStringLiteral("un inovācijas departamentam, t.") + MinistryPhone(); },
              {110, 31, 80, 4.5}).setFontSize(9).setName(QStringLiteral("Adresats"));
    Text(t, QStringLiteral("KOLEDŽAS PĀRSKATS"), {0, 38, 190, 7}, 12, true, Qt::AlignCenter);
    t.addExpr([this](const Context&) { return Koledza2Heading(request()); }, {0, 47, 190, 10})
        .setBold().setFontSize(10).setWordWrap().setName(QStringLiteral("lbHead1"));

    Band& h = m_rep1.columnHeader().setHeight(30);
    Cell(h, QStringLiteral("."), colRect(0, 0, 25));
    Cell(h, QStringLiteral("Mācību grupa teorētiskā"), colRect(1, 0, 25));
    Cell(h, QStringLiteral("Studiju programmas nosaukums"), colRect(2, 0, 25));
    // Spans columns 3 to 5, 18 + 15 + 20 = 53; "Studentu skaits" spans columns 6 to 8, 3 × 14 =
    // 42. The headings under them run from 7 to 25. Columns 7 and 8 start only at 13, because
    // "tajā skaitā" takes 7 to 13. The letters fill 25 to 30, the height of the band.
    Cell(h, QStringLiteral("Studiju"), {kCols[3].left, 0, 53, 7});
    Cell(h, QStringLiteral("sākums (gads, mēnesis)"), colRect(3, 7, 18), 7);
    Cell(h, QStringLiteral("ilgums (gadi)"), colRect(4, 7, 18), 7);
    Cell(h, QStringLiteral("beigas (gads, menesis)"), colRect(5, 7, 18), 7);
    Cell(h, QStringLiteral("Studentu skaits"), {kCols[6].left, 0, 42, 7});
    Cell(h, QStringLiteral("kopā"), colRect(6, 7, 18), 7);
    Cell(h, QStringLiteral("tajā skaitā"), {kCols[7].left, 7, 28, 6}, 7);
    Cell(h, QStringLiteral("sievietes"), colRect(7, 13, 12), 7);
    Cell(h, QStringLiteral("dzīvo dien. viesn"), colRect(8, 13, 12), 7);
    const char* const letters[] = {"A", "1", "2", "3", "4", "5", "6", "7", "8"};
    for (int i = 0; i < 9; ++i)
        Cell(h, QString::fromLatin1(letters[i]), colRect(i, 25, 5));

    Band& d = m_rep1.detail().setHeight(6);
    // with no groups the report still prints its header and totals, and no row
    d.setBeforePrint([this](Band&, const Context& c) { return c.row() >= 0 && c.row() < m_groups.size(); });
    // Gives the group of the printed row, or one shared empty group when the row is outside the
    // list, so a cell worked out with no row behind it never indexes past m_groups. The empty
    // group is static because a reference to it is returned.
    const auto g = [this](const Context& c) -> const Koledza2Group& {
        static const Koledza2Group none;
        return c.row() >= 0 && c.row() < m_groups.size() ? m_groups[c.row()] : none;
    };
    // Rows are numbered from 101: the first group prints 101, the third 103.
    Cell(d, [](const Context& c) { return QString::number(101 + c.row()); }, colRect(0, 0, 6), QStringLiteral("lbNumurs"));
    Cell(d, [g](const Context& c) { return g(c).groupText(); }, colRect(1, 0, 6), QStringLiteral("MacGrupa"));
    Cell(d, [g](const Context& c) { return g(c).programmeName; }, colRect(2, 0, 6), QStringLiteral("GNOS"), 8,
         Qt::AlignLeft | Qt::AlignVCenter).setAutoStretch();
    Cell(d, [g](const Context& c) { return g(c).startText(); }, colRect(3, 0, 6), QStringLiteral("SakGads"));
    Cell(d, [g](const Context& c) { return g(c).lengthText(); }, colRect(4, 0, 6), QStringLiteral("STUD_ILGUMS"));
    Cell(d, [g](const Context& c) { return g(c).endText(); }, colRect(5, 0, 6), QStringLiteral("BeiguGads"));
    Cell(d, [g](const Context& c) { return QString::number(g(c).total); }, colRect(6, 0, 6), QStringLiteral("SKAITS_KOPA"));
    Cell(d, [g](const Context& c) { return QString::number(g(c).women); }, colRect(7, 0, 6), QStringLiteral("StSievietes"));
    Cell(d, [g](const Context& c) { return QString::number(g(c).dormitory); }, colRect(8, 0, 6),
         QStringLiteral("StDzivoDienViesn"));

    Band& s = m_rep1.summary().setHeight(7);
    Text(s, QStringLiteral("Koledžā kopā:"), {kCols[2].left, 0, 60, 6}, 9, true);
    // Makes the total of one number column from a pointer to a Koledza2Group member. The inner
    // lambda adds up m_groups when the summary prints, so groups with 12, 20 and 8 students print
    // 40. `field` is captured by value, since the outer call has long returned by then.
    const auto sum = [this](int Koledza2Group::*field) {
        return [this, field](const Context&) {
            int n = 0; // a sum over no groups prints 0
            for (const Koledza2Group& grp : m_groups)
                n += grp.*field;
            return QString::number(n);
        };
    };
    Cell(s, sum(&Koledza2Group::total), colRect(6, 0, 6), QStringLiteral("SumKopa"));
    Cell(s, sum(&Koledza2Group::women), colRect(7, 0, 6), QStringLiteral("SumSievietes"));
    Cell(s, sum(&Koledza2Group::dormitory), colRect(8, 0, 6), QStringLiteral("SumViesn"));
}

void TPrKoledza2::buildSection2()
{
    m_rep2.setTitle(QStringLiteral("Pārskats KOLEDžA-2"));
    m_rep2.setBeforePrint([this] {
        m_movement = Koledza2MovementCounts(kv::core::sessionTransaction(), request());
        // Section 2 has a fixed fourteen rows, codes 201 to 214, whatever the counts are; the
        // cells work out the code from the row number.
        m_rep2.setSource(rowsFrom(14, [](int, const QString&) { return QVariant(); }));
        return true;
    });
    Band& t = m_rep2.titleBand().setHeight(18);
    Text(t, QStringLiteral("2. Studentu kustība laika periodos:"), {0, 0, 80, 6}, 10, true);
    t.addExpr([this](const Context&) {
        return AtskDatNo.toString(QStringLiteral("dd.MM.yyyy")) + u'-' + AtskDatLidz.toString(QStringLiteral("dd.MM.yyyy"));
    }, {80, 0, 60, 6}).setBold().setFontSize(10).setName(QStringLiteral("lbPeriods"));
    Cell(t, QStringLiteral(""), {0, 7, 15, 6});
    Cell(t, QStringLiteral("Rādītāja nosaukums"), {15, 7, 145, 6});
    Cell(t, QStringLiteral("Kopā"), {160, 7, 30, 6});
    Cell(t, QStringLiteral("A"), {0, 13, 15, 5});
    Cell(t, QStringLiteral("B"), {15, 13, 145, 5});
    Cell(t, QStringLiteral("C"), {160, 13, 30, 5});

    Band& d = m_rep2.detail().setHeight(6);
    Cell(d, [](const Context& c) { return QString::number(201 + c.row()); }, {0, 0, 15, 6}, QStringLiteral("Rinda"));
    // The caption follows from the code. For 01.02.2024 to 29.02.2024, row 0 (code 201) ends with
    // 01.02.2024 and row 13 (code 214) with 29.02.2024. Rows 7 to 12 (codes 208 to 213) are
    // indented as parts of the count above them.
    Cell(d, [this](const Context& c) {
        const int code = 201 + c.row();
        QString caption = Koledza2MovementCaption(code);
        if (code == 201)
            caption += u' ' + AtskDatNo.toString(QStringLiteral("dd.MM.yyyy"));
        if (code == 214)
            caption += u' ' + AtskDatLidz.toString(QStringLiteral("dd.MM.yyyy"));
        if (code >= 208 && code <= 213)
            caption = QStringLiteral("      ") + caption;
        return caption;
    }, {15, 0, 145, 6}, QStringLiteral("Raditajs"), 8, Qt::AlignLeft | Qt::AlignVCenter);
    // The count is looked up by the printed code, not by the row index: row 0 asks for 201.
    Cell(d, [this](const Context& c) { return CountOrEmpty(m_movement.row(201 + c.row())); }, {160, 0, 30, 6},
         QStringLiteral("Skaits"));
    // "tajā skaitā" stands over rows 208 to 213
    d.setBeforePrint([](Band& b, const Context& c) {
        // Row 7 is code 208, the first of the indented rows: 5 for the extra heading and 6 for the
        // row itself make 11. One band serves all the rows, so the usual height has to be set
        // again for the others, or they would stay at 11.
        b.setHeight(c.row() == 7 ? 11 : 6);
        for (const auto& e : b.elements()) {
            // The cast below holds only for labels, so other kinds of element are passed over.
            if (e->kind() != Element::Kind::Label)
                continue;
            auto* l = static_cast<Label*>(e.get());
            QRectF r = l->rect();
            // The extra heading is known by its object name; it shows in row 7 alone and keeps its
            // own place at the top.
            if (l->name() == QLatin1String("TajaSkaita")) {
                l->setVisible(c.row() == 7);
                continue;
            }
            // The other cells move down below the heading in row 7 and back to the top in the rows
            // after it.
            r.moveTop(c.row() == 7 ? 5 : 0);
            l->setRect(r);
        }
        return true;
    });
    // Added after the handler above was set, which works because the handler goes through the
    // band's elements only when a row prints. The name must stay the one it looks for.
    d.addText(QStringLiteral("tajā skaitā"), {15, 0, 145, 5}).setFrame(FrameAll).setPadding(CellPadding).setFontSize(8).setName(QStringLiteral("TajaSkaita"));

    // The last line starts at 34 and is 5 high, so it ends at 39, inside the band.
    Band& s = m_rep2.summary().setHeight(40);
    Text(s, QStringLiteral("Atbildīgais par informācijas aizpildi"), {0, 4, 100, 5}, 9, true);
    Text(s, QStringLiteral("Uzvārds"), {0, 10, 60, 5});
    Text(s, QStringLiteral("Tālrunis"), {0, 15, 60, 5});
    Text(s, QStringLiteral("e-pasts"), {0, 20, 60, 5});
    s.addPrintTime({120, 10, 70, 5}, QString(), QStringLiteral("dd.MM.yyyy")).setFontSize(9).setName(QStringLiteral("Datums"));
    Text(s, QStringLiteral("Direktora paraksts: _______________________"), {0, 28, 100, 5});
    Text(s, QStringLiteral("Grāmatveža paraksts: _____________________"), {0, 34, 100, 5});
}

} // namespace kv::statereports
