/*
 * Lays a report out in two passes: the first filters the rows and works out their group keys, the
 * second prints the bands and finds group breaks by comparing neighbouring keys. Expressions and
 * hooks get the runner itself as their context, so what they read depends on m_master.row, m_sub
 * and m_sums at that moment, and these must be set before a band prints. Page breaks arise inside
 * printBand, which calls finishPage and startPage, and startPage prints bands in turn.
 */
#include "platform/report/ReportRunner.h"

#include "platform/clock/Clock.h"

namespace kv::report {

// m_document is declared ahead of m_writer, so it is already constructed when the writer receives
// it.
ReportRunner::ReportRunner(Report& report) : m_report(report), m_writer(report.page(), m_document)
{
    m_master.scope = &report.scope();
}

// Calculated fields come before source columns of the same name. The comparison is exact, so
// calcFields must hold upper-case names to be found. False sends value() on to the next scope.
bool ReportRunner::lookup(const ScopeState& state, const QString& upperField, QVariant& out) const
{
    if (!state.scope)
        return false;
    for (const auto& [name, expr] : state.scope->calcFields) {
        if (name != upperField)
            continue;
        // Results are kept per row, so an expression runs once for a row however many bands show
        // it.
        auto& cache = state.calculated[state.row];
        auto it = cache.find(name);
        if (it != cache.end()) {
            out = *it;
            return true;
        }
        // Returning false ends the recursion: a sub-detail's TOTAL that asks for TOTAL gets the
        // master's field of that name, or an invalid value if there is none.
        if (state.computing.contains(name)) // a field that asks for itself
            return false;
        state.computing.insert(name);
        out = expr(*this);
        state.computing.remove(name);
        cache.insert(name, out);
        return true;
    }
    // Row -1 stands for "no row", and the source is not asked then.
    return state.source && state.row >= 0 && state.source->value(state.row, upperField, out);
}

QVariant ReportRunner::value(const QString& field) const
{
    const QString upper = field.toUpper();
    QVariant out;
    if (m_sub && lookup(*m_sub, upper, out))
        return out;
    if (lookup(m_master, upper, out))
        return out;
    return {};
}

int ReportRunner::row() const
{
    return m_sub ? m_sub->row : m_master.row;
}

QStringList ReportRunner::groupKeys() const
{
    QStringList keys;
    for (const auto& g : m_report.groups()) {
        const QVariant v = g->key() ? g->key()(*this) : QVariant();
        // The "=" keeps a real text apart from a missing value: the text "null" gives "=null", no
        // value gives "null".
        keys << (v.isValid() && !v.isNull() ? QStringLiteral("=") + displayText(v) : QStringLiteral("null"));
    }
    return keys;
}

void ReportRunner::resetSums(int level)
{
    // With level 1, sums of resetLevel 1 and 2 start again while those of resetLevel 0 run on.
    for (const auto& a : m_report.aggregates())
        if (a.resetLevel >= level)
            m_sums[a.name] = 0;
}

void ReportRunner::accumulate()
{
    // An aggregate without an expression adds 1 per row and so counts rows.
    for (const auto& a : m_report.aggregates())
        m_sums[a.name] += a.value ? a.value(*this).toDouble() : 1.0;
}

LayoutResult ReportRunner::run()
{
    m_now = kv::clock::now();
    if (m_report.beforePrint() && !m_report.beforePrint()())
        return {LayoutResult::Status::Cancelled, {}};

    m_master.source = m_report.scope().source;
    // No rows given at all: the form prints once, as over one empty row.
    const int rowCount = m_master.source ? m_master.source->rowCount() : 1;
    // The two lists run in parallel: keys[i] belongs to source row kept[i].
    QList<int> kept;
    QList<QStringList> keys;
    for (int r = 0; r < rowCount; ++r) {
        m_master.row = r;
        if (m_report.filter() && !m_report.filter()(*this))
            continue;
        kept << r;
        keys << groupKeys();
    }
    if (kept.isEmpty() && !m_report.printIfEmpty())
        return {LayoutResult::Status::NoData, {}};

    for (const auto& a : m_report.aggregates())
        m_sums[a.name] = 0;
    if (Band* footer = m_report.pageFooterBand(); footer && footer->visible())
        m_writer.setFooterReserve(footer->height());

    const int groupCount = static_cast<int>(m_report.groups().size());
    // Closes groups from the innermost outwards. With three groups and fromLevel 1, footers 2 and
    // 1 print and one group stays open. While a footer prints, its own group still counts as open,
    // so a page break there can reprint its header.
    const auto printFooters = [&](int fromLevel) {
        for (int g = groupCount - 1; g >= fromLevel; --g) {
            m_openGroups = g + 1;
            printBand(m_report.groups()[g]->footerBand(), Role::Body);
        }
        m_openGroups = fromLevel;
    };

    // Set before startPage, since the page header and title may already read fields.
    m_master.row = kept.isEmpty() ? -1 : kept.first();
    startPage(true);
    for (int i = 0; i < kept.size(); ++i) {
        int level = 0;
        if (i > 0) {
            // Finds the outermost key that changed; all groups inside it restart even if their own
            // keys are equal. Keys {A,1} and {B,1} give level 0, so both groups close and reopen.
            while (level < groupCount && keys[i - 1][level] == keys[i][level])
                ++level;
            if (level < groupCount) {
                // Footers belong to the group that has just ended, so they must read its last row.
                // The sums are still untouched here; they are reset only when the new headers
                // open.
                m_master.row = kept[i - 1];
                printFooters(level);
            }
        }
        m_master.row = kept[i];
        for (int g = level; g < groupCount; ++g) {
            resetSums(g);
            m_openGroups = g; // a page break inside the header reprints only the outer ones
            printBand(m_report.groups()[g]->headerBand(), Role::Body);
            m_openGroups = g + 1;
        }
        // Without a detail band the row still enters the sums. A detail band that is hidden or
        // refused by its hook gives false, and the row then neither counts nor prints its
        // sub-details.
        const bool printed = m_report.detailBand() ? printBand(m_report.detailBand(), Role::Detail) : (accumulate(), true);
        if (printed)
            for (const auto& sub : m_report.subDetails())
                printSubDetail(*sub);
    }
    if (!kept.isEmpty()) {
        m_master.row = kept.last();
        printFooters(0);
    }
    printBand(m_report.summaryBand(), Role::Body);
    finishPage();
    return {LayoutResult::Status::Ok, std::move(m_document)};
}

bool ReportRunner::printBand(Band* band, Role role)
{
    if (!band || !band->visible())
        return false;
    if (band->beforePrint() && !band->beforePrint()(*band, *this))
        return false;
    // Adding after the hook leaves refused rows out, and adding before layout lets the band show a
    // running total that includes its own row.
    if (role == Role::Detail)
        accumulate();
    LaidBand laid = layoutBand(*band, *this, m_report.page().contentWidth());
    const TextItem::Part part = role == Role::Detail ? TextItem::Part::Detail
        : band == m_report.columnHeaderBand()       ? TextItem::Part::ColumnHeader
        : band->sums()                              ? TextItem::Part::Sums
                                                    : TextItem::Part::Other;
    for (TextItem& t : laid.texts)
        t.part = part;
    // Furniture never breaks the page, because startPage prints it and would call itself again.
    // The hasBody() test lets a band taller than a page go onto a fresh one instead of breaking
    // without end.
    if (role != Role::Furniture && laid.height > m_writer.remaining() + 0.001 && m_writer.hasBody()) {
        finishPage();
        startPage(false);
    }
    m_writer.place(std::move(laid), role != Role::Furniture);
    if (band->afterPrint())
        band->afterPrint()(*this);
    // Children of a detail band go out as Body, so the row is not added to the sums a second time.
    for (const auto& child : band->children())
        printBand(child.get(), role == Role::Furniture ? Role::Furniture : Role::Body);
    return true;
}

void ReportRunner::printSubDetail(const SubDetail& sub)
{
    ScopeState state;
    state.scope = &sub.scope();
    // m_sub is still null here, so the provider reads the master row when it chooses the rows.
    state.source = sub.provider() ? sub.provider()(*this) : sub.scope().source;
    const int count = state.source ? state.source->rowCount() : 0;
    if (count == 0 && !sub.printIfEmpty())
        return;
    m_sub = &state;
    state.row = count > 0 ? 0 : -1;
    printBand(sub.headerBand(), Role::Body);
    for (int r = 0; r < count; ++r) {
        state.row = r;
        printBand(sub.detailBand(), Role::Body);
    }
    state.row = count - 1;
    printBand(sub.footerBand(), Role::Body);
    // m_sub points at a local variable and must be cleared before it goes out of scope.
    m_sub = nullptr;
}

void ReportRunner::startPage(bool first)
{
    m_writer.newPage();
    printBand(m_report.pageHeaderBand(), Role::Furniture);
    if (first)
        printBand(m_report.titleBandPtr(), Role::Body);
    printBand(m_report.columnHeaderBand(), Role::Furniture);
    // m_openGroups is 0 on the first page, so nothing is reprinted there; later pages repeat the
    // open headers from the outermost in.
    for (int g = 0; g < m_openGroups; ++g) {
        const Group& group = *m_report.groups()[g];
        if (group.reprintOnNewPage())
            printBand(group.headerBand(), Role::Furniture);
    }
}

void ReportRunner::finishPage()
{
    Band* footer = m_report.pageFooterBand();
    if (!footer || !footer->visible())
        return;
    if (footer->beforePrint() && !footer->beforePrint()(*footer, *this))
        return;
    m_writer.placeAtBottom(layoutBand(*footer, *this, m_report.page().contentWidth()));
    if (footer->afterPrint())
        footer->afterPrint()(*this);
}

} // namespace kv::report
