#include "platform/report/WorkbookExport.h"

#include "platform/report/TextGrid.h"

#include <algorithm>
#include <cmath>

namespace kv::report {

namespace {

constexpr double kSameColumn = 2.0; // mm

WorkbookWriterFactory& factorySlot()
{
    static WorkbookWriterFactory factory;
    return factory;
}

QVariant cellValue(const TextItem& item)
{
    switch (item.value.typeId()) {
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Int: case QMetaType::LongLong:
    case QMetaType::UInt: case QMetaType::ULongLong:
        return item.value.toDouble();
    default:
        return item.text;
    }
}

// The columns of a grid: the left edges of the document's texts (of the
// detail rows and the rows of sums alone, or all), edges within kSameColumn
// of each other one column.
class Columns {
public:
    Columns(const Document& document, bool tableOnly)
    {
        QList<double> lefts;
        for (const Page& page : document.pages)
            for (const TextItem& t : page.texts)
                if (!tableOnly || t.part == TextItem::Part::Detail || t.part == TextItem::Part::Sums)
                    lefts << t.rect.left();
        std::sort(lefts.begin(), lefts.end());
        for (double x : lefts)
            if (m_starts.isEmpty() || x - m_starts.last() > kSameColumn)
                m_starts << x;
    }
    int size() const { return int(m_starts.size()); }
    double start(int column) const { return m_starts[column]; }
    // The column a text starting at x falls in.
    int of(double x) const
    {
        int c = 0;
        while (c + 1 < m_starts.size() && m_starts[c + 1] <= x + kSameColumn)
            ++c;
        return c;
    }
    // One row of cells: texts of one column joined by a blank, numbers kept as numbers.
    QVariantList cells(const TextRow& row) const
    {
        QVariantList out(size());
        for (const TextItem& item : row.items) {
            QVariant& cell = out[of(item.rect.left())];
            cell = cell.isValid() ? QVariant(cell.toString() + u' ' + item.text) : cellValue(item);
        }
        return out;
    }

private:
    QList<double> m_starts;
};

} // namespace

void setWorkbookWriterFactory(WorkbookWriterFactory factory)
{
    factorySlot() = std::move(factory);
}

std::unique_ptr<WorkbookWriter> makeWorkbookWriter()
{
    return factorySlot() ? factorySlot()() : makeXlsxWriter();
}

namespace {

// A report with detail rows becomes a table: the column captions once, then
// the detail rows and the rows of its bands of sums, in the detail band's
// columns; page headers, titles, other bands and columns that stay empty are
// left out.
QList<QVariantList> detailTable(const Document& document)
{
    const Columns columns(document, true);

    QList<QVariantList> grid;
    bool haveHeader = false;
    for (const Page& page : document.pages) {
        QList<TextItem> header, detail;
        for (const TextItem& t : page.texts) {
            if (t.text.trimmed().isEmpty())
                continue;
            if (t.part == TextItem::Part::Detail || t.part == TextItem::Part::Sums)
                detail << t;
            else if (t.part == TextItem::Part::ColumnHeader && !haveHeader)
                header << t;
        }
        if (!header.isEmpty()) {
            // a caption heads the detail column that starts where it starts;
            // captions of two lines make one heading; others head nothing
            QVariantList cells(columns.size());
            for (const TextRow& row : clusterRows(header))
                for (const TextItem& item : row.items) {
                    const int c = columns.of(item.rect.left());
                    if (std::abs(columns.start(c) - item.rect.left()) > kSameColumn)
                        continue;
                    cells[c] = cells[c].isValid() ? QVariant(cells[c].toString() + u' ' + item.text) : QVariant(item.text);
                }
            grid.prepend(cells);
            haveHeader = true;
        }
        for (const TextRow& row : clusterRows(detail))
            grid << columns.cells(row);
    }
    // drop columns nothing was written in
    QList<int> used;
    for (int c = 0; c < columns.size(); ++c)
        for (const QVariantList& row : grid)
            if (row[c].isValid() && !row[c].toString().isEmpty()) {
                used << c;
                break;
            }
    if (used.size() < columns.size()) {
        for (QVariantList& row : grid) {
            QVariantList kept;
            for (int c : used)
                kept << row[c];
            row = kept;
        }
    }
    return grid;
}

} // namespace

QList<QVariantList> documentToGrid(const Document& document)
{
    for (const Page& page : document.pages)
        for (const TextItem& t : page.texts)
            if (t.part == TextItem::Part::Detail)
                return detailTable(document);

    const Columns columns(document, false);

    QList<QVariantList> grid;
    for (const Page& page : document.pages) {
        QList<TextItem> texts;
        for (const TextItem& t : page.texts)
            if (!t.text.trimmed().isEmpty())
                texts << t;
        for (const TextRow& row : clusterRows(texts))
            grid << columns.cells(row);
    }
    return grid;
}

bool exportWorkbook(const Document& document, WorkbookWriter& writer, const QString& path, QString* error)
{
    bool ok = writer.open(path);
    if (ok)
        for (const QVariantList& row : documentToGrid(document))
            if (!(ok = writer.writeRow(row)))
                break;
    ok = writer.close() && ok;
    if (!ok && error)
        *error = writer.errorText();
    return ok;
}

bool exportWorkbook(const Document& document, const QString& path, QString* error)
{
    const auto writer = makeWorkbookWriter();
    return exportWorkbook(document, *writer, path, error);
}

} // namespace kv::report
