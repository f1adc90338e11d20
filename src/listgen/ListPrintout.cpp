/*
 * Lays out the chosen columns across a landscape page and builds the report that prints them.
 * LayoutPrintColumns first fixes each column's position, width, format and whether it is summed;
 * the constructor then creates the page header, column header, detail, optional group footer and
 * summary from that layout, so figures stand under their columns. Positions are computed in pixels
 * and converted to millimetres when a band or label is made. The report's expressions read the
 * rows and the row counter through the ListPrintout object, which must therefore stay alive and in
 * place while the report is used.
 */
#include "listgen/ListPrintout.h"

#include "listgen/ListRun.h"
#include "platform/report/Format.h"

namespace kv::listgen {

namespace {

// Converts at 96 pixels to the inch: 96 px gives 25.4 mm.
double mm(double px)
{
    return px * 25.4 / 96.0;
}

// The number of rows on a "Grupā" or "Kopā" line, so a list without a number
// column still tells how many rows a group and the whole list hold. It stands
// beside the caption, left of the first summed column; when that column is
// the first, the line grows and the count goes below.
void addRowCount(kv::report::Band& band, const QString& name, const QString& countName,
                 const std::vector<PrintColumn>& columns)
{
    double right = PrintBandWidth;
    // Columns run from left to right, so the first summed one bounds the free space.
    for (const PrintColumn& c : columns)
        if (c.summed) {
            right = c.left - PrintGap;
            break;
        }
    QRectF at{mm(PrintFirstLeft), mm(2), mm(right - PrintFirstLeft), mm(17)};
    // With less than 90 px free the count moves below the caption: a band of 22 px grows to 41,
    // and the label takes 21 to 38. The band's height must therefore be set before this call.
    if (right - PrintFirstLeft < 90) {
        band.setHeight(band.height() + mm(19));
        at = QRectF{mm(4), mm(21), mm(300), mm(17)};
    }
    // The name is captured by value, because the expression runs after this function has returned.
    band.addExpr([countName](const kv::report::Context& ctx) -> QVariant {
            return QStringLiteral("Rindu skaits: %1").arg(static_cast<qint64>(ctx.aggregate(countName)));
        }, at)
        .setName(name).setFontSize(8);
}

} // namespace

PrintLayout LayoutPrintColumns(const ListChoices& choices, int resultColumns, int decimals)
{
    PrintLayout out;
    // A column needs both a chosen record and a result value, so the smaller count applies.
    int n = std::min(resultColumns, static_cast<int>(choices.columns.size()));
    if (n > PrintMaxColumns) {
        out.warning = QStringLiteral("Izdrukā ietilpst tikai pirmās %1 ailes no %2.").arg(PrintMaxColumns).arg(n);
        n = PrintMaxColumns;
    }
    double total = 0;
    std::vector<double> widths;
    for (int q = 0; q < n; ++q) {
        const int w = choices.columns[static_cast<size_t>(q)].Width;
        widths.push_back(w > 0 ? w : PrintDefaultWidth);
        total += widths.back();
    }
    // Gaps are taken off first and are not scaled; the max keeps an empty list from giving a
    // negative gap.
    const double room = PrintBandWidth - PrintFirstLeft - PrintGap * std::max(0, n - 1);
    double scale = 1;
    // Columns are only ever narrowed. With 900 px of room and 1200 wanted, the scale is 0.75, a
    // 200 px column becomes 150 and the warning says 75%.
    if (total > room && total > 0) {
        scale = room / total;
        const QString narrowed = QStringLiteral("Ailes nav ietilpušas lapas platumā, tāpēc tās sašaurinātas (%1%).")
                                     .arg(qRound(scale * 100));
        out.warning = out.warning.isEmpty() ? narrowed : out.warning + u'\n' + narrowed;
    }
    double left = PrintFirstLeft;
    for (int q = 0; q < n; ++q) {
        const MyRec& rec = choices.columns[static_cast<size_t>(q)];
        PrintColumn c;
        c.index = q;
        c.title = rec.FIELD_DESC;
        c.left = left;
        c.width = widths[static_cast<size_t>(q)] * scale;
        if (rec.FIELD_TYPE == QStringLiteral("N")) {
            c.number = true;
            c.mask = QStringLiteral("#0");
            // The setting replaces the number of decimals only for fields that have some:
            // FIELD_DEC 2 gives "#0.00", or "#0.000" with decimals 3, but FIELD_DEC 0 stays "#0".
            if (rec.FIELD_DEC > 0)
                c.mask += u'.' + QString(decimals > 0 ? decimals : rec.FIELD_DEC, u'0');
            // Being a sum candidate is not enough; the entry must also be checked.
            c.summed = std::any_of(choices.sum.begin(), choices.sum.end(), [&](const Candidate& e) {
                return e.checked && e.rec.FIELD_NAME == rec.FIELD_NAME;
            });
        } else if (rec.FIELD_TYPE == QStringLiteral("D")) {
            c.mask = QStringLiteral("dd.MM.yyyy");
        }
        out.columns.push_back(c);
        left += c.width + PrintGap;
    }
    return out;
}

QString FilterLine(const QString& filterText)
{
    // Drops the leading " AND", four characters, that joins the conditions to a statement; other
    // text is shown as it is.
    return QStringLiteral("Atlase : ") + (filterText.startsWith(QStringLiteral(" AND")) ? filterText.mid(4) : filterText);
}

QString GroupKey(const QVariantList& values)
{
    QString key;
    for (const QVariant& v : values) {
        const QString t = v.isValid() && !v.isNull() ? ValueText(v) : QStringLiteral("\x01");
        // The length prefix keeps different tuples apart: "a","bc" gives "1:a|2:bc|" and "ab","c"
        // gives "2:ab|1:c|". A null is written as a control character, so it differs from an empty
        // text, "0:|".
        key += QString::number(t.size()) + u':' + t + u'|';
    }
    return key;
}

ListPrintout::ListPrintout(const PrintInput& input, const kv::db::RowSet& rows)
    : m_in(input), m_rows(rows), m_layout(LayoutPrintColumns(input.choices, static_cast<int>(rows.columns.size()), input.decimals))
{
    using namespace kv::report;
    Report& r = m_rep;
    r.setTitle(QStringLiteral("BRĪVĀ ATSKAITE"));
    r.setLandscape();
    r.setMargins(10, 10, 10, 10);
    r.setRows(m_rows);
    // Restarts the numbering for each run, so a second printing begins at 1 again.
    r.setBeforePrint([this] { m_nr = 0; return true; });
    const double full = mm(PrintBandWidth);

    Band& ph = r.pageHeader().setHeight(mm(138));
    ph.addPrintTime({mm(900), 0, mm(147), mm(16)}, QStringLiteral("Drukāts : ")).setFontSize(8).setAlignment(Qt::AlignRight);
    ph.addPageNumber({mm(900), mm(16), mm(147), mm(16)}, QStringLiteral("Lappuse : %1")).setFontSize(8).setAlignment(Qt::AlignRight);
    const QString heads[3] = {m_in.head1, m_in.head2, m_in.head3};
    // The headings start at 32, 56 and 80 px; the last ends at 104, where the filter line begins.
    for (int i = 0; i < 3; ++i)
        ph.addText(heads[i], {0, mm(32 + 24 * i), full, mm(24)}).setName(QStringLiteral("Virsraksts%1").arg(i + 1))
            .setFontSize(14).setBold().setItalic().setAlignment(Qt::AlignHCenter);
    ph.addText(FilterLine(m_in.filterText), {0, mm(104), full, mm(17)}).setName(QStringLiteral("Filtrs1"))
        .setFontSize(10).setWordWrap().setAutoStretch();

    Band& ch = r.columnHeader().setHeight(mm(56)).setFrame(FrameTop | FrameBottom, 0.5);
    ch.addText(QStringLiteral("Nr. P/K."), {0, mm(3), mm(36), mm(46)}).setFontSize(8).setBold().setWordWrap();
    Band& d = r.detail().setHeight(mm(19));
    // The number counts evaluations, so this expression must be evaluated exactly once for each
    // detail row.
    d.addExpr([this](const Context&) { return ++m_nr; }, {0, 0, mm(36), mm(18)}).setFontSize(10);
    for (const PrintColumn& c : m_layout.columns) {
        const QRectF cell{mm(c.left), 0, mm(c.width), mm(18)};
        ch.addText(c.title, {mm(c.left), mm(3), mm(c.width), mm(46)}).setName(QStringLiteral("QRLabel%1").arg(c.index + 1))
            .setFontSize(8).setBold().setWordWrap().setAlignment(Qt::AlignHCenter);
        const QString name = m_rows.columns.value(c.index);
        const int col = c.index;
        // the zero date prints as nothing, in any column
        Label& v = d.addExpr([this, col](const Context& ctx) {
                                 const QVariant value = m_rows.rows.value(ctx.row()).value(col);
                                 return IsZeroDate(value) ? QVariant() : value;
                             }, cell)
                       .setName(QStringLiteral("QRDBText%1").arg(col + 1)).setFontSize(8).setWordWrap().setAutoStretch();
        if (c.number)
            v.setAlignment(Qt::AlignRight).setFormat(c.mask);
        else if (!c.mask.isEmpty())
            v.setFormat(c.mask);
        Q_UNUSED(name);
    }

    // Group subtotals: the key is the tuple of the checked group columns.
    if (m_in.subtotals) {
        std::vector<int> groupCols;
        for (const Candidate& e : m_in.choices.group) {
            if (!e.checked)
                continue;
            // Searches all chosen columns, not only the printed ones, so a column cut from the
            // page can still group the rows. A checked group field that is not a chosen column
            // adds nothing to the key.
            for (size_t j = 0; j < m_in.choices.columns.size(); ++j)
                if (m_in.choices.columns[j].FIELD_NAME == e.rec.FIELD_NAME)
                    groupCols.push_back(static_cast<int>(j));
        }
        // With no checked group column the key is empty for each row, so they all share one key.
        Group& g = r.addGroup([this, groupCols](const Context& ctx) -> QVariant {
            QVariantList values;
            const QVariantList& row = m_rows.rows.value(ctx.row());
            for (int j : groupCols)
                values << row.value(j);
            return GroupKey(values);
        });
        g.header().setHeight(mm(5));
        Band& gf = g.footer().setHeight(mm(22)).setFrame(FrameTop | FrameBottom);
        gf.addText(QStringLiteral("Grupā"), {mm(4), mm(2), mm(35), mm(17)}).setFontSize(7).setBold();
        // Adding 1 for each row makes the sum a row count; passing the group ties it to that
        // group, while the summary's sums leave it out.
        r.addSum(QStringLiteral("GSkaits"), [](const Context&) { return QVariant(1); }, &g);
        addRowCount(gf, QStringLiteral("GrupaSkaits"), QStringLiteral("GSkaits"), m_layout.columns);
        for (const PrintColumn& c : m_layout.columns) {
            if (!c.summed)
                continue;
            const QString sum = QStringLiteral("G%1").arg(c.index);
            const int col = c.index;
            // The sum must be registered under the same name the footer expression asks for. The
            // prefixes G and T keep a column's group and list totals apart, as G3 and T3.
            r.addSum(sum, [this, col](const Context& ctx) { return m_rows.rows.value(ctx.row()).value(col); }, &g);
            gf.addExpr(aggregate(sum), {mm(c.left), mm(2), mm(c.width), mm(17)})
                .setName(QStringLiteral("Grupa%1").arg(col + 1)).setFontSize(8).setAlignment(Qt::AlignRight).setFormat(c.mask);
        }
    }

    Band& s = r.summary().setHeight(mm(22)).setFrame(FrameTop | FrameBottom);
    s.addText(QStringLiteral("Kopā"), {mm(4), mm(2), mm(35), mm(17)}).setFontSize(10).setBold().setItalic();
    r.addSum(QStringLiteral("Skaits"), [](const Context&) { return QVariant(1); });
    addRowCount(s, QStringLiteral("KopaSkaits"), QStringLiteral("Skaits"), m_layout.columns);
    for (const PrintColumn& c : m_layout.columns) {
        if (!c.summed)
            continue;
        const QString sum = QStringLiteral("T%1").arg(c.index);
        const int col = c.index;
        r.addSum(sum, [this, col](const Context& ctx) { return m_rows.rows.value(ctx.row()).value(col); });
        s.addExpr(aggregate(sum), {mm(c.left), mm(2), mm(c.width), mm(17)})
            .setName(QStringLiteral("Kopa%1").arg(col + 1)).setFontSize(8).setAlignment(Qt::AlignRight).setFormat(c.mask);
    }
    // The signature sits in a child band of the summary, 40 px high, with its text from 16 to 40.
    Band& sig = s.addChild(mm(40));
    sig.addText(m_in.foot, {0, mm(16), full, mm(24)}).setName(QStringLiteral("Paraksts1")).setFontSize(14).setBold().setItalic();
}

QString ListPrintout::noDataText() const
{
    return QStringLiteral("Nav datu !!!");
}

} // namespace kv::listgen
