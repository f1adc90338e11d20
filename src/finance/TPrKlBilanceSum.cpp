/*
 * Lays out a landscape summary balance with a row of seven amounts per student, grouped by
 * programme, course and group, and a totals line. The constructor only builds bands and registers
 * callbacks; beforePrint() loads m_sum and the rows, and the callbacks read the current values at
 * print time. Amounts are matched by position: field names, values and captions are three lists in
 * one order, so a change to one has to be made in all three.
 */
#include "finance/TPrKlBilanceSum.h"

#include "core/Session.h"
#include "platform/db/Query.h"

namespace kv::finance {

using namespace kv::report;

namespace {

const QStringList& amountFields()
{
    static const QStringList f = {"SAKATLIK", "BEZPVN", "PVN", "REKINI", "APMAKSAS", "APMAKSACITS", "PARADS"};
    return f;
}

// Same order as amountFields(): position 2, for example, pairs PVN with l.vat.
QList<Cents> amountsOf(const SummaryLine& l)
{
    return {l.opening, l.net, l.vat, l.invoiced, l.paid, l.paidOther, l.closing};
}


} // namespace

TPrKlBilanceSum::TPrKlBilanceSum()
{
    // Set before contentWidth() is read, since the print time and page number are placed from that
    // width.
    m_rep.setLandscape();
    m_rep.setBeforePrint([this] { return beforePrint(); });
    const double w = m_rep.page().contentWidth();
    // The name takes 0 to 90 and each amount 26, so column i starts at 90 + 26 * i: the fourth at
    // 168, while the seventh ends at 272.
    const double x0 = 90, cw = 26;

    Band& h = m_rep.pageHeader().setHeight(10);
    h.addExpr([this](const Context&) { return m_org; }, {0, 0, 180, 6}).setBold().setFontSize(12).setName("ORGNOS");
    h.addPrintTime({w - 70, 0, 70, 4}, QStringLiteral("Printed : ")).setFontSize(8).setAlignment(Qt::AlignRight);
    h.addPageNumber({w - 70, 5, 70, 4}, QStringLiteral("Page : %1")).setFontSize(8).setAlignment(Qt::AlignRight);

    Band& t = m_rep.titleBand().setHeight(30);
    t.addExpr([this](const Context&) { return m_sum.heading; }, {0, 0, w, 6}).setBold().setAlignment(Qt::AlignHCenter)
        .setName("HEADING");
    addSelectionLines(t, 200, 100);
    AddCaption(t, QStringLiteral("Tikai parādnieki"), {0, 23, 60, 5}).setBold().setName("PARADNIEKI");
    // Decided at print time, so a ReportMode changed after construction counts. beforePrint()
    // filters by the same test, which keeps the caption and the rows in agreement.
    t.setBeforePrint([this](Band& b, const Context&) {
        if (Label* l = b.label(QStringLiteral("PARADNIEKI")))
            l->setVisible(ReportMode == 1);
        return true;
    });

    const QStringList captions = {"Sākuma atlik.", "Rēķini bez PVN", "Rēķini PVN", "Rēķini Kopā",
                                  "Apmaksāts Banka&Kase", "Apmaksāts Citi veidi", "Beigu atlik."};
    QList<Column> columns = {{QStringLiteral("Students"), 0, x0}};
    for (int i = 0; i < captions.size(); ++i)
        columns << Column{captions[i], x0 + i * cw, cw};
    AddColumnCaptions(m_rep.columnHeader().setHeight(10), columns, 10, 8);

    // The separators keep different keys apart: course 1 with group 12 gives 1|12 and course 11
    // with group 2 gives 11|2, where plain joining would make both 112.
    Group& g = m_rep.addGroup([](const Context& c) {
        return c.text("STUDPROGR") + u'|' + c.text("KURSS") + u'|' + c.text("GRUPA");
    });
    Band& gh = g.header().setHeight(6).setFrame(FrameAll);
    AddPair(gh, 1, 0.5, QStringLiteral("Studiju programma "), QStringLiteral("STUDPROGR"), field("STUDPROGR"), 120, 9);
    AddPair(gh, 170, 0.5, QStringLiteral("Kurss "), QStringLiteral("KURSS"), field("KURSS"), 15, 9);
    AddPair(gh, 200, 0.5, QStringLiteral("Grupa "), QStringLiteral("GRUPA"), field("GRUPA"), 40, 9);
    // a long name or group wraps, the heading grows
    for (const char* name : {"STUDPROGR", "GRUPA"})
        gh.label(QString::fromLatin1(name))->setAutoStretch();
    // The course shrinks instead of wrapping, so it does not make the heading grow.
    gh.label(QStringLiteral("KURSS"))->setShrinkToFit();

    Band& d = m_rep.detail().setHeight(5);
    d.addField(QStringLiteral("VARDSUZVARDS"), {0, 0.5, x0 - 1, 4}).setFontSize(8).setName("VARDSUZVARDS")
        .setAutoStretch();
    // Each figure is 1 narrower than its column, which keeps neighbours apart: the first ends at
    // 115 and the next starts at 116.
    for (int i = 0; i < amountFields().size(); ++i)
        d.addField(amountFields()[i], {x0 + i * cw, 0.5, cw - 1, 4}).setFontSize(8).setAlignment(Qt::AlignRight)
            .setName(amountFields()[i]).setFormat(ReportAmountFormat).setShrinkToFit();

    Band& s = m_rep.summary().setHeight(6).setFrame(FrameTop | FrameBottom);
    AddCaption(s, QStringLiteral("Kopā"), {0, 0.5, 40, 5}).setBold();
    // The figures come from m_sum.totals, not from adding up the printed rows. The index is
    // captured by value because the callback outlives the loop.
    for (int i = 0; i < amountFields().size(); ++i)
        AddValue(s, QStringLiteral("KOPA_") + amountFields()[i],
                 [this, i](const Context&) { return ReportAmount(amountsOf(m_sum.totals)[i]); },
                 {x0 + i * cw, 0.5, cw - 1, 5}, 8)
            .setAlignment(Qt::AlignRight).setFormat(ReportAmountFormat).setShrinkToFit();
}

QString TPrKlBilanceSum::noDataText() const
{
    return QStringLiteral("Nav neviena studenta ar rēķiniem vai maksājumiem !!!");
}

bool TPrKlBilanceSum::beforePrint()
{
    auto& tr = kv::core::sessionTransaction();
    readHeading(tr);
    // Has to come before the title and the rows, which are both taken from m_sum.
    m_sum = BuildSummaryBalance(tr, DatNo, DatLidz, InvoiceKind, Students, Status, ReportMode == 1);
    m_rep.setTitle(m_sum.heading);
    kv::db::RowSet rs;
    // Each row below must follow this column order, four texts and then the seven amounts.
    rs.columns = QStringList{"VARDSUZVARDS", "STUDPROGR", "KURSS", "GRUPA"} + amountFields();
    for (const SummaryLine& l : m_sum.lines) {
        QVariantList row{l.name, l.programme, l.course, l.group};
        for (Cents c : amountsOf(l))
            row << ReportAmount(c);
        rs.rows << row;
    }
    m_rep.setRows(rs);
    return true;
}

} // namespace kv::finance
