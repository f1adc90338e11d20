#pragma once

#include "platform/report/DataSource.h"
#include "platform/report/Elements.h"

#include <functional>
#include <memory>
#include <vector>

namespace kv::report {

// A horizontal strip of a page: its labels, lines and pictures, drawn each
// time the band prints. Its height grows when a stretching label needs room.
class Band {
public:
    explicit Band(double height = 0) : m_height(height) {}
    Band(const Band&) = delete;
    Band& operator=(const Band&) = delete;

    Band& setHeight(double mm) { m_height = mm; return *this; }
    double height() const { return m_height; }

    Label& addText(const QString& text, const QRectF& rect);
    Label& addField(const QString& field, const QRectF& rect);
    Label& addExpr(Expr expr, const QRectF& rect);
    // "%1" the page number, "%2" the number of pages: "Lappuse %1 no %2".
    Label& addPageNumber(const QRectF& rect, const QString& pageTemplate = QStringLiteral("%1"));
    // The moment of printing, after a fixed prefix: "Drukāts : 01.02.2024 10:15".
    Label& addPrintTime(const QRectF& rect, const QString& prefix = {},
                        const QString& format = QStringLiteral("dd.MM.yyyy hh:mm"));
    Shape& addLine(const QPointF& from, const QPointF& to, double width = 0.2);
    // A rule across the band at the height y, from x1 to x2.
    Shape& addHLine(double y, double x1, double x2, double width = 0.2);
    Shape& addRect(const QRectF& rect, double width = 0.2);
    Picture& addImage(const QRectF& rect, Expr source);
    Picture& addImage(const QRectF& rect, const QImage& image);

    // A band printed right after this one, whenever this one prints.
    Band& addChild(double height = 0);

    Band& setFrame(int sides, double width = 0.2) { m_frame = {sides, width}; return *this; }
    Band& setVisible(bool on) { m_visible = on; return *this; }
    // A band of sums (a group footer, the summary): a workbook made from the
    // pages keeps its lines as rows of the table, each sum under its column.
    Band& setSums(bool on = true) { m_sums = on; return *this; }
    bool sums() const { return m_sums; }
    // Runs before each printing; false skips the band (and its children) this
    // time. It may change the band's labels, heights and visibility.
    Band& setBeforePrint(std::function<bool(Band&, const Context&)> hook) { m_before = std::move(hook); return *this; }
    // Runs after the band has really been printed.
    Band& setAfterPrint(std::function<void(const Context&)> hook) { m_after = std::move(hook); return *this; }

    Label* label(const QString& name) const;

    bool visible() const { return m_visible; }
    const Frame& frame() const { return m_frame; }
    const std::vector<std::unique_ptr<Element>>& elements() const { return m_elements; }
    const std::vector<std::unique_ptr<Band>>& children() const { return m_children; }
    const std::function<bool(Band&, const Context&)>& beforePrint() const { return m_before; }
    const std::function<void(const Context&)>& afterPrint() const { return m_after; }

private:
    template <class T, class... A> T& add(A&&... args);

    double m_height;
    bool m_visible = true;
    bool m_sums = false;
    Frame m_frame;
    std::vector<std::unique_ptr<Element>> m_elements;
    std::vector<std::unique_ptr<Band>> m_children;
    std::function<bool(Band&, const Context&)> m_before;
    std::function<void(const Context&)> m_after;
};

// A group: a header before its first row and a footer after its last, each
// time the key's value changes. Groups nest in the order they are added;
// a change of an outer key closes the inner groups too.
class Group {
public:
    explicit Group(Expr key) : m_key(std::move(key)) {}
    Band& header();
    Band& footer();
    // Prints the header again at the top of each new page inside the group.
    Group& setReprintOnNewPage(bool on = true) { m_reprint = on; return *this; }

    const Expr& key() const { return m_key; }
    Band* headerBand() const { return m_header.get(); }
    Band* footerBand() const { return m_footer.get(); }
    bool reprintOnNewPage() const { return m_reprint; }

private:
    Expr m_key;
    std::unique_ptr<Band> m_header;
    std::unique_ptr<Band> m_footer;
    bool m_reprint = false;
};

// Rows of their own printed under each master row (after its detail band):
// a header, one detail band per row, a footer.
class SubDetail {
public:
    void setRows(const kv::db::RowSet& rows);
    void setSource(std::shared_ptr<DataSource> source) { m_scope.source = std::move(source); m_provider = nullptr; }
    // Rows that depend on the master row, fetched each time it prints.
    void setRowsProvider(std::function<std::shared_ptr<DataSource>(const Context& master)> provider)
    {
        m_provider = std::move(provider);
    }
    void addCalcField(const QString& name, Expr expr) { m_scope.calcFields.append({name.toUpper(), std::move(expr)}); }
    // Header and footer print also when there are no rows (the default).
    void setPrintIfEmpty(bool on) { m_printIfEmpty = on; }

    Band& header();
    Band& detail();
    Band& footer();

    const DataScope& scope() const { return m_scope; }
    const std::function<std::shared_ptr<DataSource>(const Context&)>& provider() const { return m_provider; }
    bool printIfEmpty() const { return m_printIfEmpty; }
    Band* headerBand() const { return m_header.get(); }
    Band* detailBand() const { return m_detail.get(); }
    Band* footerBand() const { return m_footer.get(); }

private:
    DataScope m_scope;
    std::function<std::shared_ptr<DataSource>(const Context&)> m_provider;
    bool m_printIfEmpty = true;
    std::unique_ptr<Band> m_header;
    std::unique_ptr<Band> m_detail;
    std::unique_ptr<Band> m_footer;
};

// The band behind an optional slot, made on first use.
Band& bandSlot(std::unique_ptr<Band>& slot);

} // namespace kv::report
