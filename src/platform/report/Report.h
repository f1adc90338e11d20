#pragma once

#include "platform/report/Band.h"
#include "platform/report/Printable.h"

#include <QMarginsF>
#include <QPageLayout>

namespace kv::report {

struct PageSetup {
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{10, 10, 10, 10}; // mm

    QSizeF paperSize() const; // A4 in mm, turned for landscape
    double contentWidth() const { return paperSize().width() - margins.left() - margins.right(); }
};

// One banded report. A print form builds it once (bands, labels, groups,
// sums, hooks) and lays it out as often as it is previewed or printed.
//
// Band order on a page: page header, title (first page), column header,
// group headers, detail (with its children and sub-details), group footers,
// summary (after the last row), page footer (bottom of every page).
//
//   m_rep.setTitle("Studentu saraksts");
//   m_rep.setLandscape();
//   m_rep.setBeforePrint([this] { m_rep.setRows(Query::select(tr, sql, params)); m_nr = 1; return true; });
//   m_rep.addCalcField("ShFIO", [](const Context& c) { return c.text("UZVARDS") + " " + c.text("VARDS"); });
//   m_rep.pageHeader().setHeight(10).addPageNumber({230, 4, 47, 4}, "Lappuse : %1").setFontSize(8);
//   m_rep.titleBand().setHeight(8).addText("Studentu saraksts", {0, 0, 277, 6}).setBold().setFontSize(12)
//       .setAlignment(Qt::AlignHCenter);
//   Band& d = m_rep.detail().setHeight(5);
//   d.addExpr([this](const Context&) { return m_nr++; }, {0, 0, 10, 5});
//   d.addField("ShFIO", {12, 0, 60, 5}).setAutoStretch();
//   preview(m_rep);
class Report : public Printable {
public:
    Report();
    ~Report() override;

    void setTitle(const QString& title) { m_title = title; }
    QString title() const override { return m_title; }

    PageSetup& page() { return m_page; }
    const PageSetup& page() const { return m_page; }
    void setLandscape(bool on = true);
    void setMargins(double left, double top, double right, double bottom);

    // The rows. Without any, the report prints as if it had one row with no
    // fields (forms that read no data print once).
    void setRows(const kv::db::RowSet& rows);
    void setSource(std::shared_ptr<DataSource> source) { m_scope.source = std::move(source); }
    void addCalcField(const QString& name, Expr expr);
    // Rows for which the filter says false are skipped as if absent.
    void setFilter(std::function<bool(const Context&)> filter) { m_filter = std::move(filter); }
    // Off (the default): with no rows, layout() answers NoData and draws nothing.
    void setPrintIfEmpty(bool on) { m_printIfEmpty = on; }
    // Runs at the start of every layout (open the queries, reset counters);
    // false cancels the drawing.
    void setBeforePrint(std::function<bool()> hook) { m_beforePrint = std::move(hook); }

    Band& pageHeader() { return bandSlot(m_pageHeader); }
    Band& titleBand() { return bandSlot(m_titleBand); }
    Band& columnHeader() { return bandSlot(m_columnHeader); }
    Band& detail() { return bandSlot(m_detail); }
    Band& summary() { return bandSlot(m_summary); }
    Band& pageFooter() { return bandSlot(m_pageFooter); }
    Group& addGroup(Expr key);
    Group& addGroup(const QString& fieldName);
    SubDetail& addSubDetail();

    // A sum of a value over the printed detail rows, or a count of them;
    // with a group, it starts from 0 with each group of that level.
    void addSum(const QString& name, Expr value, const Group* resetAt = nullptr);
    void addSum(const QString& name, const QString& fieldName, const Group* resetAt = nullptr);
    void addCount(const QString& name, const Group* resetAt = nullptr);

    LayoutResult layout() override;

    // What the layout engine reads.
    struct AggregateDef {
        QString name;
        Expr value; // empty: a count
        int resetLevel = -1;
    };
    const DataScope& scope() const { return m_scope; }
    const std::function<bool(const Context&)>& filter() const { return m_filter; }
    bool printIfEmpty() const { return m_printIfEmpty; }
    const std::function<bool()>& beforePrint() const { return m_beforePrint; }
    Band* pageHeaderBand() const { return m_pageHeader.get(); }
    Band* titleBandPtr() const { return m_titleBand.get(); }
    Band* columnHeaderBand() const { return m_columnHeader.get(); }
    Band* detailBand() const { return m_detail.get(); }
    Band* summaryBand() const { return m_summary.get(); }
    Band* pageFooterBand() const { return m_pageFooter.get(); }
    const std::vector<std::unique_ptr<Group>>& groups() const { return m_groups; }
    const std::vector<std::unique_ptr<SubDetail>>& subDetails() const { return m_subDetails; }
    const QList<AggregateDef>& aggregates() const { return m_aggregates; }

private:
    int groupLevel(const Group* group) const;

    QString m_title;
    PageSetup m_page;
    DataScope m_scope;
    std::function<bool(const Context&)> m_filter;
    bool m_printIfEmpty = false;
    std::function<bool()> m_beforePrint;
    std::unique_ptr<Band> m_pageHeader, m_titleBand, m_columnHeader, m_detail, m_summary, m_pageFooter;
    std::vector<std::unique_ptr<Group>> m_groups;
    std::vector<std::unique_ptr<SubDetail>> m_subDetails;
    QList<AggregateDef> m_aggregates;
};

} // namespace kv::report
